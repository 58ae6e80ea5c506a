/*
 * Offers a one-time conversion of an Access DB.mdb into the program's own database. It copies the
 * Access file into 备份/, runs legacy::runImport on that copy into a temporary file beside DB.mdb
 * under a progress window, and swaps the result in with platform::replaceFile. On any failure,
 * cancel included, both new files are removed and DB.mdb is left as it was.
 */
#include "shell/accessimport.h"

#include "legacy/runner.h"
#include "platform/fileops.h"
#include "widgets/msg.h"
#include "widgets/progresswindow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace hb {

bool offerAccessImport(const QString& programDir, QWidget* window, const QString& tool)
{
    const QDir dir(programDir);
    const QString current = dir.filePath(QStringLiteral("DB.mdb"));
    // Returns without asking anything when DB.mdb is not an Access file.
    if (!legacy::isAccessFile(current))
        return false;
    if (!msg::ask(window, QStringLiteral("发现旧版 Access 数据库，是否导入为本程序的数据库？原文件将保存在备份文件夹中。")))
        return false;

    const QString folder = dir.filePath(QStringLiteral("备份"));
    const QString kept = QDir(folder).filePath(
        QStringLiteral("旧版Access数据库-%1.mdb").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    const QString unchanged = QStringLiteral("\n没有导入，DB.mdb 保持原样。");
    if (!dir.mkpath(QStringLiteral("备份"))) {
        msg::error(window, QStringLiteral("无法建立备份文件夹 %1。").arg(QDir::toNativeSeparators(folder)) + unchanged);
        return false;
    }
    // The import reads this copy rather than DB.mdb, so the original is never opened for the
    // import.
    const platform::Status copied = platform::copyFileReplacing(current.toUtf8().toStdString(), kept.toUtf8().toStdString());
    if (!copied) {
        msg::error(window, QStringLiteral("无法把原 Access 数据库保存到 %1：%2。")
                               .arg(QDir::toNativeSeparators(kept), QString::fromStdString(copied.message))
                               + unchanged);
        return false;
    }

    ProgressWindow progressWindow(window, QStringLiteral("正在导入旧版 Access 数据库，请稍候……"));
    const Progress progress = progressWindow.progress();
    bool stopped = false;
    legacy::ImportRunOptions options;
    options.tool = tool;
    // The total is passed as 0; a false from the window stops the import, and stopped later picks
    // the cancel message.
    options.progress = [&](const QString&, qint64 rows) {
        stopped = !progress(rows, 0);
        return !stopped;
    };
    // The new database is made beside DB.mdb (named like the temporary
    // files a later start removes) and takes its place in one step only
    // when it is complete; until then DB.mdb is the Access file as it was.
    const QString imported = current + QStringLiteral(".tmp-access");
    const legacy::ImportOutcome outcome = legacy::runImport(kept, imported, options);
    platform::Status placed;
    if (outcome.ok)
        placed = platform::replaceFile(imported.toUtf8().toStdString(), current.toUtf8().toStdString());
    // On failure the saved copy is removed too, so a failed run leaves nothing in 备份/.
    if (!outcome.ok || !placed) {
        QFile::remove(imported);
        QFile::remove(kept);
        // Cancel is reported first, then an import failure, then a failed replacement.
        const QString why = stopped ? QStringLiteral("导入已取消。")
            : !outcome.ok         ? QStringLiteral("旧版 Access 数据库不能导入：") + outcome.message
                                  : QStringLiteral("无法用导入的数据库替换 DB.mdb：") + QString::fromStdString(placed.message);
        msg::error(window, why + unchanged);
        return false;
    }
    msg::info(window, QStringLiteral("旧版 Access 数据库已导入，原文件保存在 %1。\n\n%2")
                          .arg(QDir::toNativeSeparators(kept), outcome.report.join(u'\n')));
    return true;
}

} // namespace hb
