// haulbook-demodata <program folder> [vehicles] [photo every n-th vehicle]
// Fills DB.mdb of a program folder with demonstration records and moves the
// archive-number counter of config.ini past them. The folder is opened as the
// program opens it at start-up (a missing config.ini or DB.mdb is created);
// a database that already holds vehicles is left alone.
#include "app/appstate.h"
#include "app/dmp.h"
#include "data/statement.h"
#include "demodata.h"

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
        data::Statement count(dm.DataBase, QStringLiteral("SELECT count(*) FROM carinfo"));
        const qint64 existing = count.step() ? count.int64(0) : 0;
        if (existing > 0) {
            err << "数据库中已有 " << existing << " 条车辆档案，未添加演示数据。\n";
            return 1;
        }
        bool ok = false;
        const int bh = state.archiveNumber.toInt(&ok);
        options.firstArchiveNumber = ok ? bh : 10000;

        const demodata::Result r = demodata::fill(dm.DataBase, options);
        IniFile& settings = dm.settings();
        settings.write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QString::number(r.nextArchiveNumber));
        if (state.companyName.isEmpty())
            settings.write(QStringLiteral("UserInfo"), QStringLiteral("gs"), QStringLiteral("演示物流有限公司"));
        QTextStream(stdout) << "车辆 " << r.vehicles << "，从业人员 " << r.practitioners << "，应收账 " << r.accounts
                            << "，收款 " << r.payments << "\n";
    } catch (const hb::Error& e) {
        err << e.text() << "\n";
        return 1;
    }
    return 0;
}
