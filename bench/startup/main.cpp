// Start-up to the login on a large database: the data module reads
// config.ini and opens DB.mdb, the background check is started, the login
// window is built and shown (it lists the users). Measured with the file in
// the page cache (warm) and dropped from it first (cold), next to what the
// start read before the check moved to the background (PRAGMA quick_check),
// and the time the background check then takes.
//
//   bench_startup [work folder=/tmp/haulbook-startup] [--make vehicles]
//
// --make fills a new DB.mdb in the work folder first (three photos of about
// 30 KB on every vehicle: 20000 vehicles make about 1.7 GB). The folder is
// kept, so that later runs measure the same file.
#include "app/appstate.h"
#include "app/datacheck.h"
#include "app/dmp.h"
#include "data/database.h"
#include "demodata.h"
#include "platform/fileops.h"
#include "shell/login_fr.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <sqlite3.h>

using namespace hb;

namespace {

QTextStream out(stdout);

// Start-up as the program runs it, to the login on screen; ms.
double startToLogin(const QString& folder, bool waitForCheck, double* checkMs)
{
    QElapsedTimer t;
    t.start();
    AppState state;
    TDM dm(folder, state);
    const StartupReport report = dm.DataModuleCreate();
    DataCheck check(dm);
    check.startIfDue();
    AppContext ctx{dm, state};
    Tlogin_Form login(ctx);
    login.show();
    QCoreApplication::processEvents();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    for (const QString& e : report.errors)
        out << "  start-up said: " << e << "\n";
    if (waitForCheck && check.isRunning()) {
        QEventLoop loop;
        QObject::connect(&check, &DataCheck::checked, &loop, &QEventLoop::quit);
        loop.exec();
        *checkMs = double(t.nsecsElapsed()) / 1e6;
    }
    return ms;
}

double quickCheck(const QString& file)
{
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA quick_check(5)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int make = 0;
    const int at = int(args.indexOf(QStringLiteral("--make")));
    if (at >= 0 && at + 1 < args.size()) {
        make = args.at(at + 1).toInt();
        args.remove(at, 2);
    }
    const QString folder = args.value(0, QStringLiteral("/tmp/haulbook-startup"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("DB.mdb"));
    if (make > 0) {
        QFile::remove(file);
        data::Database db;
        db.open(file);
        demodata::Options o;
        o.vehicles = make;
        o.photoEvery = 1;
        demodata::fill(db, o);
        out << "made " << make << " vehicles with photos\n";
    }
    if (!QFileInfo::exists(file)) {
        out << "no " << file << ": run with --make 20000 first\n";
        return 1;
    }
    out << file << ": " << QString::number(double(QFileInfo(file).size()) / (1 << 20), 'f', 0) << " MB\n";
    // The day's check is forgotten, so that every start starts it.
    const auto forgetCheck = [&] {
        AppState s;
        TDM dm(folder, s);
        dm.settings().write(DataCheck::section(), DataCheck::key(), QString());
    };
    const std::string local = QFile::encodeName(file).toStdString();
    for (bool cold : {false, true}) {
        double best = 1e18, bestQuick = 1e18, check = 0;
        for (int run = 0; run < 3; ++run) {
            forgetCheck();
            if (cold)
                platform::dropFromCache(local);
            best = std::min(best, startToLogin(folder, run == 0, &check));
            if (cold)
                platform::dropFromCache(local);
            bestQuick = std::min(bestQuick, quickCheck(file));
        }
        out << (cold ? "cold" : "warm") << " cache: login shown after " << QString::number(best, 'f', 1)
            << " ms | quick_check alone " << QString::number(bestQuick, 'f', 1) << " ms | full check in the background done after "
            << QString::number(check, 'f', 0) << " ms\n";
        out.flush();
    }
    return 0;
}
