/*
 * Books one payment against the account handed in: the date starts at today, the amount at "0",
 * and a label shows the outstanding text kept with the account at the click. Leaving the amount
 * box only warns when the amount is above that text. Saving parses the amount once through
 * FinanceStore, checks the date and books inside guardSave. The dialog closes with accept() only
 * when bookPayment found the account.
 */
#include "finance/cwmx_fr.h"

#include "ui_cwmx_fr.h"

#include "app/dmp.h"
#include "finance/accountform.h"
#include "util/text.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/onexit.h"
#include "widgets/refusedbox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace hb {

Tcwmx_form::Tcwmx_form(AppContext& ctx, const CurrentAccount& account, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcwmx_form>()), store_(ctx.dm), account_(account)
{
    ui->setupUi(this);
    setMemoTakesEnter(false);
    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcwmx_form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcwmx_form::suiButton2Click);
    // The warning runs only when focusMovedOn holds for the amount box, not on every exit.
    onExit(ui->suiEdit1, [this] {
        if (focusMovedOn(ui->suiEdit1))
            suiEdit1Exit();
    });
    guard(this, [this] { FormCreate(); });
}

Tcwmx_form::~Tcwmx_form() = default;

void Tcwmx_form::FormCreate()
{
    ui->cxDateEdit1->setDate(QDate::currentDate());
    ui->suiEdit1->setText(QStringLiteral("0"));
    ui->Label4->setText(account_.outstanding);
}

void Tcwmx_form::suiEdit1Exit()
{
    // A warning only: the amount stays and can be saved.
    if (FinanceStore::exceedsOutstanding(account_.outstanding, ui->suiEdit1->text()))
        msg::warning(this, FinanceStore::paymentAboveOutstanding());
}

void Tcwmx_form::suiButton1Click()
{
    // The amount is read once, here; the store gets its ten-thousandths.
    qint64 amount = 0;
    // Only the exact text "0" is refused as zero here. Any other text goes through the parse, and
    // an unreadable one comes back as the message naming the box.
    const QString problem = FinanceStore::paymentProblem(ui->suiEdit1->text(), &amount);
    if (!problem.isEmpty()) {
        msg::warning(this, problem);
        focusRefused(ui->suiEdit1);
        return;
    }
    // A refused date returns here and leaves the dialog open with nothing booked.
    if (!ui->cxDateEdit1->check(this))
        return;
    bool booked = false;
    if (!guardSave(this, u8("本次收款没有保存。"), [&] {
            booked = store_.bookPayment({account_.serial, ui->cxDateEdit1->date(), amount, ui->suiMemo1->toPlainText()});
        }))
        return;
    // False means the account row was no longer found under the lock, so nothing was stored.
    if (!booked) {
        msg::warning(this, FinanceStore::accountGone());
        return;
    }
    msg::info(this, u8("保存成功！"));
    accept();
}

void Tcwmx_form::suiButton2Click()
{
    reject();
}

} // namespace hb
