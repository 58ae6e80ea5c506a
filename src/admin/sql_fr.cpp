#include "admin/sql_fr.h"

#include "admin/adminstore.h"
#include "app/dmp.h"
#include "data/query.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hb {

Tsql_form::Tsql_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("Tsql_form"));
    setWindowTitle(QStringLiteral("SQL调试器"));
    setMemoTakesEnter(false);
    auto* layout = new QVBoxLayout(this);
    suiMemo1 = new QPlainTextEdit(this);
    suiMemo1->setObjectName(QStringLiteral("suiMemo1"));
    suiMemo1->setFixedHeight(80);
    DBGrid1 = new DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    blank_ = std::make_unique<data::Query>(ctx_.dm.DataBase);
    DBGrid1->setQuery(blank_.get());
    layout->addWidget(suiMemo1);
    layout->addWidget(DBGrid1);
    auto* row = new QHBoxLayout;
    auto* suiButton1 = new QPushButton(QStringLiteral("执行"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    auto* suiButton2 = new QPushButton(QStringLiteral("退出"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    row->addStretch();
    for (QPushButton* b : {suiButton1, suiButton2}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    layout->addLayout(row);
    setFixedSize(640, 420);
    onSignal(suiButton1, &QPushButton::clicked, this, &Tsql_form::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &QDialog::reject);
}

Tsql_form::~Tsql_form()
{
    delete DBGrid1; // before the queries it shows
}

void Tsql_form::suiButton1Click()
{
    auto result = AdminStore(ctx_.dm).runStatement(suiMemo1->toPlainText());
    DBGrid1->setQuery(result ? result.get() : blank_.get());
    rows_ = std::move(result);
    msg::info(this, QStringLiteral("执行完毕！"));
}

} // namespace hb
