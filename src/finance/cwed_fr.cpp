/*
 * Edits one stored account through boxes bound by column name to a query opened on its serial.
 * FormCreate loads the row, disables the boxes when amounts are locked, and makes the binder
 * read-only for a user without change rights. save() confirms the account still exists, validates
 * the boxes and posts them inside the store's edit, then reloads the row. Both amountExit() and
 * the Save button go through save(), and checking_ keeps focus moves made by a validation from
 * starting another save.
 */
#include "finance/cwed_fr.h"

#include "ui_cwed_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "util/text.h"
#include "widgets/binder.h"
#include "widgets/datebox.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace hb {

Tcwed_form::Tcwed_form(AppContext& ctx, const QString& serial, bool amountsEditable, QWidget* parent)
    : AccountForm(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcwed_form>()), store_(ctx.dm), serial_(serial),
      amountsEditable_(amountsEditable)
{
    ui->setupUi(this);
    setUpAccountBoxes(ui->Label1, ui->suiDBEdit4, ui->suiDBEdit5);
    ui->suiDBEdit7->setMaxLength(11);

    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    DataSource1 = new Binder(ADOQuery1, this);
    DataSource1->bind(ui->suiDBEdit1, u8("车号"));
    DataSource1->bind(ui->suiDBEdit2, u8("姓名"));
    DataSource1->bind(ui->cxDBDateEdit1, u8("记账时间"));
    DataSource1->bind(ui->cxDBDateEdit2, u8("收款期限"));
    DataSource1->bind(ui->suiDBEdit3, u8("业务项目"));
    DataSource1->bind(ui->suiDBEdit4, u8("应收金额"));
    DataSource1->bind(ui->suiDBEdit5, u8("已收金额"));
    DataSource1->bind(ui->suiDBEdit6, u8("未收金额"));
    DataSource1->bind(ui->suiDBMemo1, u8("备注"));
    DataSource1->bind(ui->suiDBEdit7, u8("经办人"));

    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcwed_form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcwed_form::suiButton2Click);
    guard(this, [this] { FormCreate(); });
}

Tcwed_form::~Tcwed_form() = default;

void Tcwed_form::FormCreate()
{
    // Loads the row of serial_; load() then fills the bound boxes from it.
    FinanceStore::openRecord(*ADOQuery1, serial_);
    DataSource1->load();
    // An account that has received money is only looked at.
    if (!amountsEditable_)
        for (QWidget* box : {static_cast<QWidget*>(ui->suiDBEdit1), static_cast<QWidget*>(ui->suiDBEdit2),
                             static_cast<QWidget*>(ui->cxDBDateEdit1), static_cast<QWidget*>(ui->cxDBDateEdit2),
                             static_cast<QWidget*>(ui->suiDBEdit3), static_cast<QWidget*>(ui->suiDBEdit4),
                             static_cast<QWidget*>(ui->suiDBEdit5), static_cast<QWidget*>(ui->suiDBMemo1),
                             static_cast<QWidget*>(ui->suiDBEdit7)})
            box->setEnabled(false);
    if (ctx_.state.readOnly())
        DataSource1->setReadOnly(true);
}

bool Tcwed_form::mayChange() const
{
    return amountsEditable_ && !ctx_.state.readOnly();
}

bool Tcwed_form::save()
{
    // eof() means the opened query found no row; isStored asks the database again, so an account
    // voided since the window opened is caught too.
    if (ADOQuery1->eof() || !store_.isStored(serial_)) {
        msg::warning(this, u8("找不到这个账目（可能已被作废），修改没有保存！"));
        return false;
    }
    // The focus goes back to a wrong box: leaving the other amount box then
    // is no exit of the user's.
    checking_ = true;
    // The check may move the focus, firing the other box's exit hook, which checking_ then
    // ignores.
    const bool valid = DataSource1->check(this);
    checking_ = false;
    if (!valid)
        return false;
    // Tells a failure before the row was written from one after it.
    bool posted = false;
    const bool saved = guardSave(this, u8("账目没有保存。"), [this, &posted] {
        store_.saveEdit(*ADOQuery1, [this, &posted] {
            DataSource1->post();
            posted = true;
        });
    });
    if (!saved) {
        // A failure after the row was written shows the account as stored.
        if (posted) {
            // Reopening replaces the boxes' unsaved text with what the database now holds.
            FinanceStore::openRecord(*ADOQuery1, serial_);
            DataSource1->load();
        }
        return false;
    }
    // Shows the row as stored, outstanding amount included.
    DataSource1->load();
    return true;
}

void Tcwed_form::amountExit()
{
    // With amounts locked or no change rights, leaving a box writes nothing.
    if (!mayChange() || checking_)
        return;
    save();
}

void Tcwed_form::suiButton1Click()
{
    // When nothing may be changed, Save only reports success and closes.
    if (mayChange() && !save())
        return;
    msg::info(this, u8("保存成功！"));
    accept();
}

void Tcwed_form::suiButton2Click()
{
    reject();
}

} // namespace hb
