#include "finance/cwad_fr.h"

#include "ui_cwad_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "util/error.h"
#include "util/text.h"
#include "vehicles/slcl_fr.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace hb {

Tcwad_form::Tcwad_form(AppContext& ctx, QWidget* parent)
    : AccountForm(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcwad_form>()), store_(ctx.dm)
{
    ui->setupUi(this);
    setUpAccountBoxes(ui->Label1, ui->suiEdit4, ui->suiEdit5);

    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcwad_form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcwad_form::suiButton2Click);
    onSignal(ui->suiButton3, &QPushButton::clicked, this, &Tcwad_form::suiButton3Click);
    guard(this, [this] { FormCreate(); });
}

Tcwad_form::~Tcwad_form() = default;

void Tcwad_form::FormCreate()
{
    ui->cxDateEdit1->setDate(QDate::currentDate());
    ui->cxDateEdit2->setDate(QDate::currentDate());
    ui->suiEdit7->setText(ctx_.state.userName);
    for (QLineEdit* box : {ui->suiEdit4, ui->suiEdit5, ui->suiEdit6})
        box->setText(QStringLiteral("0"));
}

void Tcwad_form::amountExit()
{
    // A box that holds no amount is named, and the outstanding box keeps
    // what it showed.
    ui->suiEdit6->setText(FinanceStore::outstandingText(ui->suiEdit4->text(), ui->suiEdit5->text()));
}

void Tcwad_form::suiButton3Click()
{
    // Only a vehicle picked here: one clicked earlier in another window is
    // not this account's.
    if (std::optional<PickedVehicle> picked = pickVehicle(this, ctx_)) {
        vehicle_ = picked;
        ui->suiEdit1->setText(picked->plate);
        ui->suiEdit2->setText(picked->owner);
    }
    ui->suiEdit3->setFocus();
}

NewAccount Tcwad_form::readBoxes() const
{
    NewAccount a;
    if (vehicle_)
        a.vehicleSerial = vehicle_->serial;
    a.plate = ui->suiEdit1->text();
    a.name = ui->suiEdit2->text();
    a.booked = ui->cxDateEdit1->date();
    a.item = ui->suiEdit3->text();
    a.receivable = ui->suiEdit4->text();
    a.received = ui->suiEdit5->text();
    a.deadline = ui->cxDateEdit2->date();
    a.remarks = ui->suiMemo1->toPlainText();
    a.handler = ui->suiEdit7->text();
    return a;
}

void Tcwad_form::suiButton1Click()
{
    if (!ui->cxDateEdit1->check(this) || !ui->cxDateEdit2->check(this))
        return;
    const NewAccount account = readBoxes();
    // Checked before anything is written: a wrong box stores nothing.
    const QString problem = FinanceStore::accountProblem(account);
    if (!problem.isEmpty()) {
        msg::warning(this, problem);
        return;
    }
    ui->suiEdit6->setText(FinanceStore::outstandingText(account.receivable, account.received));
    try {
        store_.addAccount(account);
    } catch (const hb::Error& e) {
        msg::error(this, e.text() + u8("\n账目没有保存。"));
        return;
    }
    msg::info(this, u8("保存成功！"));
    accept();
}

void Tcwad_form::suiButton2Click()
{
    reject();
}

} // namespace hb
