// haulbook-demodata <program folder> [vehicles] [photo every n-th vehicle]
// Fills DB.mdb of a program folder with demonstration records and moves the
// archive-number counter of config.ini past them. The folder is opened as the
// program opens it at start-up (a missing config.ini or DB.mdb is created);
// a database that already holds vehicles is left alone.
#include "app/appstate.h"
#include "app/dmp.h"
#include "programfolder.h"

#include <QGuiApplication>
#include <QTextStream>

using namespace hb;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        err << "用法: haulbook-demodata <程序目录> [车辆数] [每几辆车带照片]\n";
        return 2;
    }
    demodata::Options options;
    if (args.size() > 2)
        options.vehicles = args.at(2).toInt();
    if (args.size() > 3)
        options.photoEvery = args.at(3).toInt();

    AppState state;
    TDM dm(args.at(1), state);
    const StartupReport report = dm.DataModuleCreate();
    if (!report.errors.isEmpty() || !dm.DataBase.isOpen()) {
        err << report.errors.join(QLatin1Char('\n')) << "\n";
        return 1;
    }
    try {
        const demodata::Result r = demodata::fillProgramFolder(dm, options);
        QTextStream(stdout) << "车辆 " << r.vehicles << "，从业人员 " << r.practitioners << "，应收账 " << r.accounts
                            << "，收款 " << r.payments << "\n";
    } catch (const hb::Error& e) {
        err << e.text() << "\n";
        return 1;
    }
    return 0;
}
