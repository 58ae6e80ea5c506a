#include "admin/sql_fr.h"

#include "ui_sql_fr.h"

#include "admin/sqlconsole.h"
#include "app/dmp.h"
#include "data/query.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>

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
    connect(ui->suiButton3, &QPushButton::clicked, this, &Tsql_form::suiButton3Click);
}

Tsql_form::~Tsql_form()
{
    delete ui->DBGrid1; // before the queries it shows
}

// While a statement runs, window events are let through every 50 ms so that
// "停止" can be pressed; everything else of the window waits.
void Tsql_form::setRunning(bool running)
{
    running_ = running;
    ui->suiButton1->setEnabled(!running);
    ui->suiButton2->setEnabled(!running);
    ui->suiButton3->setEnabled(running);
    ui->suiMemo1->setReadOnly(running);
    if (running)
        ui->suiButton3->setFocus();
}

void Tsql_form::suiButton1Click()
{
    // The old rows go first: the grid must not read the database while the
    // statement runs.
    ui->DBGrid1->setQuery(blank_.get());
    rows_.reset();
    ui->Label1->clear();
    stop_ = false;
    setRunning(true);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    const auto keepGoing = [this, &sinceEvents] {
        if (sinceEvents.elapsed() >= 50) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            sinceEvents.restart();
        }
        return !stop_;
    };
    ConsoleResult result;
    try {
        result = SqlConsole(ctx_.dm.DataBase).run(ui->suiMemo1->toPlainText(), keepGoing);
    } catch (...) {
        setRunning(false);
        throw;
    }
    setRunning(false);
    ui->DBGrid1->setQuery(result.rows ? result.rows.get() : blank_.get());
    rows_ = std::move(result.rows);
    ui->Label1->setText(result.note);
    msg::info(this, result.note.isEmpty() ? QStringLiteral("执行完毕！") : QStringLiteral("执行完毕！") + QLatin1Char('\n') + result.note);
}

void Tsql_form::suiButton3Click()
{
    stop_ = true;
}

void Tsql_form::reject()
{
    if (running_)
        return; // Esc or the close box while a statement runs: "停止" first
    ModalDialog::reject();
}

void Tsql_form::closeEvent(QCloseEvent* event)
{
    if (running_) {
        event->ignore();
        return;
    }
    ModalDialog::closeEvent(event);
}

} // namespace hb
