// haulbook-demodata <program folder> [vehicles] [photo every n-th vehicle]
// Fills DB.mdb of a program folder with demonstration records and moves the
// archive-number counter of config.ini past them. A database that already
// holds vehicles is left alone.
#include "app/inifile.h"
#include "data/database.h"
#include "demodata.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>
#include <sqlite3.h>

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
    const QDir dir(args.at(1));
    demodata::Options options;
    if (args.size() > 2)
        options.vehicles = args.at(2).toInt();
    if (args.size() > 3)
        options.photoEvery = args.at(3).toInt();
    try {
        IniFile settings(dir.filePath(QStringLiteral("config.ini")));
        bool ok = false;
        const int bh = settings.read(QStringLiteral("UserInfo"), QStringLiteral("bh")).toInt(&ok);
        options.firstArchiveNumber = ok ? bh : 10000;

        data::Database db;
        db.open(dir.filePath(QStringLiteral("DB.mdb")));
        sqlite3_stmt* st = nullptr;
        int existing = 0;
        if (sqlite3_prepare_v2(db.handle(), "SELECT count(*) FROM carinfo", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            existing = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        if (existing > 0) {
            err << "数据库中已有 " << existing << " 条车辆档案，未添加演示数据。\n";
            return 1;
        }
        const demodata::Result r = demodata::fill(db, options);
        settings.write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QString::number(r.nextArchiveNumber));
        if (settings.read(QStringLiteral("UserInfo"), QStringLiteral("gs")).isEmpty())
            settings.write(QStringLiteral("UserInfo"), QStringLiteral("gs"), QStringLiteral("演示物流有限公司"));
        QTextStream(stdout) << "车辆 " << r.vehicles << "，从业人员 " << r.practitioners << "，应收账 " << r.accounts
                            << "，收款 " << r.payments << "\n";
    } catch (const hb::Error& e) {
        err << e.text() << "\n";
        return 1;
    }
    return 0;
}
