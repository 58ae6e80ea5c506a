/*
 * Lists practitioners and starts every action on them. The grid shows ADOQuery1 with the columns
 * of listColumns and a count of 档案号 in its footer. A GridSelection keyed on 序列号 follows the
 * highlighted row: each change enables or disables 删除 and copies the row's serial, vehicle serial
 * and name into ctx_.state, where the edit window reads them. loaddb keeps the statement and
 * search text it ran, so reload repeats the same listing after an edit or a delete. Leaving the
 * search box runs a Search listing with its text.
 */
#include "practitioners/cyry_fr.h"

#include "ui_cyry_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/display.h"
#include "data/query.h"
#include "practitioners/cyad_fr.h"
#include "practitioners/cyed_fr.h"
#include "sms/sendlist.h"
#include "reports/reports.h"
#include "widgets/datagrid.h"
#include "widgets/gridselection.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/onexit.h"
#include "util/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace hb {

namespace {

// The columns of the list, in order; the heading is the field name unless a
// caption is given.
QList<GridColumn> listColumns()
{
    // An empty caption makes the heading the field name itself; 所驾车号, for example, is headed 车号
    // and 电话 is headed 手机.
    QList<GridColumn> columns;
    const char* fields[][2] = {{"档案号", ""}, {"所驾车号", "车号"}, {"姓名", ""}, {"性别", ""}, {"年龄", ""},
                               {"身份证号", ""}, {"电话", "手机"}, {"驾驶证类别", ""}, {"从业资格", ""},
                               {"从业资格证号", ""}, {"从业资格有效期", ""}, {"诚信考核日期", ""}, {"地址", ""},
                               {"备注", ""}};
    for (const auto& f : fields) {
        GridColumn c;
        c.field = u8(f[0]);
        c.caption = u8(f[1]);
        columns << c;
    }
    return columns;
}

} // namespace

Tcyry_form::Tcyry_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcyry_form>()), store_(ctx.dm)
{
    ui->setupUi(this);
    QFont title = ModalDialog::formFont();
    title.setPixelSize(32);
    ui->Label1->setFont(title);

    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    DataGrid* grid = ui->cxGrid1;
    grid->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    grid->setQuery(ADOQuery1);
    grid->setColumns(listColumns());
    // The footer counts the rows through the 档案号 column.
    grid->setFooter({{u8("档案号"), FooterCell::Count, {}}});
    setTabOrder(ui->suiButton6, grid->view());
    setTabOrder(grid->view(), ui->suiEdit1);

    selection_ = new GridSelection(grid, u8("序列号"));
    onSignal(selection_, &GridSelection::changed, this, &Tcyry_form::cxGrid1DBTableView1FocusedRecordChanged);
    onSignal(grid, &DataGrid::cellDoubleClicked, this, &Tcyry_form::cxGrid1DBTableView1CellDblClick);
    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcyry_form::suiButton1Click);
    onSignal(ui->suiButton3, &QPushButton::clicked, this, &Tcyry_form::suiButton3Click);
    onSignal(ui->suiButton4, &QPushButton::clicked, this, &Tcyry_form::suiButton4Click);
    onSignal(ui->suiButton5, &QPushButton::clicked, this, &Tcyry_form::suiButton5Click);
    onSignal(ui->suiButton6, &QPushButton::clicked, this, &Tcyry_form::suiButton6Click);
    onExit(ui->suiEdit1, [this] { suiEdit1Exit(); });

    guard(this, [this] { FormCreate(); });
}

Tcyry_form::~Tcyry_form() = default;

void Tcyry_form::FormCreate()
{
    loaddb();
}

void Tcyry_form::done(int result)
{
    // The query is closed before the dialog finishes, whether it ends by close, accept or reject.
    ADOQuery1->close();
    ModalDialog::done(result);
}

// The highlighted practitioner stays highlighted after a load when the new
// list shows him; otherwise none is, and "删除" is disabled.
void Tcyry_form::loaddb(cyrylist::Statement statement, const QString& searchText)
{
    // Kept for reload, which repeats exactly this statement and search text.
    statement_ = statement;
    searchText_ = searchText;
    cyrylist::load(*ADOQuery1, statement, searchText);
}

void Tcyry_form::reload()
{
    loaddb(statement_, searchText_);
}

QString Tcyry_form::selectedSerial() const
{
    return selection_->key();
}

void Tcyry_form::cxGrid1DBTableView1FocusedRecordChanged()
{
    // With no row highlighted the state keeps the previous practitioner's values; only the 删除
    // button changes.
    ui->suiButton3->setEnabled(!selection_->isEmpty());
    if (selection_->isEmpty())
        return;
    ctx_.state.SelectedSerial = selection_->key();
    ctx_.state.PickedVehicleSerial = selection_->text(u8("车序列号"));
    ctx_.state.SelectedPractitionerName = selection_->text(u8("姓名"));
}

void Tcyry_form::cxGrid1DBTableView1CellDblClick()
{
    if (selection_->isEmpty())
        return;
    // Copies the double-clicked row into ctx_.state first, because the edit window opens the
    // record named by SelectedSerial.
    cxGrid1DBTableView1FocusedRecordChanged();
    openModal<Tcyed_form>(this, ctx_);
    // The list shows the edited values; "删除" waits for the next choice of
    // a row.
    reload();
    ui->suiButton3->setEnabled(false);
}

void Tcyry_form::suiButton1Click()
{
    openModal<Tcyad_form>(this, ctx_);
    // Every practitioner, the new one included: the search box says so too.
    ui->suiEdit1->clear();
    loaddb();
}

void Tcyry_form::suiButton3Click()
{
    // The practitioner highlighted is the one deleted, and the question
    // names him.
    const QString serial = selection_->key();
    // With nothing highlighted the button does nothing.
    if (serial.isEmpty())
        return;
    const QString gone = u8("找不到这个从业人员的档案（可能已被删除），没有删除任何人员！");
    // Looked up again in the store so that the question names the stored record; a row already
    // gone is reported and the list is refreshed instead.
    const std::optional<PractitionerName> practitioner = store_.find(serial);
    if (!practitioner) {
        msg::warning(this, gone);
        reload();
        return;
    }
    if (!msg::ask(this, PractitionerStore::deleteQuestion(*practitioner)))
        return;
    // A false result means the row vanished between the question and the delete; the same message
    // is shown after the list is reloaded.
    const bool deleted = store_.remove(practitioner->serial);
    // The list as the search box says, without the deleted one.
    reload();
    if (!deleted)
        msg::warning(this, gone);
}

void Tcyry_form::suiButton4Click()
{
    // Exports whatever rows the current listing holds, search applied.
    reports::ExportListToExcel(this, *ADOQuery1, u8("从业人员档案"), reports::ListFields::AllOfTable);
}

void Tcyry_form::suiButton5Click()
{
    close();
}

void Tcyry_form::suiButton6Click()
{
    // The practitioners are added to the send list before the user is asked whether to open it;
    // answering no keeps them added.
    store_.fillSendList();
    if (msg::ask(this, u8("加入短信发送列表成功，是否打开短信发送界面？")))
        openSendList(this, ctx_);
}

void Tcyry_form::suiEdit1Exit()
{
    // Runs whenever the search box loses focus, with its text as typed, an empty text included.
    loaddb(cyrylist::Statement::Search, ui->suiEdit1->text());
}

} // namespace hb
