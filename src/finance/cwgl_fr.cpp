/*
 * Lists accounts from one query and, below them, the payments of the highlighted account from a
 * second. Every list load goes through load_, which holds the last filter: all accounts, a
 * drop-down range or a search. loaddb() reruns it after an account or payment window closes. The
 * selection's changed signal rebuilds current_ and the shared selected serials, enables the
 * account commands and loads the payments, or clears them all when no row is highlighted. Edit,
 * void, payment and payment-edit act on current_; print and export use the whole loaded list.
 */
#include "finance/cwgl_fr.h"

#include "ui_cwgl_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/display.h"
#include "data/numbers.h"
#include "data/query.h"
#include "finance/cwad_fr.h"
#include "finance/cwed_fr.h"
#include "finance/cwgllist.h"
#include "finance/cwmx_fr.h"
#include "finance/cwmxed_fr.h"
#include "reports/reports.h"
#include "util/text.h"
#include "widgets/datagrid.h"
#include "widgets/gridselection.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace hb {

namespace {

// One red for the outstanding column and for overdue rows.
const QColor red(Qt::red);

// A grid column from a UTF-8 field name, with an optional display format.
GridColumn column(const char* field, const QString& format = QString())
{
    GridColumn c;
    c.field = u8(field);
    c.format = format;
    return c;
}

QList<GridColumn> accountColumns()
{
    const QString money = data::display::MoneyFormat;
    return {column("记账时间"), column("车号"), column("姓名"), column("业务项目"), column("应收金额", money),
            column("已收金额", money), column("未收金额", money), column("收款期限"), column("经办人"), column("备注")};
}

} // namespace

Tcwgl_form::Tcwgl_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcwgl_form>()), store_(ctx.dm)
{
    ui->setupUi(this);
    QFont title = ModalDialog::formFont();
    title.setPixelSize(32);
    ui->Label1->setFont(title);
    ui->suiComboBox1->addItems(cwgllist::rangeChoices());
    // Starts with no range chosen, so the first list comes from loadAll.
    ui->suiComboBox1->setCurrentIndex(-1);

    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery2 = new data::Query(ctx_.dm.DataBase, this);
    ADOQuery2->setObjectName(QStringLiteral("ADOQuery2"));

    DataGrid* accounts = ui->cxGrid1;
    accounts->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    accounts->setQuery(ADOQuery1);
    accounts->setColumns(accountColumns());
    accounts->model()->setColumnColor(u8("未收金额"), red);
    // A row count under the booking time, and sums under the three amount columns.
    accounts->setFooter({{u8("记账时间"), FooterCell::Count, u8("合计：#")},
                         {u8("应收金额"), FooterCell::Sum, u8("应收:0.00")},
                         {u8("已收金额"), FooterCell::Sum, u8("已收:0.00")},
                         {u8("未收金额"), FooterCell::Sum, u8("未收:0.00")}});
    // An account past its deadline (or without one) is drawn in red.
    accounts->setTextColor([this](int row, const QString&) {
        // Reads the deadline from the row being drawn, found by column name. A null or unreadable
        // value gives an invalid date and so red.
        const QVariant deadline = ADOQuery1->value(row, ADOQuery1->columnIndex(u8("收款期限")));
        const QDate d = deadline.toDate();
        // A deadline of today stays in the normal color; yesterday's is red.
        return (!d.isValid() || d < QDate::currentDate()) ? red : QColor();
    });

    DataGrid* payments = ui->cxGrid2;
    payments->view()->setObjectName(QStringLiteral("cxGrid2DBTableView1"));
    payments->setQuery(ADOQuery2);
    payments->setColumns({column("收款时间"), column("本次收款金额", data::display::MoneyFormat), column("备注")});
    payments->setFooter({{u8("收款时间"), FooterCell::Count, u8("合计：#")},
                         {u8("本次收款金额"), FooterCell::Sum, data::display::MoneyFormat}});

    // The account grid's context menu.
    QAction* separator = new QAction(this);
    separator->setSeparator(true);
    accounts->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The menu items run the same handlers as the buttons, wired below.
    accounts->view()->addActions({ui->N1, separator, ui->N2, ui->N3, ui->N4, ui->N5});

    setTabOrder(ui->suiComboBox1, accounts->view());
    setTabOrder(accounts->view(), ui->suiButton5);
    setTabOrder(ui->suiButton5, payments->view());
    setTabOrder(payments->view(), ui->suiButton6);

    // Rows are keyed by the 序列号 column, which becomes current_->serial.
    selection_ = new GridSelection(accounts, u8("序列号"));
    onSignal(selection_, &GridSelection::changed, this, &Tcwgl_form::cxGrid1DBTableView1FocusedRecordChanged);
    onSignal(accounts, &DataGrid::cellDoubleClicked, this, &Tcwgl_form::cxGrid1DBTableView1DblClick);
    onSignal(payments, &DataGrid::cellDoubleClicked, this, &Tcwgl_form::cxGrid2DBTableView1DblClick);
    // activated fires only on a user's choice, so the -1 set above reloads nothing.
    onSignal(ui->suiComboBox1, &QComboBox::activated, this, &Tcwgl_form::suiComboBox1Change);
    onSignal(ui->suiEdit1, &QLineEdit::textChanged, this, &Tcwgl_form::suiEdit1Change);
    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcwgl_form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcwgl_form::suiButton2Click);
    onSignal(ui->suiButton3, &QPushButton::clicked, this, &Tcwgl_form::suiButton3Click);
    onSignal(ui->suiButton4, &QPushButton::clicked, this, &Tcwgl_form::suiButton4Click);
    onSignal(ui->suiButton5, &QPushButton::clicked, this, &Tcwgl_form::suiButton5Click);
    onSignal(ui->suiButton6, &QPushButton::clicked, this, &Tcwgl_form::suiButton6Click);
    onSignal(ui->N1, &QAction::triggered, this, &Tcwgl_form::suiButton5Click);
    onSignal(ui->N2, &QAction::triggered, this, &Tcwgl_form::suiButton1Click);
    onSignal(ui->N3, &QAction::triggered, this, &Tcwgl_form::suiButton3Click);
    onSignal(ui->N4, &QAction::triggered, this, &Tcwgl_form::suiButton4Click);
    onSignal(ui->N5, &QAction::triggered, this, &Tcwgl_form::N5Click);

    guard(this, [this] { FormCreate(); });
}

