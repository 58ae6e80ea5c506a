/*
 * Fills a grid with the operation log. The constructor binds a query to the grid, sets five
 * columns and a count footer, then loads the recent statement. The all-entries button reloads the
 * same query with the unrestricted statement. Esc and the close button both end the dialog.
 */
#include "shell/log_fr.h"

#include "ui_log_fr.h"

#include "app/dmp.h"
#include "data/display.h"
#include "data/query.h"
#include "shell/loglist.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"

#include <QKeyEvent>
#include <QPushButton>

namespace hb {

Tlog_form::Tlog_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tlog_form>())
{
    ui->setupUi(this);
    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    DataGrid* grid = ui->cxGrid1;
    grid->setQuery(ADOQuery1);
    grid->setColumns({{QStringLiteral("日期"), {}, data::display::DateFormat, false, 100},
                      {QStringLiteral("IP"), {}, {}, false, 120},
                      {QStringLiteral("部门"), {}, {}, false, 100},
                      {QStringLiteral("操作员"), {}, {}, false, 100},
                      {QStringLiteral("事件"), {}, {}, false, 400}});
    grid->setFooter({{QStringLiteral("日期"), FooterCell::Count, {}}});

    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tlog_form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tlog_form::suiButton2Click);
    // The first load comes only after the grid has its query and columns, so the rows arrive in
    // the configured layout.
    guard(this, [this] { FormCreate(); });
}

Tlog_form::~Tlog_form() = default;

void Tlog_form::FormCreate()
{
    loglist::load(*ADOQuery1, loglist::Statement::Recent);
}

void Tlog_form::suiButton1Click()
{
    loglist::load(*ADOQuery1, loglist::Statement::All);
}

void Tlog_form::suiButton2Click()
{
    close();
}

bool Tlog_form::FormKeyPress(QKeyEvent* event)
{
    // Here Esc closes the dialog, unlike the lock and login dialogs. Other keys return false and
    // are not passed on to ModalDialog's own handling.
    if (event->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

} // namespace hb
