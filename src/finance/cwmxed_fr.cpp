/*
 * Shows the payments query of one account through a Binder on three columns, under a heading of
 * vehicle number and name. Printing hands that same query to the skmx.fr3 template, with the
 * company name and the heading as the two memo texts. The query is the caller's reference and must
 * outlive the window.
 */
#include "finance/cwmxed_fr.h"

#include "ui_cwmxed_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "reports/reports.h"
#include "util/text.h"
#include "widgets/binder.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace hb {

Tcwmxed_form::Tcwmxed_form(AppContext& ctx, const CurrentAccount& account, data::Query& payments, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcwmxed_form>()), payments_(payments)
{
    ui->setupUi(this);
    ui->Label1->setText(heading(account));
    // The Binder is parented to the window, which owns it.
    DataSource1 = new Binder(&payments_, this);
    DataSource1->bind(ui->cxDBDateEdit1, u8("收款时间"));
    DataSource1->bind(ui->suiDBEdit1, u8("本次收款金额"));
    DataSource1->bind(ui->suiDBMemo1, u8("备注"));
    // The query is the caller's, so the bound boxes are set read-only before load().
    DataSource1->setReadOnly(true);
    DataSource1->load();
    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcwmxed_form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcwmxed_form::suiButton2Click);
}

Tcwmxed_form::~Tcwmxed_form() = default;

QString Tcwmxed_form::heading(const CurrentAccount& account)
{
    // A vehicle number A1 and the name N give "车号：A1 姓名：N", which also becomes memo2 when
    // printing.
    return u8("车号：") + account.plate + u8(" 姓名：") + account.name;
}

void Tcwmxed_form::suiButton1Click()
{
    // Every payment of the account, whichever one is shown.
    reports::PrintThroughTemplate(this, ctx_, QStringLiteral("skmx.fr3"), payments_,
                                  {{QStringLiteral("memo1"), ctx_.state.companyName + u8("收款明细表")},
                                   {QStringLiteral("memo2"), ui->Label1->text()}});
}

void Tcwmxed_form::suiButton2Click()
{
    reject();
}

} // namespace hb
