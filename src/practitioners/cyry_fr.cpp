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
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/onexit.h"
#include "util/text.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace hb {

namespace {

// The columns of the list, in order; the heading is the field name unless a
// caption is given.
QList<GridColumn> listColumns()
{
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
    grid->setFooter({{u8("档案号"), FooterCell::Count, {}}});
    setTabOrder(ui->suiButton6, grid->view());
    setTabOrder(grid->view(), ui->suiEdit1);

    onSignal(grid, &DataGrid::cellClicked, this, &Tcyry_form::cxGrid1DBTableView1CellClick);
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
    ADOQuery1->close();
    ModalDialog::done(result);
}

// After a load the clicked practitioner stays selected only when the new
// list shows him; otherwise none is, and "删除" is disabled, so that a
// deletion never falls on a row the user cannot see.
void Tcyry_form::loaddb(cyrylist::Statement statement, const QString& searchText)
{
    const QString selected = selected_;
    select(QString());
    cyrylist::load(*ADOQuery1, statement, searchText);
    if (!selected.isEmpty() && ADOQuery1->locate(u8("序列号"), selected)) {
        select(selected);
        QAbstractItemView* view = ui->cxGrid1->view();
        view->setCurrentIndex(view->model()->index(ui->cxGrid1->viewRow(ADOQuery1->row()), 0));
    }
}

void Tcyry_form::select(const QString& serial)
{
    selected_ = serial;
    ui->suiButton3->setEnabled(!serial.isEmpty());
}

void Tcyry_form::cxGrid1DBTableView1CellClick(int row)
{
    if (row < 0 || row >= ADOQuery1->recordCount())
        return;
    ADOQuery1->setRow(row);
    ctx_.state.SelectedSerial = ADOQuery1->text(u8("序列号"));
    ctx_.state.PickedVehicleSerial = ADOQuery1->text(u8("车序列号"));
    ctx_.state.SelectedPractitionerName = ADOQuery1->text(u8("姓名"));
    select(ctx_.state.SelectedSerial);
}

void Tcyry_form::cxGrid1DBTableView1CellDblClick(int row)
{
    cxGrid1DBTableView1CellClick(row);
    if (selected_.isEmpty())
        return;
    openModal<Tcyed_form>(this, ctx_);
    // The list keeps showing what it showed; a deletion needs a new click.
    select(QString());
}

void Tcyry_form::suiButton1Click()
{
    openModal<Tcyad_form>(this, ctx_);
    loaddb();
}

void Tcyry_form::suiButton3Click()
{
    // Only the practitioner clicked in this list is deleted, and the
    // question names him.
    if (selected_.isEmpty())
        return;
    const QString gone = u8("找不到这个从业人员的档案（可能已被删除），没有删除任何人员！");
    const std::optional<PractitionerName> practitioner = store_.find(selected_);
    if (!practitioner) {
        msg::warning(this, gone);
        loaddb();
        return;
    }
    if (!msg::ask(this, PractitionerStore::deleteQuestion(*practitioner)))
        return;
    const bool deleted = store_.remove(practitioner->serial);
    select(QString());
    loaddb();
    if (!deleted)
        msg::warning(this, gone);
}

void Tcyry_form::suiButton4Click()
{
    reports::ExportListToExcel(this, *ADOQuery1, u8("从业人员档案"), reports::ListFields::AllOfTable);
}

void Tcyry_form::suiButton5Click()
{
    close();
}

void Tcyry_form::suiButton6Click()
{
    store_.fillSendList();
    if (msg::ask(this, u8("加入短信发送列表成功，是否打开短信发送界面？")))
        openSendList(this, ctx_);
}

void Tcyry_form::suiEdit1Exit()
{
    loaddb(cyrylist::Statement::Search, ui->suiEdit1->text());
}

} // namespace hb
