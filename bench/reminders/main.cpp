// The nine reminder listings and transfers over 20,000 vehicles and 20,000
// practitioners, each listing against the same select stepped through sqlite3
// on an open connection reading only the columns the grid shows; once on a
// database whose vehicles carry three 30 KB photos each and once on the same
// records without photos. "query" is the store's listing alone, "list" the
// period button of the window (listing and grid reset).
//
//   bench_reminders [vehicles=20000] [practitioners=20000] [work folder=/tmp] [--server]
//
// --server: the same also on the database server that HB_TEST_PG_* names,
// each listing against the same statement run through libpq (server.h). The
// server's tables are emptied and refilled: use a throw-away server.
#include "app/appstate.h"
#include "app/dmp.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/query.h"
#include "demodata.h"
#include "reminders/cx_fr.h"
#include "reminders/reminderkinds.h"
#include "reminders/reminderstore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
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

namespace {

QTextStream out(stdout);

// A program folder with its data module, filled with the demo vehicles
// (photos on every vehicle or none) and exactly n practitioners.
struct Folder {
    QTemporaryDir dir;
    AppState state;
    std::unique_ptr<TDM> dm;

    Folder(const QString& workFolder, int vehicles, int practitioners, bool photos)
        : dir(workFolder)
    {
        dm = std::make_unique<TDM>(dir.path(), state);
        dm->DataModuleCreate();
        QElapsedTimer t;
        t.start();
        demodata::Options o;
        o.vehicles = vehicles;
        o.photoEvery = photos ? 1 : 0;
        o.photoBytes = 30 * 1024;
        o.accounts = false;
        demodata::fill(dm->DataBase, o);
        // Practitioners with both tested dates spread over about two years
        // around today.
        const QString sql = QStringLiteral(
            "DELETE FROM DM_CYRY;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO DM_CYRY (序列号,档案号,姓名,所驾车号,电话,从业资格证号,从业资格有效期,诚信考核日期) "
            "SELECT printf('P%011d', i), printf('C%06d', i), '司机' || i, '冀A' || (i % 20000), printf('139%08d', i), "
            "printf('Z%08d', i), date('now', 'localtime', printf('%+d days', (i * 37) % 800 - 400)), "
            "date('now', 'localtime', printf('%+d days', (i * 53) % 800 - 400)) FROM n;").arg(practitioners);
        sqlite3_exec(dm->DataBase.handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        out << QStringLiteral("%1 vehicles %2, %3 practitioners: database %4 MB written in %5 s\n")
                   .arg(vehicles)
                   .arg(photos ? QStringLiteral("with three photos each") : QStringLiteral("without photos"))
                   .arg(practitioners)
                   .arg(QFileInfo(dm->DataBase.fileName()).size() / 1048576.0, 0, 'f', 0)
                   .arg(t.elapsed() / 1000.0, 0, 'f', 1);
        out.flush();
    }
    AppContext ctx() { return AppContext{*dm, state}; }
};

// The floor: the listing statement run by floor (stepped on an open read-only
// sqlite3 connection, or through libpq), every value of the grid's columns
// read.
int floorListing(const bench::FloorRun& floor, const ReminderKind& kind, const DueRange& range)
{
    QStringList shown;
    // The date of the last notice is the listing's subquery.
    for (const ReminderColumn& c : kind.columns)
        shown << (c.field == QStringLiteral("已通知") ? kind.notifiedSql() : c.field);
    QHash<QString, QString> params;
    for (const TestedDate& d : kind.tested) {
        params.insert(d.low, range.low.toString(QStringLiteral("yyyy-MM-dd")));
        params.insert(d.high, range.high.toString(QStringLiteral("yyyy-MM-dd")));
    }
    return floor(kind.selectSql(), shown.join(QLatin1Char(',')), params);
}

struct Timing {
    int rows = 0;
    double floor = 0;
    double listing = 0;
    double query = 0; // the store's listing on a query without a window
    double transfer = 0;
};

// Each kind listed for a week and a month by pressing the window's button,
// and transferred for that period.
QList<Timing> measure(Folder& folder, int runs, const bench::FloorRun& floor)
{
    AppContext ctx = folder.ctx();
    QList<Timing> timings;
    for (const ReminderKind& kind : reminderKinds()) {
        Tcx_form window(kind, ctx);
        ReminderStore store(folder.dm->DataBase, kind);
        for (const ReminderPeriodKind period : {ReminderPeriodKind::Week, ReminderPeriodKind::Month}) {
            Timing t;
            const DueRange range = dueRange(period, QDate::currentDate());
            auto* button = window.findChild<QPushButton*>(period == ReminderPeriodKind::Week ? QStringLiteral("suiButton2") : QStringLiteral("suiButton3"));
            const bench::Pair listing = bench::compare(runs, [&] { return floorListing(floor, kind, range); }, [] {}, [&] {
                button->click();
                return window.list()->recordCount();
            }, &t.rows);
            t.floor = listing.floorMs;
            t.listing = listing.oursMs;
            int rows = 0;
            data::Query bare(folder.dm->DataBase);
            t.query = best(runs, [&] {
                store.list(bare, period, QDate::currentDate(), folder.state);
                return bare.recordCount();
            }, &rows);
            if (rows != t.rows)
                out << "row counts differ: " << rows << " listed, " << t.rows << " stepped\n";
            t.transfer = best(runs, [&] { return store.transfer(periodText(period), QDate::currentDate()); }, &rows);
            timings << t;
        }
    }
    return timings;
}

// The table of listings with photos against the floor and against the same
// listings without photos, and the worst figures.
void report(const QList<Timing>& plain, const QList<Timing>& photos)
{
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
               .arg(QStringLiteral("reminder"), -22)
               .arg(QStringLiteral("rows"), 6)
               .arg(QStringLiteral("floor ms"), 9)
               .arg(QStringLiteral("query ms"), 9)
               .arg(QStringLiteral("list ms"), 9)
               .arg(QStringLiteral("ratio"), 6)
               .arg(QStringLiteral("no photos"), 10)
               .arg(QStringLiteral("photos/no"), 10)
               .arg(QStringLiteral("floor p/no"), 11)
               .arg(QStringLiteral("transfer ms"), 12);
    double worstRatio = 0, worstMs = 0, worstPhotoRatio = 0;
    int i = 0;
    for (const ReminderKind& kind : reminderKinds()) {
        for (const ReminderPeriodKind period : {ReminderPeriodKind::Week, ReminderPeriodKind::Month}) {
            const Timing& t = photos[i];
            const Timing& p = plain[i];
            ++i;
            const double ratio = t.listing / t.floor;
            const double photoRatio = t.listing / p.listing;
            worstRatio = std::max(worstRatio, ratio);
            worstMs = std::max(worstMs, t.listing);
            worstPhotoRatio = std::max(worstPhotoRatio, photoRatio);
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10\n")
                       .arg(kind.windowClass + QLatin1Char(' ') + periodText(period), -22)
                       .arg(t.rows, 6)
                       .arg(t.floor, 9, 'f', 2)
                       .arg(t.query, 9, 'f', 2)
                       .arg(t.listing, 9, 'f', 2)
                       .arg(ratio, 6, 'f', 2)
                       .arg(p.listing, 10, 'f', 2)
                       .arg(photoRatio, 10, 'f', 2)
                       .arg(t.floor / p.floor, 11, 'f', 2)
                       .arg(t.transfer, 12, 'f', 2);
        }
    }
    out << QStringLiteral("worst: listing %1 ms (target < 50), ratio to floor %2 (target <= 1.5), with photos / without %3 (target <= 1.2)\n")
               .arg(worstMs, 0, 'f', 2)
               .arg(worstRatio, 0, 'f', 2)
               .arg(worstPhotoRatio, 0, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Arguments args(argc, argv);
    const int vehicles = args.number(1, 20000);
    const int practitioners = args.number(2, 20000);
    const QString base = args.workFolder(3);
    const int runs = 9;
    if (args.serverMissing(out))
        return 2;

    // Without photos and with, in the file and then on the server.
    QList<Timing> timings[2];
    QList<Timing> serverTimings[2];
    for (const bool photos : {false, true}) {
        Folder folder(base, vehicles, practitioners, photos);
        {
            bench::Floor floor(folder.dm->DataBase.fileName());
            timings[photos] = measure(folder, runs, bench::floorRun(floor));
        }
        if (args.onServer()) {
            bench::moveToServer(out, folder.dm->DataBase, args.server());
            bench::ServerFloor floor(args.server());
            serverTimings[photos] = measure(folder, runs, bench::floorRun(floor));
        }
    }
    report(timings[0], timings[1]);
    if (args.onServer()) {
        out << QStringLiteral("on the server %1:\n").arg(args.server().label());
        report(serverTimings[0], serverTimings[1]);
    }
    return 0;
}
