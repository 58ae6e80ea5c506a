/*
 * Runs the vehicle list window. A data::Query feeds a DataGrid with the columns from listColumns,
 * and a GridSelection keyed on 序列号 follows the highlighted vehicle and copies it into the state's
 * SelectedSerial. loaddb remembers the statement and search text, so reload can repeat the same
 * view after the edit or batch window or a delete. The two radio buttons choose the plain or the
 * joined view, and the search text narrows either one. Printing and export use whatever rows the
 * query holds at that moment.
 */
#include "vehicles/carinfo_fr.h"

#include "ui_carinfo_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/display.h"
#include "data/query.h"
#include "reports/reports.h"
#include "vehicles/carinfo_add.h"
#include "vehicles/carinfo_edit.h"
#include "vehicles/pl_fr.h"
#include "widgets/datagrid.h"
#include "widgets/gridselection.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/onexit.h"
#include "util/text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace hb {

namespace {

// The columns of the list, in order; the heading is the field name unless a
// caption is given.
QList<GridColumn> listColumns()
{
    QList<GridColumn> c;
    // 选择 is the only column with the fourth member true; it is the tick column whose cells the
    // grid lets the user edit and whose footer holds the count.
    c << GridColumn{u8("选择"), {}, {}, true, 48};
    c << GridColumn{u8("编号"), u8("档案号"), {}, false, 70};
    c << GridColumn{u8("姓名"), {}, {}, false, 0};
    c << GridColumn{u8("手机号"), {}, {}, false, 100};
    c << GridColumn{u8("地址"), {}, {}, false, 160};
    c << GridColumn{u8("身份证号"), {}, {}, false, 150};
    for (const char* f : {"车号", "车型", "吨位", "颜色", "发动机号", "车架号", "挂车号", "车型挂", "吨位挂",
                          "颜色挂", "车架号挂", "行车证注册日期", "行车证年审日期", "营运证号", "营运证号挂",
                          "营运证年审日期"})
        c << GridColumn{u8(f), {}, {}, false, 0};
    c << GridColumn{u8("所属公司1"), u8("交强险公司"), {}, false, 0};
    // 保险金额1 and 保险金额2 share the heading 保险金额, so the two amounts are told apart only by the
    // company column just before each.
    c << GridColumn{u8("保险金额1"), u8("保险金额"), {}, false, 0};
    c << GridColumn{u8("车船使用税"), {}, {}, false, 0};
    c << GridColumn{u8("到期时间"), {}, {}, false, 0};
    c << GridColumn{u8("所属公司2"), u8("商业险公司"), {}, false, 0};
    c << GridColumn{u8("保险金额2"), u8("保险金额"), {}, false, 0};
    c << GridColumn{u8("到期日期"), {}, {}, false, 0};
    c << GridColumn{u8("人员综合险单号"), u8("人员险所属公司"), {}, false, 0};
    for (const char* f : {"人员综合险金额", "人员综合险到期"})
        c << GridColumn{u8(f), {}, {}, false, 0};
    c << GridColumn{u8("货物险单号"), u8("货物险公司"), {}, false, 0};
    for (const char* f : {"货物险金额", "货物险到期", "担保姓名", "担保电话", "消费贷款日期", "每月还款日期",
                          "行车证年审日期挂", "营运证年审日期挂"})
        c << GridColumn{u8(f), {}, {}, false, 0};
    c << GridColumn{u8("到期时间挂"), u8("交强险到期挂"), {}, false, 0};
    c << GridColumn{u8("到期日期挂"), u8("商业险到期挂"), {}, false, 0};
    c << GridColumn{u8("挂靠日期"), {}, {}, false, 0};
    c << GridColumn{u8("挂靠到期日期"), u8("挂靠到期"), {}, false, 0};
    c << GridColumn{u8("备注"), {}, {}, false, 200};
    // 还款总金额 is the only column given the money format.
    c << GridColumn{u8("还款总金额"), {}, data::display::MoneyFormat, false, 0};
    for (const char* f : {"超赔险公司", "超赔险金额", "超赔险到期", "保费总额", "已交保费", "未交保费", "贷款金额",
                          "贷款年限", "所属银行", "驾驶员姓名", "驾驶员电话"})
        c << GridColumn{u8(f), {}, {}, false, 0};
    return c;
}

} // namespace