Tcwgl_form::~Tcwgl_form() = default;

void Tcwgl_form::FormCreate()
{
    // load_ must be set before loaddb(), which calls it unchecked; an empty std::function would
    // throw bad_function_call.
    load_ = [this] { cwgllist::loadAll(*ADOQuery1); };
    loaddb();
}

void Tcwgl_form::done(int result)
{
    // Both queries are closed before the dialog finishes.
    ADOQuery1->close();
    ADOQuery2->close();
    ModalDialog::done(result);
}

// The highlighted account stays highlighted when the list still shows it;
// its texts follow what is stored now (the selection reports the reload).
void Tcwgl_form::loaddb()
{
    load_();
}

void Tcwgl_form::setAccountCommands(bool enabled)
{
    // N1 and N3 mirror suiButton5 and suiButton3; add, print and export need no current account
    // and stay enabled.
    for (QWidget* w : {static_cast<QWidget*>(ui->suiButton2), static_cast<QWidget*>(ui->suiButton3),
                       static_cast<QWidget*>(ui->suiButton5)})
        w->setEnabled(enabled);
    ui->N1->setEnabled(enabled);
    ui->N3->setEnabled(enabled);
}

void Tcwgl_form::clearPayments()
{
    ADOQuery2->close();
}

void Tcwgl_form::suiComboBox1Change(int index)
{
    // A -1 index carries no choice and keeps the current list.
    if (index < 0)
        return;
    // The search text is captured now; later typing replaces this load with a loadSearch instead
    // of narrowing the range.
    const QString text = ui->suiEdit1->text();
    load_ = [this, index, text] {
        // The drop-down index is cast straight to Range, so rangeChoices() must list the ranges in
        // the enum's order.
        cwgllist::loadRange(*ADOQuery1, cwgllist::Range(index), text, QDate::currentDate());
    };
    loaddb();
}

void Tcwgl_form::suiEdit1Change()
{
    // Each keystroke replaces any range load with a fresh search and reloads.
    const QString text = ui->suiEdit1->text();
    load_ = [this, text] { cwgllist::loadSearch(*ADOQuery1, text); };
    loaddb();
}

