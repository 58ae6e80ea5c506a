#include "finance/cwad_fr.h"

#include "ui_cwad_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/money.h"
#include "util/text.h"
#include "vehicles/slcl_fr.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/refusedbox.h"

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

bool Tcwad_form::readBoxes(NewAccount* a)
{
    // Each amount is read once, here: a box that holds no amount is named
    // and gets the focus with its text selected.
    if (!readMoneyBox(this, ui->suiEdit4, u8("应收金额"), &a->receivable)
        || !readMoneyBox(this, ui->suiEdit5, u8("已收金额"), &a->received))
        return false;
    if (vehicle_)
        a->vehicleSerial = vehicle_->serial;
    a->plate = ui->suiEdit1->text();
    a->name = ui->suiEdit2->text();
    a->booked = ui->cxDateEdit1->date();
    a->item = ui->suiEdit3->text();
    a->deadline = ui->cxDateEdit2->date();
    a->remarks = ui->suiMemo1->toPlainText();
    a->handler = ui->suiEdit7->text();
    return true;
}

void Tcwad_form::suiButton1Click()
{
    if (!ui->cxDateEdit1->check(this) || !ui->cxDateEdit2->check(this))
        return;
    NewAccount account;
    if (!readBoxes(&account))
        return;
    // Checked before anything is written: a wrong box stores nothing.
    const QString problem = FinanceStore::accountProblem(account);
    if (!problem.isEmpty()) {
        msg::warning(this, problem);
        return;
    }
    ui->suiEdit6->setText(data::money::text(account.receivable - account.received));
    if (!guardSave(this, u8("账目没有保存。"), [&] { store_.addAccount(account); }))
        return;
    msg::info(this, u8("保存成功！"));
    accept();
}

void Tcwad_form::suiButton2Click()
{
    reject();
}

} // namespace hb
