// Opening and searching the vehicle list over 20,000 vehicles, once without
// photos and once with three photos of about 30 KB per vehicle, against the
// same selects run through the sqlite3 library directly.
//
//   bench_vehicle_list [vehicles=20000] [work folder=/tmp] [--server]
//
// --server: the same lists also on the database server that HB_TEST_PG_SERVER,
// _DATABASE, _USER and _PASS name (the environment scripts/pg-test-server
// writes), against the same statements run through libpq. The server's
// tables are emptied and refilled: use a throw-away server.
#include "data/database.h"
#include "data/dialect.h"
#include "data/query.h"
#include "demodata.h"
#include "server.h"
#include "vehicles/carlist.h"
#include "widgets/datagrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>
#include <malloc.h>
#include <sqlite3.h>

using namespace hb;

namespace {

QTextStream out(stdout);

// Peak resident memory since the last reset, in MB.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A memory figure of /proc/self/status ("VmHWM:" peak, "VmRSS:" current), in MB.
double statusMB(const QByteArray& key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double peakMB()
{
    return statusMB("VmHWM:");
}

double currentMB()
{
    return statusMB("VmRSS:");
}

struct Measure {
    double ms = 0;     // best of the runs
    double peakMB = 0; // peak memory of a run over the memory before it
    double heldMB = 0; // memory still held after the run (the open list)
    int rows = 0;
};

// Runs work several times; before each run, reset() gives back what the
// previous run held.
Measure measure(int runs, const std::function<void()>& reset, const std::function<int()>& work)
{
    Measure m;
    m.ms = 1e18;
    for (int i = 0; i < runs; ++i) {
        reset();
        malloc_trim(0);
        const double before = currentMB();
        resetPeak();
        QElapsedTimer t;
        t.start();
        m.rows = work();
        m.ms = std::min(m.ms, t.nsecsElapsed() / 1e6);
        m.peakMB = std::max(m.peakMB, peakMB() - before);
        m.heldMB = std::max(m.heldMB, currentMB() - before);
    }
    return m;
}

// The columns the list reads when it opens: every column of the vehicle table
// but the pictures, which the list reads only when one is shown.
QString listedColumns(sqlite3* db)
{
    QStringList names;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select name, type from pragma_table_info('carinfo')", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        if (type.compare(QStringLiteral("BLOB"), Qt::CaseInsensitive) != 0)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return names.join(QLatin1Char(','));
}

// The floor: the statement stepped through sqlite3 with every value the list
// reads; "select *" names the columns but the pictures.
int floorSelect(const QString& file, QString sql, const QString& search)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sql.replace(QStringLiteral("select * from carinfo"), QStringLiteral("select %1 from carinfo").arg(listedColumns(db)));
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK) {
        out << "floor: " << sqlite3_errmsg(db) << "\n";
        sqlite3_close(db);
        return -1;
    }
    const QByteArray pattern = (QStringLiteral("%") + search + QStringLiteral("%")).toUtf8();
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i)
        sqlite3_bind_text(st, i, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
    int rows = 0;
    const int n = sqlite3_column_count(st);
    qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sink += sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: sink += qint64(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT: sink += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0); break;
            case SQLITE_BLOB: sink += sqlite3_column_bytes(st, c) + (sqlite3_column_blob(st, c) ? 1 : 0); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sink == -1 ? -1 : rows;
}

// Our layers: the list query loaded as the window loads it, shown by a grid.
int openList(data::Query& query, carlist::Statement statement, const QString& search)
{
    carlist::load(query, statement, search);
    return query.recordCount();
}

QString sqliteText(carlist::Statement statement)
{
    return dialect::translate(carlist::lines(statement).join(QLatin1Char('\n')));
}

struct Figures {
    Measure floorOpen, ourOpen, floorSearch, ourSearch, floorSort, ourSort;
};

// The floor's select of the list's statement with the search word.
using FloorSelect = std::function<int(const QString& sql, const QString& search)>;

Figures run(data::Database& db, const FloorSelect& floorSelect)
{
    Figures f;
    data::Query query(db);
    DataGrid grid;
    grid.setQuery(&query);
    // The grid shows every column but the photos, as the window's does.
    carlist::load(query, carlist::Statement::Basic);
    QList<GridColumn> columns;
    for (const QString& name : query.columnNames())
        if (!name.startsWith(QStringLiteral("照片")))
            columns << GridColumn{name, {}, {}, name == QStringLiteral("选择"), 80};
    grid.setColumns(columns);
    grid.setCheckEditable(true);
    grid.setFooter({{QStringLiteral("选择"), FooterCell::Count, {}}});
    query.close();

    const QString word = QStringLiteral("王");
    const int runs = 5;
    const auto nothing = [] {};
    const auto closeList = [&] { query.close(); };
    f.floorOpen = measure(runs, nothing, [&] { return floorSelect(sqliteText(carlist::Statement::Basic), QString()); });
    f.ourOpen = measure(runs, closeList, [&] { return openList(query, carlist::Statement::Basic, QString()); });
    f.floorSearch = measure(runs, nothing, [&] { return floorSelect(sqliteText(carlist::Statement::Search), word); });
    f.ourSearch = measure(runs, closeList, [&] { return openList(query, carlist::Statement::Search, word); });
    // A click on the 姓名 heading sorts the open list in pinyin order; the
    // floor is SQLite ordering by the name's bytes.
    int nameColumn = 0;
    while (nameColumn < columns.size() && columns[nameColumn].field != QStringLiteral("姓名"))
        ++nameColumn;
    carlist::load(query, carlist::Statement::Basic);
    f.floorSort = measure(runs, nothing, [&] {
        return floorSelect(QStringLiteral("select * from carinfo order by 姓名"), QString());
    });
    f.ourSort = measure(runs, nothing, [&] {
        emit grid.view()->horizontalHeader()->sectionClicked(nameColumn);
        return query.recordCount();
    });
    query.close();
    return f;
}

