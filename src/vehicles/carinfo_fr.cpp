#include "vehicles/carinfo_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/display.h"
#include "data/query.h"
#include "reports/reports.h"
#include "vehicles/carinfo_add.h"
#include "vehicles/carinfo_edit.h"
#include "vehicles/pl_fr.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/onexit.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The columns of the list, in order; the heading is the field name unless a
// caption is given.
QList<GridColumn> listColumns()
{
    QList<GridColumn> c;
    c << GridColumn{s("选择"), {}, {}, true, 48};
    c << GridColumn{s("编号"), s("档案号"), {}, false, 70};
    c << GridColumn{s("姓名"), {}, {}, false, 0};
    c << GridColumn{s("手机号"), {}, {}, false, 100};
    c << GridColumn{s("地址"), {}, {}, false, 160};
    c << GridColumn{s("身份证号"), {}, {}, false, 150};
    for (const char* f : {"车号", "车型", "吨位", "颜色", "发动机号", "车架号", "挂车号", "车型挂", "吨位挂",
                          "颜色挂", "车架号挂", "行车证注册日期", "行车证年审日期", "营运证号", "营运证号挂",
                          "营运证年审日期"})
        c << GridColumn{s(f), {}, {}, false, 0};
    c << GridColumn{s("所属公司1"), s("交强险公司"), {}, false, 0};
    c << GridColumn{s("保险金额1"), s("保险金额"), {}, false, 0};
    c << GridColumn{s("车船使用税"), {}, {}, false, 0};
    c << GridColumn{s("到期时间"), {}, {}, false, 0};
    c << GridColumn{s("所属公司2"), s("商业险公司"), {}, false, 0};
    c << GridColumn{s("保险金额2"), s("保险金额"), {}, false, 0};
    c << GridColumn{s("到期日期"), {}, {}, false, 0};
    c << GridColumn{s("人员综合险单号"), s("人员险所属公司"), {}, false, 0};
    for (const char* f : {"人员综合险金额", "人员综合险到期"})
        c << GridColumn{s(f), {}, {}, false, 0};
    c << GridColumn{s("货物险单号"), s("货物险公司"), {}, false, 0};
    for (const char* f : {"货物险金额", "货物险到期", "担保姓名", "担保电话", "消费贷款日期", "每月还款日期",
                          "行车证年审日期挂", "营运证年审日期挂"})
        c << GridColumn{s(f), {}, {}, false, 0};
    c << GridColumn{s("到期时间挂"), s("交强险到期挂"), {}, false, 0};
    c << GridColumn{s("到期日期挂"), s("商业险到期挂"), {}, false, 0};
    c << GridColumn{s("挂靠日期"), {}, {}, false, 0};
    c << GridColumn{s("挂靠到期日期"), s("挂靠到期"), {}, false, 0};
    c << GridColumn{s("备注"), {}, {}, false, 200};
    c << GridColumn{s("还款总金额"), {}, data::display::MoneyFormat, false, 0};
    for (const char* f : {"超赔险公司", "超赔险金额", "超赔险到期", "保费总额", "已交保费", "未交保费", "贷款金额",
                          "贷款年限", "所属银行", "驾驶员姓名", "驾驶员电话"})
        c << GridColumn{s(f), {}, {}, false, 0};
    return c;
}

} // namespace

