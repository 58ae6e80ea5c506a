#include "admin/sql_fr.h"

#include "ui_sql_fr.h"

#include "admin/adminstore.h"
#include "app/dmp.h"
#include "data/query.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

namespace hb {

Tsql_form::Tsql_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tsql_form>())
{
    ui->setupUi(this);
    setMemoTakesEnter(false);
    blank_ = std::make_unique<data::Query>(ctx_.dm.DataBase);
    ui->DBGrid1->setQuery(blank_.get());
    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tsql_form::suiButton1Click);
    connect(ui->suiButton2, &QPushButton::clicked, this, &QDialog::reject);
}

Tsql_form::~Tsql_form()
{
    delete ui->DBGrid1; // before the queries it shows
}

void Tsql_form::suiButton1Click()
{
    auto result = AdminStore(ctx_.dm).runStatement(ui->suiMemo1->toPlainText());
    ui->DBGrid1->setQuery(result ? result.get() : blank_.get());
    rows_ = std::move(result);
    msg::info(this, QStringLiteral("执行完毕！"));
}

} // namespace hb
