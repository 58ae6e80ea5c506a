/*
 * Writes backup copies of the database into the 备份 folder and removes old or broken ones. Each
 * writer picks a new timestamped name and builds the copy under a temporary name beside it. It
 * then syncs the copy, renames it into place and calls prune(). On failure the temporary file and
 * its companions are removed and a DataError carrying a writeProblem() message is thrown;
 * cancelling throws Cancelled. Copies come from an open SQLite connection (the online backup API),
 * from a server Database (copyTables), or from a file (copied straight to the final name).
 * removeLeftovers() clears what interrupted saves leave behind.
 */
#include "data/backups.h"

#include "data/database.h"
#include "data/statement.h"
#include "data/tablecopy.h"
#include "platform/fileops.h"
#include "util/pub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <sqlite3.h>

namespace hb {

namespace data {

namespace backups {

namespace {

std::string native(const QString& path)
{
    // Platform calls take paths as UTF-8 bytes.
    return path.toUtf8().toStdString();
}

// The empty suffix stands for the file itself; the others are SQLite's journal, write-ahead log
// and shared-memory files. A name counts as free only when all four are free, and removal deletes
// all four.
const QStringList Companions = {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

// A finished copy reaches the disk before it is renamed into place.
void syncCopy(const QString& temp, const QString& folder)
{
    const platform::Status synced = platform::syncFile(native(temp));
    if (!synced)
        throw DataError(writeProblem(folder, synced.error, QString::fromStdString(synced.message)));
}

// The folder 备份, made when missing.
QString ensureFolder(const QString& programDir)
{
    const QString folder = folderOf(programDir);
    // mkpath runs only when no directory exists. If a plain file has the name, mkpath fails, and
    // the message names both possible causes.
    if (platform::fileKind(native(folder)) != platform::FileKind::Directory && !QDir().mkpath(folder))
        throw DataError(QStringLiteral("无法建立备份文件夹 %1（程序文件夹不能写入，或已有同名的文件）")
                            .arg(QDir::toNativeSeparators(folder)));
    return folder;
}

QString newBackupPath(const QString& folder)
{
    // Names have one-second resolution: a second backup made in the same second becomes
    // DB-<stamp>-2.mdb, a third -3, and so on.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = folder + QStringLiteral("/DB-%1.mdb").arg(stamp);
    for (int n = 2; platform::fileKind(native(path)) != platform::FileKind::Missing; ++n)
        path = folder + QStringLiteral("/DB-%1-%2.mdb").arg(stamp).arg(n);
    return path;
}

DataError engineWriteError(sqlite3* db, int rc, const QString& folder)
{
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // Masking with 0xff reduces an extended result code to its primary code, so every disk-full
    // variant gives the disk-full message. Otherwise the OS errno that SQLite recorded is used;
    // with no connection it is 0, which gives the general message.
    if ((rc & 0xff) == SQLITE_FULL)
        return DataError(writeProblem(folder, ENOSPC, text));
    return DataError(writeProblem(folder, db ? sqlite3_system_errno(db) : 0, text));
}

// Puts a finished temporary copy under its name, or removes it.
QString place(const QString& temp, const QString& path)
{
    const platform::Status placed = platform::replaceFile(native(temp), native(path));
    if (!placed) {
        // Removes the temporary copy before throwing so a failed rename leaves nothing behind.
        removeWithCompanions(temp);
        throw DataError(writeProblem(QFileInfo(path).absolutePath(), placed.error, QString::fromStdString(placed.message)));
    }
    return path;
}

} // namespace

QString folderOf(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("备份"));
}

QString temporaryBeside(const QString& target)
{
    for (;;) {
        // Draws new random letters until the name and all three companion names are free.
        const QString name = target + QString::fromLatin1(platform::TempInfix) + pub::RandomLetters(6);
        bool free = true;
        for (const QString& suffix : Companions)
            free = free && platform::fileKind(native(name + suffix)) == platform::FileKind::Missing;
        if (free)
            return name;
    }
}

void removeWithCompanions(const QString& file)
{
    for (const QString& suffix : Companions)
        QFile::remove(file + suffix);
}

QString writeProblem(const QString& folder, int systemError, const QString& text)
{
    const QString where = QDir::toNativeSeparators(folder);
    // Sorts errno values into disk full (ENOSPC, plus EDQUOT where the platform defines it), file
    // too large (EFBIG) and folder not writable; any other value gives the general message with
    // the engine's text.
    switch (systemError) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("磁盘已满：文件夹 %1 所在的磁盘没有足够的空间").arg(where);
    case EFBIG:
        return QStringLiteral("文件太大：文件夹 %1 所在的磁盘放不下这么大的文件（磁盘已满，或超出了磁盘格式允许的大小）").arg(where);
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case ENOENT:
        return QStringLiteral("文件夹 %1 不能写入（%2）").arg(where, text);
    default:
        return QStringLiteral("无法在文件夹 %1 中写入文件（%2）").arg(where, text);
    }
}

QString copyBeside(sqlite3* source, const QString& target, const Progress& progress)
{
    const QString folder = QFileInfo(target).absolutePath();
    const QString temp = temporaryBeside(target);
    try {
        {
            sqlite3* raw = nullptr;
            const int rc = sqlite3_open_v2(temp.toUtf8().constData(), &raw,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
            // Made before the rc check because sqlite3_open_v2 usually returns a handle even when
            // it fails, and that handle is still needed for the error text.
            const ConnectionHandle dest(raw);
            if (rc != SQLITE_OK)
                throw engineWriteError(raw, rc, folder);
            // The copy is worthless until it is complete and renamed: no
            // journal of its own, and one sync at the end.
            sqlite3_exec(raw, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
            sqlite3_backup* backup = sqlite3_backup_init(raw, "main", source, "main");
            if (!backup)
                throw engineWriteError(raw, sqlite3_errcode(raw), folder);
            int step = SQLITE_OK;
            bool stopped = false;
            // Copies 1024 pages per step and retries after a short sleep while the source is busy
            // or locked. For a source of 3000 pages, progress receives (1024, 3000), then (2048,
            // 3000), then (3000, 3000) when the step reports done. A false return from progress
            // stops the copy.
            while (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED) {
                step = sqlite3_backup_step(backup, 1024);
                const int total = sqlite3_backup_pagecount(backup);
                if (progress && !progress(total - sqlite3_backup_remaining(backup), total)) {
                    stopped = true;
                    break;
                }
                if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
                    sqlite3_sleep(20); // another copy of the program is writing
            }
            // finish runs on every path, including a stop, before anything is thrown.
            const int finished = sqlite3_backup_finish(backup);
            if (stopped)
                throw Cancelled(QStringLiteral("已取消"));
            if (step != SQLITE_DONE)
                throw engineWriteError(raw, step != SQLITE_OK ? step : finished, folder);
        }
        {
            // A copy of a database in write-ahead-log mode says so in its
            // header; the program keeps its files in rollback-journal mode.
            sqlite3* raw = nullptr;
            // Opened without CREATE: the copy made above must exist.
            const int rc = sqlite3_open_v2(temp.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
            const ConnectionHandle dest(raw);
            if (rc != SQLITE_OK || sqlite3_exec(raw, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
                throw engineWriteError(raw, rc != SQLITE_OK ? rc : sqlite3_errcode(raw), folder);
        }
        syncCopy(temp, folder);
    } catch (...) {
        removeWithCompanions(temp);
        throw;
    }
    return temp;
}

QString writeFromConnection(sqlite3* db, const QString& programDir, const Progress& progress)
{
    const QString path = newBackupPath(ensureFolder(programDir));
    // prune() runs only after the copy is in place, so a failed backup never deletes older ones.
    place(copyBeside(db, path, progress), path);
    prune(programDir, QDateTime::currentDateTime());
    return path;
}

QString writeFromServer(Database& server, const QString& programDir, const Progress& progress)
{
    const QString folder = ensureFolder(programDir);
    const QString path = newBackupPath(folder);
    const QString temp = temporaryBeside(path);
    try {
        {
            // The copy's Database object ends with this block, before the file is synced and
            // renamed.
            Database copy;
            copy.open(temp);
            copyTables(server, copy, progress);
        }
        syncCopy(temp, folder);
    } catch (...) {
        removeWithCompanions(temp);
        throw;
    }
    place(temp, path);
    prune(programDir, QDateTime::currentDateTime());
    return path;
}

QString writeFromFile(const QString& file, const QString& programDir, const Progress& progress)
{
    const QString folder = ensureFolder(programDir);
    const QString path = newBackupPath(folder);
    // This path writes straight to the final name without a temporary file. ECANCELED means
    // progress asked to stop.
    const platform::Status copied = platform::copyFileReplacing(native(file), native(path), progress);
    if (copied.error == ECANCELED)
        throw Cancelled(QStringLiteral("已取消"));
    if (!copied) {
        // When the source is not a regular file, the error blames reading the source rather than
        // the backup folder.
        if (platform::fileKind(native(file)) != platform::FileKind::Regular)
            throw DataError(QStringLiteral("无法读取文件 %1（%2）").arg(QDir::toNativeSeparators(file), QString::fromStdString(copied.message)));
        throw DataError(writeProblem(folder, copied.error, QString::fromStdString(copied.message)));
    }
    prune(programDir, QDateTime::currentDateTime());
    return path;
}

int removeLeftovers(const QString& programDir)
{
    int removed = 0;
    const auto sweep = [&removed](const QString& folder, const QRegularExpression& pattern) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (pattern.match(name).hasMatch() && QFile::remove(dir.filePath(name)))
                ++removed;
        }
    };
    const QString journals = QStringLiteral("(-journal|-wal|-shm)?$");
    // Temporary copies beside DB.mdb, and the restore copy of earlier versions.
    sweep(programDir, QRegularExpression(QStringLiteral("^DB\\.mdb(\\.tmp-[A-Za-z0-9]{6}|\\.restore)") + journals));
    const QString folder = folderOf(programDir);
    sweep(folder, QRegularExpression(QStringLiteral("^DB-[^/]*\\.mdb\\.tmp-[A-Za-z0-9]{6}") + journals));
    // A backup of 0 bytes under its final name was never written.
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("DB-*.mdb")}, QDir::Files)) {
        const QString path = dir.filePath(name);
        // A zero-byte backup is removed together with its companions; each file actually removed
        // adds one to the count.
        if (platform::fileSize(native(path)) == 0) {
            for (const QString& suffix : Companions)
                if (QFile::remove(path + suffix))
                    ++removed;
        }
    }
    return removed;
}

QStringList prune(const QString& programDir, const QDateTime& now)
{
    struct Backup {
        QString path;
        QDateTime made;
        int number;
    };
    // Names that do not match the pattern, or whose stamp is not a valid time, are never removed.
    const QDir dir(folderOf(programDir));
    const QRegularExpression pattern(QStringLiteral("^DB-(\\d{8}-\\d{6})(?:-(\\d+))?\\.mdb$"));
    std::vector<Backup> found;
    for (const QString& name : dir.entryList({QStringLiteral("DB-*.mdb")}, QDir::Files)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch())
            continue;
        const QDateTime made = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        if (made.isValid())
            found.push_back({dir.filePath(name), made, m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
    }
    std::sort(found.begin(), found.end(), [](const Backup& a, const Backup& b) {
        // Sorts newest first: the later stamp wins, and within the same second the higher number
        // wins. A name without a number counts as 1.
        return a.made != b.made ? a.made > b.made : a.number > b.number;
    });
    QStringList removed;
    const QDateTime limit = now.addDays(-KeepDays);
    // The KeepNewest newest backups always stay; beyond them, only backups made before now minus
    // KeepDays are removed.
    for (size_t i = KeepNewest; i < found.size(); ++i) {
        if (found[i].made >= limit)
            continue;
        if (QFile::remove(found[i].path)) {
            // Companions are removed only when the backup itself was removed.
            removeWithCompanions(found[i].path);
            removed << found[i].path;
        }
    }
    return removed;
}

QString announcement(const QString& path)
{
    // Fills the text with the backup's path and the two limits that prune() applies.
    return QStringLiteral("原来的数据已备份到：\n%1\n要取回这份数据，可用“数据恢复”选择这个文件。"
                          "备份文件夹保留最近 %2 份备份和 %3 天内的全部备份，更早的备份会自动删除。")
        .arg(QDir::toNativeSeparators(path))
        .arg(KeepNewest)
        .arg(KeepDays);
}

} // namespace backups

} // namespace data

} // namespace hb