Tcarinfo_form::Tcarinfo_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcarinfo_form>()), store_(ctx.dm)
{
    ui->setupUi(this);
    QFont title(u8("黑体"));
    title.setPixelSize(29);
    title.setBold(true);
    ui->Label1->setFont(title);
    QFont searchFont(u8("宋体"));
    searchFont.setPixelSize(14);
    searchFont.setBold(true);
    ui->suiEdit1->setFont(searchFont);

    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    DataGrid* grid = ui->cxGrid1;
    grid->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    grid->setQuery(ADOQuery1);
    grid->setColumns(listColumns());
    grid->setCheckEditable(true);
    grid->setFooter({{u8("选择"), FooterCell::Count, {}}});
    // These two calls put the grid between suiButton5 and suiButton1 in the tab order.
    setTabOrder(ui->suiButton5, grid->view());
    setTabOrder(grid->view(), ui->suiButton1);

    // The selection is keyed by serial, not row position, so a reload can keep the same vehicle
    // highlighted when it is still listed.
    selection_ = new GridSelection(grid, u8("序列号"));
    onSignal(selection_, &GridSelection::changed, this, &Tcarinfo_form::cxGrid1DBTableView1FocusedRecordChanged);
    onSignal(grid, &DataGrid::cellDoubleClicked, this, &Tcarinfo_form::cxGrid1DBTableView1CellDblClick);
    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcarinfo_form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcarinfo_form::suiButton2Click);
    onSignal(ui->suiButton3, &QPushButton::clicked, this, &Tcarinfo_form::suiButton3Click);
    onSignal(ui->suiButton4, &QPushButton::clicked, this, &Tcarinfo_form::suiButton4Click);
    onSignal(ui->suiButton5, &QPushButton::clicked, this, &Tcarinfo_form::suiButton5Click);
    onSignal(ui->suiButton6, &QPushButton::clicked, this, &Tcarinfo_form::suiButton6Click);
    // Leaving the search box runs the search with its current text.
    onExit(ui->suiEdit1, [this] { suiEdit1Exit(); });
    // The list shows the view that is ticked.
    for (QRadioButton* view : {ui->rb1, ui->rb2})
        connect(view, &QRadioButton::toggled, this, [this](bool ticked) {
            // Switching views toggles both buttons, one off and one on; acting only on the newly
            // ticked one gives one load per switch.
            if (ticked)
                guard(this, [this] { suiEdit1Exit(); });
        });

    guard(this, [this] { FormCreate(); });
}

Tcarinfo_form::~Tcarinfo_form() = default;

void Tcarinfo_form::FormCreate()
{
    loaddb(carlist::Statement::Basic);
}

void Tcarinfo_form::FormClose()
{
    ADOQuery1->close();
}

// Overriding done closes the query however the window ends, whether by accept, reject or close.
void Tcarinfo_form::done(int result)
{
    FormClose();
    ModalDialog::done(result);
}

// The highlighted vehicle stays highlighted after a load when the new list
// shows it; otherwise none is (the selection keeps itself).
void Tcarinfo_form::loaddb(carlist::Statement statement, const QString& searchText)
{
    // Kept before the load, so that reload repeats this view and search later.
    statement_ = statement;
    searchText_ = searchText;
    carlist::load(*ADOQuery1, statement, searchText);
}

void Tcarinfo_form::reload()
{
    loaddb(statement_, searchText_);
}

QString Tcarinfo_form::selectedSerial() const
{
    return selection_->key();
}