// The highlighted row is the current account: a click and the arrow keys
// alike make it so; no highlighted row, no current account.
void Tcwgl_form::cxGrid1DBTableView1FocusedRecordChanged()
{
    // No highlighted row: commands off and the payment grid emptied.
    if (selection_->isEmpty()) {
        current_.reset();
        setAccountCommands(false);
        clearPayments();
        return;
    }
    CurrentAccount a;
    a.serial = selection_->key();
    a.vehicleSerial = selection_->text(u8("车序列号"));
    a.plate = selection_->text(u8("车号"));
    a.name = selection_->text(u8("姓名"));
    a.item = selection_->text(u8("业务项目"));
    a.receivable = selection_->text(u8("应收金额"));
    a.received = selection_->text(u8("已收金额"));
    a.outstanding = selection_->text(u8("未收金额"));
    current_ = a;
    // The chosen account and its vehicle go into the shared state for other windows.
    ctx_.state.SelectedSerial = a.serial;
    ctx_.state.PickedVehicleSerial = a.vehicleSerial;
    setAccountCommands(true);
    // The payments follow the highlighted account on every change of row.
    cwgllist::loadPayments(*ADOQuery2, a.serial);
}

void Tcwgl_form::cxGrid1DBTableView1DblClick()
{
    if (current_)
        editAccount();
}

void Tcwgl_form::suiButton2Click()
{
    if (!current_)
        return;
    editAccount();
    // Enabled again by the next choice of a row.
    ui->suiButton2->setEnabled(false);
}

// Amounts can be changed only while nothing has been received.
void Tcwgl_form::editAccount()
{
    qint64 received = 0;
    // Amounts are editable only when the received text parses and is exactly zero; text that does
    // not parse locks them.
    const bool flag = numbers::parseMoney(current_->received, &received) && received == 0;
    openModal<Tcwed_form>(this, ctx_, current_->serial, flag);
    // Reloads so the list shows what the edit window stored.
    loaddb();
}

void Tcwgl_form::suiButton1Click()
{
    openModal<Tcwad_form>(this, ctx_);
    loaddb();
}

void Tcwgl_form::suiButton5Click()
{
    if (!current_)
        return;
    openModal<Tcwmx_form>(this, ctx_, *current_);
    // The payment grid shows the account's payments with the new one.
    loaddb();
    // Enabled again by the next choice of a row.
    ui->suiButton5->setEnabled(false);
    ui->N1->setEnabled(false);
}

void Tcwgl_form::cxGrid2DBTableView1DblClick(int row)
{
    // row comes from the grid and is checked against the payments query before its cursor moves.
    if (!current_ || row < 0 || row >= ADOQuery2->recordCount())
        return;
    // The payment window reads the row the query is on, so the row is set first.
    ADOQuery2->setRow(row);
    openModal<Tcwmxed_form>(this, ctx_, *current_, *ADOQuery2);
}

void Tcwgl_form::suiButton3Click()
{
    // Only the account clicked in this window is voided, and the question
    // names it.
    if (!current_)
        return;
    // Nothing is voided unless the user confirms.
    if (!msg::ask(this, FinanceStore::voidQuestion(*current_)))
        return;
    // voided is false when the account was no longer stored; the list reloads either way.
    const bool voided = store_.voidAccount(*current_);
    // The reload drops the voided account from the list and the selection:
    // no edit and no payment until another row is chosen.
    loaddb();
    if (!voided) {
        msg::warning(this, u8("找不到这个账目（可能已被作废），没有作废任何账目！"));
        return;
    }
    msg::info(this, u8("作废成功！"));
}

void Tcwgl_form::suiButton4Click()
{
    // Prints the accounts the list currently holds through the hkmx.fr3 template.
    reports::PrintThroughTemplate(this, ctx_, QStringLiteral("hkmx.fr3"), *ADOQuery1);
}

void Tcwgl_form::N5Click()
{
    // Exports the loaded account list, not only the highlighted row.
    reports::ExportListToExcel(this, *ADOQuery1, u8("财务管理"));
}

void Tcwgl_form::suiButton6Click()
{
    close();
}

} // namespace hb
