#include "shell/log_fr.h"

#include "app/dmp.h"
#include "data/display.h"
#include "data/query.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

Tlog_form::Tlog_form(AppContext& ctx, QWidget* parent) : ModalDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("Tlog_form"));
    setWindowTitle(QStringLiteral("操作日志"));
    resize(860, 520);

    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setQuery(ADOQuery1);
    cxGrid1->setColumns({{QStringLiteral("日期"), {}, data::display::DateFormat, false, 100},
                         {QStringLiteral("IP"), {}, {}, false, 120},
                         {QStringLiteral("部门"), {}, {}, false, 100},
                         {QStringLiteral("操作员"), {}, {}, false, 100},
                         {QStringLiteral("事件"), {}, {}, false, 400}});
    cxGrid1->setFooter({{QStringLiteral("日期"), FooterCell::Count, {}}});

    suiButton1 = new QPushButton(QStringLiteral("全部日志"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton2 = new QPushButton(QStringLiteral("退出"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    for (QPushButton* b : {suiButton1, suiButton2})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(suiButton1);
    buttons->addWidget(suiButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cxGrid1);
    layout->addLayout(buttons);

    onSignal(suiButton1, &QPushButton::clicked, this, &Tlog_form::suiButton1Click);
    onSignal(suiButton2, &QPushButton::clicked, this, &Tlog_form::suiButton2Click);
    guard(this, [this] { FormCreate(); });
}

void Tlog_form::load(const QString& sql)
{
    ADOQuery1->close();
    ADOQuery1->clear();
    ADOQuery1->add(sql);
    ADOQuery1->open();
}

void Tlog_form::FormCreate()
{
    load(QStringLiteral("select top 100 * from LOG order by 日期 desc"));
}

void Tlog_form::suiButton1Click()
{
    load(QStringLiteral("select * from LOG order by 日期 desc"));
}

void Tlog_form::suiButton2Click()
{
    close();
}

bool Tlog_form::FormKeyPress(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}
