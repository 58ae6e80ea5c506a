/*
 * Builds the shared reminder window from one ReminderKind, which supplies the object name,
 * captions, title, grid columns, footer and whether export exists. A ReminderStore made for that
 * kind prepares and fills the list query. The window owns that query, ADOQuery1, binds it to the
 * grid, refills it through the store from the week and month buttons, and closes it in done().
 * Printing and export both read the query as last listed. The transfer asks the store to select
 * again by the remembered period. openReminder runs a fresh window modally.
 */
#include "reminders/cx_fr.h"

#include "ui_cx_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "reminders/reminderkinds.h"
#include "reports/reports.h"
#include "sms/sendlist.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <algorithm>

#include <QDate>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPushButton>

namespace hb {

namespace {

// Copies field, caption and format of each kind column; the other GridColumn members keep their
// defaults.
QList<GridColumn> gridColumns(const ReminderKind& kind)
{
    QList<GridColumn> columns;
    for (const ReminderColumn& c : kind.columns) {
        GridColumn g;
        g.field = c.field;
        g.caption = c.caption;
        g.format = c.format;
        columns << g;
    }
    return columns;
}

} // namespace

// Unfitted kinds open at 794 pixels; fitted ones take 96 per column, capped by the screen room but
// never below 794. With room 1000, 12 columns give min(1000, 1152) = 1000, while 6 columns give
// 576, raised to 794.
int Tcx_form::openingWidth(int columns, bool fitted, int screenRoom)
{
    constexpr int designed = 794;
    constexpr int perColumn = 96; // a date, a mobile number or a two-word heading
    if (!fitted)
        return designed;
    return std::max(designed, std::min(screenRoom, columns * perColumn));
}

Tcx_form::Tcx_form(const ReminderKind& kind, AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tcx_form>()), store_(ctx.dm.DataBase, kind)
{
    ui->setupUi(this);
    setObjectName(kind.windowClass);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(kind.caption);
    ui->Label1->setText(kind.title);
    QFont title = ModalDialog::formFont();
    title.setPixelSize(32);
    title.setBold(true);
    ui->Label1->setFont(title);
    ui->suiButton1->setText(kind.transferCaption);
    if (!kind.exports()) {
        // Without export the period buttons stand directly left of "打印".
        delete ui->suiButton6;
        ui->suiButton6 = nullptr;
    }

    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    // The store sets the query up for this kind before the grid is bound to it.
    store_.prepare(*ADOQuery1);
    DataGrid* grid = ui->cxGrid1;
    grid->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    grid->setQuery(ADOQuery1);
    grid->setColumns(gridColumns(kind));
    // The footer counts rows under the first column, so a kind must have at least one column for
    // first().
    grid->setFooter({{kind.columns.first().field, FooterCell::Count, {}}});
    grid->setFitToWidth(kind.fitColumns);
    // Without a primary screen no resize happens; otherwise the room is the available width less
    // 40 pixels.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(openingWidth(int(kind.columns.size()), kind.fitColumns, screen->availableGeometry().width() - 40), height());

    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tcx_form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tcx_form::suiButton2Click);
    onSignal(ui->suiButton3, &QPushButton::clicked, this, &Tcx_form::suiButton3Click);
    onSignal(ui->suiButton4, &QPushButton::clicked, this, &Tcx_form::suiButton4Click);
    onSignal(ui->suiButton5, &QPushButton::clicked, this, &Tcx_form::suiButton5Click);
    // For kinds without export suiButton6 was deleted and set to null, so it is connected only
    // when it exists.
    if (ui->suiButton6)
        onSignal(ui->suiButton6, &QPushButton::clicked, this, &Tcx_form::suiButton6Click);
}

Tcx_form::~Tcx_form() = default;

void Tcx_form::done(int result)
{
    ADOQuery1->close();
    ModalDialog::done(result);
}

void Tcx_form::listing(ReminderPeriodKind period)
{
    // The store receives today's date and the shared state, whose ReminderPeriod the transfer
    // reads later.
    store_.list(*ADOQuery1, period, QDate::currentDate(), ctx_.state);
}

void Tcx_form::suiButton1Click()
{
    // The transfer reads the period last chosen in any reminder window and
    // selects the records again; the grid plays no part.
    const QString period = ctx_.state.ReminderPeriod;
    // An unset or unrecognised period stops the transfer with a warning before any question is
    // asked.
    if (!periodOf(period)) {
        msg::warning(this, ReminderStore::noPeriodMessage());
        return;
    }
    // Declining here changes nothing; declining the later question keeps the transfer done but
    // opens no send window.
    if (!msg::ask(this, ReminderStore::transferQuestion(period)))
        return;
    store_.transfer(period, QDate::currentDate());
    if (msg::ask(this, ReminderStore::openSendQuestion()))
        openSendList(this, ctx_);
}

void Tcx_form::suiButton2Click()
{
    listing(ReminderPeriodKind::Week);
}

void Tcx_form::suiButton3Click()
{
    listing(ReminderPeriodKind::Month);
}

void Tcx_form::suiButton4Click()
{
    // Prints whatever ADOQuery1 holds from the last listing through the kind's template file, with
    // all of the table's fields.
    reports::PrintThroughTemplate(this, ctx_, store_.kind().templateFile, *ADOQuery1, {},
                                  reports::ListFields::AllOfTable);
}

void Tcx_form::suiButton5Click()
{
    close();
}

void Tcx_form::suiButton6Click()
{
    // Exports the rows of the last listing to Excel under the kind's sheet title.
    reports::ExportListToExcel(this, *ADOQuery1, store_.kind().sheetTitle, reports::ListFields::AllOfTable);
}

void openReminder(const ReminderKind& kind, QWidget* opener, AppContext& ctx)
{
    // The window lives on the stack, so each call builds a fresh one and destroys it when
    // execModal returns.
    Tcx_form window(kind, ctx, opener);
    execModal(&window);
}

} // namespace hb
