// The finance window over 20,000 accounts with 60,000 payments: its open,
// each range choice and the four footers, against the same selects stepped
// through sqlite3 on an open connection, reading only the columns the grid
// shows (the footers against one "select sum(...)").
//
//   bench_finance [accounts=20000] [payments per account=3] [work folder=/tmp] [--server]
//
// --server: the same also on the database server that HB_TEST_PG_* names,
// against the same statements run through libpq (server.h). The server's
// tables are emptied and refilled: use a throw-away server.
#include "app/appstate.h"
#include "app/dmp.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/query.h"
#include "finance/cwgl_fr.h"
#include "finance/cwgllist.h"
#include "widgets/datagrid.h"
#include "widgets/querymodel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <memory>
#include "floor.h"
#include "server.h"
#include <sqlite3.h>

using namespace hb;
using bench::best;
using bench::Floor;

namespace {

QTextStream out(stdout);

// n accounts booked over the last two years with k payments each.
void fill(data::Database& db, int n, int k)
{
    data::Transaction transaction(db);
    db.exec(QStringLiteral(
                "with recursive n(i) as (select 1 union all select i+1 from n where i<%1) "
                "insert into DM_CWGL (序列号,车序列号,单号,车号,姓名,记账时间,业务项目,应收金额,已收金额,未收金额,收款期限,备注,经办人) "
                "select printf('K%011d',i),printf('S%06d',i%5000),'',printf('冀A%05d',i%5000),'车主'||(i%3000),"
                "date('now','-'||(i%730)||' days'),'挂靠费',(i%997)*10.0105,(i%7)*3.3,(i%997)*10.0105-(i%7)*3.3,"
                "date('now','+'||(i%60-30)||' days'),'','小王' from n")
                .arg(n));
    db.exec(QStringLiteral(
                "with recursive m(j) as (select 0 union all select j+1 from m where j<%1-1) "
                "insert into DM_CWMX (序列号,上级序列号,收款时间,本次收款金额,备注) "
                "select printf('M%011d',rowid*%1+j),序列号,记账时间,1.1,'' from DM_CWGL, m")
                .arg(k));
    transaction.commit();
}

// The window's open, each range choice and the footers on dm's database,
// against floor.
void measure(TDM& dm, AppState& state, const bench::FloorRun& floor)
{
    const QString columns = QStringLiteral("序列号,车序列号,记账时间,车号,姓名,业务项目,应收金额,已收金额,未收金额,收款期限,经办人,备注");
    const int runs = 9;
    int rows = 0;
    AppContext ctx{dm, state};

    // The window's open: the load of every account into its grid.
    data::Query all(dm.DataBase);
    all.setSql(QStringLiteral("select * from DM_cwgl order by 记账时间 desc"));
    std::unique_ptr<Tcwgl_form> window;
    const bench::Pair open = bench::compare(runs, [&] { return floor(all.sql(), columns, {}); }, [&] { window.reset(); }, [&] {
        window = std::make_unique<Tcwgl_form>(ctx);
        return window->findChild<DataGrid*>(QStringLiteral("cxGrid1"))->query()->recordCount();
    }, &rows);
    bench::print(out, QStringLiteral("finance window open"), rows, open.floorMs, open.oursMs);

    // Each range choice, as the window runs it.
    DataGrid* grid = window->findChild<DataGrid*>(QStringLiteral("cxGrid1"));
    const QDate today = QDate::currentDate();
    const QStringList choices = cwgllist::rangeChoices();
    for (int i = 0; i < choices.size(); ++i) {
        data::Query q(dm.DataBase);
        cwgllist::loadRange(q, cwgllist::Range(i), QString(), today);
        const cwgllist::Days d = cwgllist::days(cwgllist::Range(i), today);
        const QHash<QString, QString> params{{QStringLiteral("t"), QStringLiteral("%%")},
                                             {QStringLiteral("rq1"), d.first.toString(Qt::ISODate)},
                                             {QStringLiteral("rq2"), d.last.toString(Qt::ISODate)}};
        const bench::Pair range = bench::compare(runs, [&] { return floor(q.sql(), columns, params); }, [] {}, [&] {
            window->suiComboBox1Change(i);
            return grid->query()->recordCount();
        }, &rows);
        bench::print(out, choices.at(i), rows, range.floorMs, range.oursMs);
    }

    // The four footers over every account.
    window->suiComboBox1Change(8);
    const double floorSums = best(runs, [&] {
        return floor(QStringLiteral("select count(*),sum(应收金额),sum(已收金额),sum(未收金额) from DM_CWGL"), QString(), {});
    }, &rows);
    // The grid keeps its footer texts until the rows change: a changed cell
    // makes it add every row again, as after an edit.
    QueryModel* model = grid->model();
    const double ourSums = best(runs, [&] {
        emit model->dataChanged(model->index(0, 0), model->index(0, 0));
        int n = 0;
        for (const char* f : {"记账时间", "应收金额", "已收金额", "未收金额"})
            n += grid->footerText(QString::fromUtf8(f)).size();
        return n;
    }, &rows);
    bench::print(out, QStringLiteral("footers"), grid->query()->recordCount(), floorSums, ourSums);
    out << grid->footerText(QStringLiteral("应收金额")) << " " << grid->footerText(QStringLiteral("已收金额")) << " "
        << grid->footerText(QStringLiteral("未收金额")) << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Arguments args(argc, argv);
    const int accounts = args.number(1, 20000);
    const int perAccount = args.number(2, 3);
    QTemporaryDir work(args.workFolder(3));
    if (args.serverMissing(out))
        return 2;

    AppState state;
    TDM dm(work.path(), state);
    dm.DataModuleCreate();
    fill(dm.DataBase, accounts, perAccount);
    out << QStringLiteral("%1 accounts, %2 payments: database %3 MB\n")
               .arg(accounts)
               .arg(accounts * perAccount)
               .arg(QFileInfo(dm.DataBase.fileName()).size() / 1048576.0, 0, 'f', 1);
    {
        Floor floor(dm.DataBase.fileName());
        measure(dm, state, bench::floorRun(floor));
    }
    if (args.onServer()) {
        bench::moveToServer(out, dm.DataBase, args.server());
        bench::ServerFloor floor(args.server());
        measure(dm, state, bench::floorRun(floor));
    }
    return 0;
}