void Tcarinfo_form::cxGrid1DBTableView1FocusedRecordChanged()
{
    // An empty selection leaves SelectedSerial holding the last vehicle.
    if (!selection_->isEmpty())
        ctx_.state.SelectedSerial = selection_->key();
}

void Tcarinfo_form::cxGrid1DBTableView1CellDblClick()
{
    // The double-click has highlighted the row.
    if (selection_->isEmpty())
        return;
    // The edit window opens the record named by SelectedSerial, so it is set just before the
    // window opens.
    ctx_.state.SelectedSerial = selection_->key();
    openModal<Tcarinfo_edit>(this, ctx_);
    // Reloads so the list shows what the edit window saved.
    reload();
}

void Tcarinfo_form::suiButton1Click()
{
    openModal<Tcarinfo_add>(this, ctx_);
    // Every vehicle, the new one included: the boxes say so too.
    {
        // Without the blockers, ticking rb1 would run a search load through the toggled handler
        // before the AfterEntry load below; with them there is only one load.
        const QSignalBlocker blockBasic(ui->rb1);
        const QSignalBlocker blockJoined(ui->rb2);
        ui->rb1->setChecked(true);
    }
    ui->suiEdit1->clear();
    // AfterEntry runs with an empty search text, and the box was just cleared to match.
    loaddb(carlist::Statement::AfterEntry);
}

void Tcarinfo_form::suiButton2Click()
{
    // The vehicle highlighted is the one deleted, and the question names it.
    const QString serial = selection_->key();
    if (serial.isEmpty()) {
        msg::warning(this, u8("请先选择一个车辆信息！"));
        return;
    }
    const QString gone = u8("找不到这辆车的档案（可能已被删除），没有删除任何车辆！");
    // The vehicle is looked up again, so one deleted elsewhere since the list loaded is reported
    // and the list refreshed, and nothing is asked.
    const std::optional<VehicleName> vehicle = store_.find(serial);
    if (!vehicle) {
        msg::warning(this, gone);
        reload();
        return;
    }
    if (!msg::ask(this, VehicleStore::deleteQuestion(*vehicle)))
        return;
    // remove gets the serial that find returned; false means the vehicle was gone by the time of
    // the delete.
    const bool deleted = store_.remove(vehicle->serial);
    // The joined view may list the vehicle once more for another practitioner;
    // the reload drops it from the list and from the selection.
    reload();
    if (deleted)
        msg::info(this, u8("信息删除成功！"));
    else
        msg::warning(this, gone);
}

void Tcarinfo_form::suiButton3Click()
{
    // With rb1 ticked, cxcl.fr3 prints; otherwise cx.fr3. Both receive the query's rows, with
    // memo2 set to the company name and the report title.
    const QString report = ui->rb1->isChecked() ? QStringLiteral("cxcl.fr3") : QStringLiteral("cx.fr3");
    reports::PrintThroughTemplate(this, ctx_, report, *ADOQuery1,
                                  {{QStringLiteral("memo2"), ctx_.state.companyName + u8("车辆档案台账报表")}});
}

void Tcarinfo_form::suiButton4Click()
{
    close();
}

void Tcarinfo_form::suiButton5Click()
{
    reports::ExportListToExcel(this, *ADOQuery1, u8("车辆档案"));
}

void Tcarinfo_form::suiButton6Click()
{
    // A tick not yet written reaches the table before the batch window counts.
    if (ADOQuery1->isActive() && ADOQuery1->state() != data::Query::State::Browse)
        ADOQuery1->post();
    openModal<Tpl_form>(this, ctx_);
    // The same view and search with the new dates.
    reload();
}

void Tcarinfo_form::suiEdit1Exit()
{
    // rb1 chooses Search and rb2 chooses JoinedSearch; an empty text still loads through the same
    // statement.
    loaddb(ui->rb1->isChecked() ? carlist::Statement::Search : carlist::Statement::JoinedSearch, ui->suiEdit1->text());
}

} // namespace hb
