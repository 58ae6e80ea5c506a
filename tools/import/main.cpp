// haulbook-import <Access file> <database file or program folder>
// Imports an Access (Jet 4) database of the program's layout into a new
// database of the current schema. Given a program folder, the new database
// becomes its DB.mdb, the current one copied into 备份/ first. Prints the
// progress per table and a report; exit code 0 only when the new database
// is in place.
#include "legacy/importer.h"
#include "platform/fileops.h"
#include "util/error.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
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
        // The program takes every report as a sign of life; a terminal
        // shows a repeated one (while the new database is synced) once.
        QString last;
        const hb::legacy::ImportReport report = hb::legacy::importAccess(args[0], target, [machine, &last](const QString& t, qint64 rows) {
            const QString line = machine ? QStringLiteral("进度\t%1\t%2").arg(t).arg(rows) : QStringLiteral("%1：%2 行").arg(t).arg(rows);
            if (machine || line != last)
                say(line);
            last = line;
        });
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
