#include "vehicles/zd_fr.h"

#include "app/dmp.h"
#include "data/query.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

Tzd_form::Tzd_form(AppContext& ctx, QWidget* parent) : ModalDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("Tzd_form"));
    setWindowTitle(s("数据字典 "));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    resize(541, 471);

    auto* panel = new QGroupBox(s("操作"), this);
    panel->setObjectName(QStringLiteral("suiPanel1"));
    SpeedButton1 = new QPushButton(s("增加"), panel);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton2 = new QPushButton(s("保存"), panel);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton3 = new QPushButton(s("删除"), panel);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton4 = new QPushButton(s("退出"), panel);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    // Flat buttons that still take the focus when clicked, so that a name
    // being typed in the grid is committed before the button acts.
    for (QPushButton* b : {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4}) {
        b->setFlat(true);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::StrongFocus);
    }
    auto* buttons = new QHBoxLayout(panel);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton3);
    buttons->addStretch();
    buttons->addWidget(SpeedButton4);

    tv1 = new QTreeWidget(this);
    tv1->setObjectName(QStringLiteral("tv1"));
    tv1->setHeaderHidden(true);
    tv1->setFixedWidth(137);
    tv1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* root = new QTreeWidgetItem(tv1, {s("数据字典")});
    for (const char* category : {"车牌号码", "车辆厂牌", "保险公司"})
        new QTreeWidgetItem(root, {s(category)});

    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->setQuery(ADOQuery1);
    GridColumn name{s("名称"), {}, {}, false, 0};
    name.editable = true;
    cxGrid1->setColumns({name});
    cxGrid1->setFooter({{s("名称"), FooterCell::Count, {}}});
    cxGrid1->view()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cxGrid1->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                     | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);

    auto* body = new QHBoxLayout;
    body->addWidget(tv1);
    body->addWidget(cxGrid1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addLayout(body, 1);

    connect(tv1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        guard(this, [&] { tv1Click(node); });
    });
    onSignal(SpeedButton1, &QPushButton::clicked, this, &Tzd_form::SpeedButton1Click);
    onSignal(SpeedButton2, &QPushButton::clicked, this, &Tzd_form::SpeedButton2Click);
    onSignal(SpeedButton3, &QPushButton::clicked, this, &Tzd_form::SpeedButton3Click);
    onSignal(SpeedButton4, &QPushButton::clicked, this, &Tzd_form::SpeedButton4Click);

    FormActivate();
}

Tzd_form::~Tzd_form() = default;

void Tzd_form::FormActivate()
{
    tv1->expandAll();
}

void Tzd_form::tv1Click(QTreeWidgetItem* node)
{
    if (node && node->parent() && !node->parent()->parent())
        load(node->text(0));
}

void Tzd_form::load(const QString& category)
{
    ADOQuery1->close();
    ADOQuery1->clear();
    ADOQuery1->clearParams();
    ADOQuery1->add(QStringLiteral("select * from DM_ZD where 类别=:lb"));
    ADOQuery1->setParam(QStringLiteral("lb"), category);
    ADOQuery1->open();
}

void Tzd_form::SpeedButton1Click()
{
    if (!ADOQuery1->isActive()) {
        msg::warning(this, s("请先在左边选择一个类别！"));
        return;
    }
    if (ADOQuery1->state() != data::Query::State::Browse)
        ADOQuery1->post();
    QTreeWidgetItem* node = tv1->currentItem();
    ADOQuery1->append();
    ADOQuery1->setField(s("类别"), node ? node->text(0) : QString());
    ADOQuery1->setField(s("名称"), s("新名称"));
    QAbstractItemView* view = cxGrid1->view();
    view->setCurrentIndex(view->model()->index(view->model()->rowCount() - 1, 0));
    view->setFocus();
}

void Tzd_form::SpeedButton2Click()
{
    if (ADOQuery1->isActive() && ADOQuery1->state() != data::Query::State::Browse)
        ADOQuery1->post();
    msg::info(this, s("数据保存成功！"));
}

void Tzd_form::SpeedButton3Click()
{
    if (!msg::ask(this, s("确定要删除此名称的数据吗？")))
        return;
    // A row added but not saved yet is only dropped; no stored row goes.
    if (ADOQuery1->isActive() && ADOQuery1->state() == data::Query::State::Insert) {
        ADOQuery1->cancel();
        return;
    }
    if (ADOQuery1->recordCount() > 0)
        ADOQuery1->remove();
    else
        msg::warning(this, s("没有数据可供删除！"));
}

void Tzd_form::SpeedButton4Click()
{
    close();
}
