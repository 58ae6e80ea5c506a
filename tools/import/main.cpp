// haulbook-import <Access file> <database file or program folder>
// haulbook-import <Access file or DB.mdb> <program folder on a database server>
// Imports an Access (Jet 4) database of the program's layout into a new
// database of the current schema. Given a program folder, the new database
// becomes its DB.mdb, the current one copied into 备份/ first. When the
// folder's settings name a database server, the Access file or an embedded
// DB.mdb is copied into the server's (empty) database instead, in one
// transaction. Prints the progress per table and a report; exit code 0 only
// when the new data are in place.
#include "app/inifile.h"
#include "data/backups.h"
#include "data/database.h"
#include "data/statement.h"
#include "data/tablecopy.h"
#include "legacy/importer.h"
#include "legacy/runner.h"
#include "platform/fileops.h"
#include "util/error.h"
#include "util/pub.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

void say(const QString& line)
{
    const QByteArray b = line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

// A copy of the current database in the folder's 备份/, made before it is replaced.
void backUp(const QString& target)
{
    const QDir folder = QFileInfo(target).dir();
    const QString backups = folder.filePath(QStringLiteral("备份"));
    if (!QDir().mkpath(backups))
        throw hb::Error(QStringLiteral("无法建立备份文件夹 %1").arg(backups));
    const QString copy = QDir(backups).filePath(QStringLiteral("DB-导入前-%1.mdb")
                                                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const hb::platform::Status st = hb::platform::copyFileReplacing(QFile::encodeName(target).toStdString(),
                                                                    QFile::encodeName(copy).toStdString());
    if (!st)
        throw hb::Error(QStringLiteral("备份当前数据库失败：%1").arg(QString::fromLocal8Bit(st.message.c_str())));
    say(QStringLiteral("当前数据库已备份为 %1").arg(copy));
}

// The database server the program folder's settings name; none when they
// name none (or the folder has no settings).
hb::data::ServerInfo folderServer(const QString& folder)
{
    const QString ini = QDir(folder).filePath(QStringLiteral("config.ini"));
    if (!QFileInfo(folder).isDir() || !QFileInfo::exists(ini))
        return {};
    const hb::IniFile settings(ini);
    QStringList v;
    for (const char* key : {"server", "database", "user", "pass"})
        v << hb::pub::UnscrambleText(settings.read(QStringLiteral("ServerInfo"), QString::fromLatin1(key)),
                                     QString::fromLatin1(hb::pub::CipherKey));
    return hb::data::ServerInfo{v[0], v[1], v[2], v[3]};
}

// Copies an embedded database (or an Access file, imported first into a
// temporary one in the folder) into the server's database, which must hold
// no vehicles, practitioners or accounts yet.
int importIntoServer(const QString& source, const QString& folder, const hb::data::ServerInfo& info,
                     const std::function<void(const QString&, qint64)>& progress)
{
    const QElapsedTimer started = [] { QElapsedTimer t; t.start(); return t; }();
    hb::data::Database server;
    server.openServer(info);
    {
        hb::data::Statement st(server, QStringLiteral("SELECT (SELECT count(*) FROM carinfo) + (SELECT count(*) FROM DM_CYRY) + "
                                                      "(SELECT count(*) FROM DM_CWGL)"));
        if (st.step() && st.int64(0) > 0)
            throw hb::Error(QStringLiteral("数据库服务器 %1 上的数据库已有数据（车辆、从业人员或账目），只能导入到空的数据库。")
                                .arg(info.label()));
    }
    QString embedded = source;
    QString temporary;
    struct Remove {
        QString* path;
        ~Remove()
        {
            if (!path->isEmpty())
                hb::data::backups::removeWithCompanions(*path);
        }
    } const removeTemporary{&temporary};
    if (hb::legacy::isAccessFile(source)) {
        temporary = QDir(folder).filePath(QStringLiteral("DB.mdb.tmp-import"));
        QFile::remove(temporary);
        const hb::legacy::ImportReport report = hb::legacy::importAccess(source, temporary, progress);
        for (const QString& l : report.lines())
            say(l);
        embedded = temporary;
    }
    hb::data::Database file;
    file.open(embedded);
    const hb::data::CopiedRows copied = hb::data::copyTables(file, server, [&](qint64 done, qint64 total) {
        progress(QStringLiteral("复制到服务器"), done);
        Q_UNUSED(total);
        return true;
    });
    for (const auto& [table, rows] : copied)
        say(QStringLiteral("%1：%2 行").arg(table).arg(rows));
    say(QStringLiteral("用时 %1 秒").arg(double(started.elapsed()) / 1000.0, 0, 'f', 1));
    say(QStringLiteral("导入完成，数据已在数据库服务器 %1 上").arg(info.label()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The program reads the progress as "进度<TAB>table<TAB>rows" lines.
    const bool machine = args.value(0) == QStringLiteral("--machine");
    if (machine)
        args.removeFirst();
    if (args.size() != 2) {
        say(QStringLiteral("用法：haulbook-import <Access 数据库文件> <新数据库文件或程序文件夹>"));
        return 2;
    }
    // The program reads the progress as "进度<TAB>table<TAB>rows" lines; a
    // terminal shows a repeated report (while the new database is synced)
    // once.
    QString last;
    const auto progress = [machine, &last](const QString& t, qint64 rows) {
        const QString line = machine ? QStringLiteral("进度\t%1\t%2").arg(t).arg(rows) : QStringLiteral("%1：%2 行").arg(t).arg(rows);
        if (machine || line != last)
            say(line);
        last = line;
    };
    if (const hb::data::ServerInfo server = folderServer(args[1]); server.isSet()) {
        try {
            return importIntoServer(args[0], args[1], server, progress);
        } catch (const hb::Error& e) {
            say(QStringLiteral("导入失败：%1\n服务器上的数据没有改变。").arg(e.text()));
        } catch (const std::exception& e) {
            say(QStringLiteral("导入失败：%1\n服务器上的数据没有改变。").arg(QString::fromLocal8Bit(e.what())));
        }
        return 1;
    }
    QString target = args[1];
    if (QFileInfo(target).isDir())
        target = QDir(target).filePath(QStringLiteral("DB.mdb"));
    try {
        if (QFileInfo(target).isDir())
            throw hb::Error(QStringLiteral("%1 是文件夹").arg(target));
        if (!QFileInfo(target).dir().exists())
            throw hb::Error(QStringLiteral("文件夹 %1 不存在").arg(QFileInfo(target).path()));
        if (QFileInfo::exists(target))
            backUp(target);
        const hb::legacy::ImportReport report = hb::legacy::importAccess(args[0], target, progress);
        for (const QString& l : report.lines())
            say(l);
        say(QStringLiteral("导入完成，新数据库：%1").arg(target));
        return 0;
    } catch (const hb::Error& e) {
        say(QStringLiteral("导入失败：%1").arg(e.text()));
    } catch (const std::exception& e) {
        say(QStringLiteral("导入失败：%1").arg(QString::fromLocal8Bit(e.what())));
    }
    return 1;
}