void print(const char* what, const Measure& floor, const Measure& ours)
{
    out << QStringLiteral("%1 rows %2 | floor %3 ms, peak %4 MB | ours %5 ms, peak %6 MB, held %7 MB | time ratio %8\n")
               .arg(QString::fromUtf8(what), -16)
               .arg(ours.rows, 6)
               .arg(floor.ms, 7, 'f', 1)
               .arg(floor.peakMB, 5, 'f', 1)
               .arg(ours.ms, 7, 'f', 1)
               .arg(ours.peakMB, 5, 'f', 1)
               .arg(ours.heldMB, 5, 'f', 1)
               .arg(ours.ms / floor.ms, 4, 'f', 2);
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Arguments args(argc, argv);
    const int vehicles = args.number(1, 20000);
    QTemporaryDir work(args.workFolder(2));

    if (args.serverMissing(out))
        return 2;
    const data::ServerInfo server = args.server();
    const bool onServer = server.isSet();
    Figures figures[2];
    Figures serverFigures[2];
    for (int withPhotos = 0; withPhotos < 2; ++withPhotos) {
        const QString file = work.filePath(withPhotos ? QStringLiteral("photos.mdb") : QStringLiteral("plain.mdb"));
        {
            data::Database db;
            db.open(file);
            demodata::Options o;
            o.vehicles = vehicles;
            o.photoEvery = withPhotos ? 1 : 0;
            QElapsedTimer t;
            t.start();
            demodata::fill(db, o);
            out << QStringLiteral("%1 vehicles %2: database %3 MB written in %4 s\n")
                       .arg(vehicles)
                       .arg(withPhotos ? QStringLiteral("with three photos each") : QStringLiteral("without photos"))
                       .arg(QFileInfo(file).size() / 1048576.0, 0, 'f', 0)
                       .arg(t.elapsed() / 1000.0, 0, 'f', 1);
            out.flush();
        }
        const auto printAll = [withPhotos](const Figures& f) {
            print(withPhotos ? "open (photos)" : "open", f.floorOpen, f.ourOpen);
            print(withPhotos ? "search (photos)" : "search", f.floorSearch, f.ourSearch);
            print(withPhotos ? "sort (photos)" : "sort by name", f.floorSort, f.ourSort);
        };
        {
            data::Database db;
            db.open(file);
            figures[withPhotos] = run(db, [&file](const QString& sql, const QString& search) { return floorSelect(file, sql, search); });
            printAll(figures[withPhotos]);
        }
        if (onServer) {
            data::Database db;
            db.openServer(server);
            {
                data::Database from;
                from.open(file);
                bench::copyToServer(out, from, db, server);
            }
            const QString shown = bench::shownColumns(db, QStringLiteral("carinfo"));
            bench::ServerFloor floor(server);
            serverFigures[withPhotos] = run(db, [&](const QString& sql, const QString& search) {
                return floor.run(sql, shown, {{QStringLiteral("t"), QStringLiteral("%") + search + QStringLiteral("%")}});
            });
            printAll(serverFigures[withPhotos]);
        }
    }
    if (onServer)
        out << QStringLiteral("on the server, with photos / without: open time %1, held memory %2\n")
                   .arg(serverFigures[1].ourOpen.ms / serverFigures[0].ourOpen.ms, 0, 'f', 2)
                   .arg(serverFigures[1].ourOpen.heldMB / std::max(0.1, serverFigures[0].ourOpen.heldMB), 0, 'f', 2);
    out << QStringLiteral("with photos / without: open time %1, open peak memory %2, held memory %3, search time %4\n")
               .arg(figures[1].ourOpen.ms / figures[0].ourOpen.ms, 0, 'f', 2)
               .arg(figures[1].ourOpen.peakMB / std::max(0.1, figures[0].ourOpen.peakMB), 0, 'f', 2)
               .arg(figures[1].ourOpen.heldMB / std::max(0.1, figures[0].ourOpen.heldMB), 0, 'f', 2)
               .arg(figures[1].ourSearch.ms / figures[0].ourSearch.ms, 0, 'f', 2);
    return 0;
}
