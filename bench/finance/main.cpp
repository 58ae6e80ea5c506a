// The finance window over 20,000 accounts with 60,000 payments: its open,
// each range choice and the four footers, against the same selects stepped
// through sqlite3 on an open connection, reading only the columns the grid
// shows (the footers against one "select sum(...)").
//
//   bench_finance [accounts=20000] [payments per account=3] [work folder=/tmp]
#include "app/appstate.h"
#include "app/dmp.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/query.h"
#include "finance/cwgl_fr.h"
#include "finance/cwgllist.h"
#include "widgets/datagrid.h"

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
#include <sqlite3.h>

using namespace hb;

namespace {

QTextStream out(stdout);

double best(int runs, const std::function<int()>& work, int* rows)
{
    double ms = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        *rows = work();
        ms = std::min(ms, t.nsecsElapsed() / 1e6);
    }
    return ms;
}

// The floor: the statement prepared, its named parameters bound, stepped on
// an open sqlite3 connection, every value read.
class Floor {
public:
    explicit Floor(const QString& file) { sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr); }
    ~Floor() { sqlite3_close(db_); }

    int run(QString sql, const QString& columns, const QHash<QString, QString>& params)
    {
        sql = dialect::translate(sql);
        if (!columns.isEmpty())
            sql.replace(QStringLiteral("select *"), QStringLiteral("select ") + columns);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            out << "floor: " << sqlite3_errmsg(db_) << "\n";
            return -1;
        }
        QList<QByteArray> keep;
        for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
            const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(st, i)).mid(1).toLower();
            keep << params.value(name).toUtf8();
            sqlite3_bind_text(st, i, keep.last().constData(), int(keep.last().size()), SQLITE_STATIC);
        }
        int rows = 0;
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: sink_ += sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: sink_ += qint64(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT: sink_ += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0); break;
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
    qint64 sink_ = 0;
};

void print(const QString& what, int rows, double floorMs, double oursMs)
{
    out << QStringLiteral("%1 rows %2 | floor %3 ms | ours %4 ms | ratio %5\n")
               .arg(what, -28)
               .arg(rows, 6)
               .arg(floorMs, 7, 'f', 2)
               .arg(oursMs, 7, 'f', 2)
               .arg(oursMs / floorMs, 5, 'f', 2);
    out.flush();
}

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int accounts = argc > 1 ? atoi(argv[1]) : 20000;
    const int perAccount = argc > 2 ? atoi(argv[2]) : 3;
    QTemporaryDir work(QDir(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::tempPath()).filePath(QStringLiteral("hbbench-XXXXXX")));

    AppState state;
    TDM dm(work.path(), state);
    dm.DataModuleCreate();
    fill(dm.DataBase, accounts, perAccount);
    out << QStringLiteral("%1 accounts, %2 payments: database %3 MB\n")
               .arg(accounts)
               .arg(accounts * perAccount)
               .arg(QFileInfo(dm.DataBase.fileName()).size() / 1048576.0, 0, 'f', 1);
    Floor floor(dm.DataBase.fileName());
    const QString columns = QStringLiteral("序列号,车序列号,记账时间,车号,姓名,业务项目,应收金额,已收金额,未收金额,收款期限,经办人,备注");
    const int runs = 5;
    int rows = 0;
    AppContext ctx{dm, state};

    // The window's open: the load of every account into its grid.
    data::Query all(dm.DataBase);
    all.setSql(QStringLiteral("select * from DM_cwgl order by 记账时间 desc"));
    const double floorOpen = best(runs, [&] { return floor.run(all.sql(), columns, {}); }, &rows);
    std::unique_ptr<Tcwgl_form> window;
    const double ourOpen = best(runs, [&] {
        window = std::make_unique<Tcwgl_form>(ctx);
        return window->findChild<DataGrid*>(QStringLiteral("cxGrid1"))->query()->recordCount();
    }, &rows);
    print(QStringLiteral("finance window open"), rows, floorOpen, ourOpen);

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
        const double f = best(runs, [&] { return floor.run(q.sql(), columns, params); }, &rows);
        const double ours = best(runs, [&] {
            window->suiComboBox1Change(i);
            return grid->query()->recordCount();
        }, &rows);
        print(choices.at(i), rows, f, ours);
    }

    // The four footers over every account.
    window->suiComboBox1Change(8);
    const double floorSums = best(runs, [&] {
        return floor.run(QStringLiteral("select count(*),sum(应收金额),sum(已收金额),sum(未收金额) from DM_CWGL"), QString(), {});
    }, &rows);
    const double ourSums = best(runs, [&] {
        int n = 0;
        for (const char* f : {"记账时间", "应收金额", "已收金额", "未收金额"})
            n += grid->footerText(QString::fromUtf8(f)).size();
        return n;
    }, &rows);
    print(QStringLiteral("footers"), grid->query()->recordCount(), floorSums, ourSums);
    out << grid->footerText(QStringLiteral("应收金额")) << " " << grid->footerText(QStringLiteral("已收金额")) << " "
        << grid->footerText(QStringLiteral("未收金额")) << "\n";
    return 0;
}