Tcarinfo_form::Tcarinfo_form(AppContext& ctx, QWidget* parent) : ModalDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("Tcarinfo_form"));
    setWindowTitle(s("车辆档案管理"));
    QFont font(s("宋体"));
    font.setPixelSize(12);
    setFont(font);
    resize(994, 608);

    Label1 = new QLabel(s("车辆档案管理"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont title(s("黑体"));
    title.setPixelSize(29);
    title.setBold(true);
    Label1->setFont(title);

    rb1 = new QRadioButton(s("车辆档案"), this);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb2 = new QRadioButton(s("车辆档案含从业人员"), this);
    rb2->setObjectName(QStringLiteral("rb2"));
    rb1->setChecked(true);
    suiButton5 = new QPushButton(s("导出"), this);
    suiButton5->setObjectName(QStringLiteral("suiButton5"));

    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->setQuery(ADOQuery1);
    cxGrid1->setColumns(listColumns());
    cxGrid1->setCheckEditable(true);
    cxGrid1->setFooter({{s("选择"), FooterCell::Count, {}}});

    suiButton1 = new QPushButton(s("录入"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton2 = new QPushButton(s("删除"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    suiButton6 = new QPushButton(s("批量修改"), this);
    suiButton6->setObjectName(QStringLiteral("suiButton6"));
    Label2 = new QLabel(s("请输入查询条件："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    suiEdit1 = new QLineEdit(this);
    suiEdit1->setObjectName(QStringLiteral("suiEdit1"));
    QFont searchFont(s("宋体"));
    searchFont.setPixelSize(14);
    searchFont.setBold(true);
    suiEdit1->setFont(searchFont);
    suiEdit1->setMinimumWidth(220);
    suiButton3 = new QPushButton(s("打印"), this);
    suiButton3->setObjectName(QStringLiteral("suiButton3"));
    suiButton4 = new QPushButton(s("退出"), this);
    suiButton4->setObjectName(QStringLiteral("suiButton4"));
    for (QPushButton* b : {suiButton1, suiButton2, suiButton3, suiButton4, suiButton5, suiButton6}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(75);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addStretch();
    top->addWidget(rb1);
    top->addWidget(rb2);
    top->addSpacing(12);
    top->addWidget(suiButton5);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(suiButton1);
    bottom->addWidget(suiButton2);
    bottom->addWidget(suiButton6);
    bottom->addStretch();
    bottom->addWidget(Label2);
    bottom->addWidget(suiEdit1);
    bottom->addStretch();
    bottom->addWidget(suiButton3);
    bottom->addWidget(suiButton4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cxGrid1, 1);
    layout->addLayout(bottom);

    setTabOrder(rb1, rb2);
    setTabOrder(rb2, suiButton5);
    setTabOrder(suiButton5, cxGrid1->view());
    setTabOrder(cxGrid1->view(), suiButton1);
    setTabOrder(suiButton1, suiButton2);
    setTabOrder(suiButton2, suiButton6);
    setTabOrder(suiButton6, suiEdit1);
    setTabOrder(suiEdit1, suiButton3);
    setTabOrder(suiButton3, suiButton4);

    connect(cxGrid1, &DataGrid::cellClicked, this, [this](int row, const QString&) {
        guard(this, [&] { cxGrid1DBTableView1CellClick(row); });
    });
    connect(cxGrid1, &DataGrid::cellDoubleClicked, this, [this](int row, const QString&) {
        guard(this, [&] { cxGrid1DBTableView1CellDblClick(row); });
    });
    onSignal(suiButton1, &QPushButton::clicked, this, &Tcarinfo_form::suiButton1Click);
    onSignal(suiButton2, &QPushButton::clicked, this, &Tcarinfo_form::suiButton2Click);
    onSignal(suiButton3, &QPushButton::clicked, this, &Tcarinfo_form::suiButton3Click);
    onSignal(suiButton4, &QPushButton::clicked, this, &Tcarinfo_form::suiButton4Click);
    onSignal(suiButton5, &QPushButton::clicked, this, &Tcarinfo_form::suiButton5Click);
    onSignal(suiButton6, &QPushButton::clicked, this, &Tcarinfo_form::suiButton6Click);
    onExit(suiEdit1, [this] { suiEdit1Exit(); });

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

void Tcarinfo_form::done(int result)
{
    FormClose();
    ModalDialog::done(result);
}

// After a load the clicked vehicle stays selected, as the current row, only
// when the new list shows it; otherwise no vehicle is selected, so that a
// deletion never falls on whatever row happens to be current.
void Tcarinfo_form::loaddb(carlist::Statement statement, const QString& searchText)
{
    const QString selected = selected_;
    selected_.clear();
    statement_ = statement;
    searchText_ = searchText;
    carlist::load(*ADOQuery1, statement, searchText);
    if (!selected.isEmpty() && ADOQuery1->locate(s("序列号"), selected)) {
        selected_ = selected;
        QAbstractItemView* view = cxGrid1->view();
        view->setCurrentIndex(view->model()->index(cxGrid1->viewRow(ADOQuery1->row()), 1));
    }
}

void Tcarinfo_form::reload()
{
    loaddb(statement_, searchText_);
}

void Tcarinfo_form::cxGrid1DBTableView1CellClick(int row)
{
    const int col = ADOQuery1->columnIndex(s("序列号"));
    if (row < 0 || row >= ADOQuery1->recordCount() || col < 0)
        return;
    ADOQuery1->setRow(row);
    selected_ = data::display::text(ADOQuery1->value(row, col));
    ctx_.state.SelectedSerial = selected_;
}

void Tcarinfo_form::cxGrid1DBTableView1CellDblClick(int row)
{
    cxGrid1DBTableView1CellClick(row);
    openModal<Tcarinfo_edit>(this, ctx_);
    reload();
}

void Tcarinfo_form::suiButton1Click()
{
    openModal<Tcarinfo_add>(this, ctx_);
    loaddb(carlist::Statement::AfterEntry);
}

void Tcarinfo_form::suiButton2Click()
{
    if (selected_.isEmpty()) {
        msg::warning(this, s("请先选择一个车辆信息！"));
        return;
    }
    if (!msg::ask(this, s("是否要删除此车信息？")))
        return;
    ctx_.state.pendingLog = s("删除车辆信息，车号：") + ADOQuery1->text(s("车号")) + s(" 挂车号：")
                            + ADOQuery1->text(s("挂车号"));
    ctx_.dm.insertlog();
    ADOQuery1->remove();
    // The joined view may list the vehicle once more for another practitioner.
    reload();
    msg::info(this, s("信息删除成功！"));
}

void Tcarinfo_form::suiButton3Click()
{
    const QString report = rb1->isChecked() ? QStringLiteral("cxcl.fr3") : QStringLiteral("cx.fr3");
    reports::PrintThroughTemplate(this, ctx_, report, *ADOQuery1,
                                  {{QStringLiteral("memo2"), ctx_.state.companyName + s("车辆档案台账报表")}});
}

void Tcarinfo_form::suiButton4Click()
{
    close();
}

void Tcarinfo_form::suiButton5Click()
{
    reports::ExportListToExcel(this, *ADOQuery1, s("车辆档案"));
}

void Tcarinfo_form::suiButton6Click()
{
    // A tick not yet written reaches the table before the batch window counts.
    if (ADOQuery1->isActive() && ADOQuery1->state() != data::Query::State::Browse)
        ADOQuery1->post();
    openModal<Tpl_form>(this, ctx_);
    loaddb(carlist::Statement::Joined);
}

void Tcarinfo_form::suiEdit1Exit()
{
    loaddb(rb1->isChecked() ? carlist::Statement::Search : carlist::Statement::JoinedSearch, suiEdit1->text());
}
