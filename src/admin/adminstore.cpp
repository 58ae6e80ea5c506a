/*
 * AdminStore carries out the administration actions on the program's database: reading and editing
 * rows of USERS, clearing passwords and saving rights, a schema upgrade, clearing photos or data,
 * running a typed statement, and backup and restore. Each change of rows runs inside a
 * data::Transaction whose commit() is the last step, so an early return or a throw skips the
 * commit. A restore follows a fixed order: check the chosen file read-only with openCandidate,
 * back up the current data, copy the file beside DB.mdb, then copy its tables into the server or
 * put the copy in place of DB.mdb. Long steps take a Progress callback, which Interruptible turns
 * into an interrupt of the engine.
 */
#include "admin/adminstore.h"

#include "app/dmp.h"
#include "app/numbering.h"
#include "data/backups.h"
#include "data/keyedrows.h"
#include "data/query.h"
#include "data/schema.h"
#include "data/statement.h"
#include "data/tablecopy.h"
#include "legacy/runner.h"
#include "platform/fileops.h"
#include "util/pub.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace hb {

namespace {

QString field(const char* name)
{
    return QString::fromUtf8(name);
}

// Binds the six editable fields to :dm, :xm, :xb, :bm, :gw and :xg; the insert of addUser names
// exactly these, and the caller binds :ser itself.
void bindUser(data::Query& q, const UserFields& u)
{
    q.setParam(QStringLiteral("dm"), u.code);
    q.setParam(QStringLiteral("xm"), u.name);
    q.setParam(QStringLiteral("xb"), u.sex);
    q.setParam(QStringLiteral("bm"), u.department);
    q.setParam(QStringLiteral("gw"), u.post);
    q.setParam(QStringLiteral("xg"), u.mayEdit);
}

// Binds code to :dm and value to :v only when the text holds that name, so a statement without
// parameters can be passed with the defaults; callers treat the result as a count of rows.
int execute(data::Database& db, const QString& sql, const QString& code = QString(), const QString& value = QString())
{
    data::Query q(db);
    q.setSql(sql);
    if (sql.contains(QLatin1String(":dm")))
        q.setParam(QStringLiteral("dm"), code);
    if (sql.contains(QLatin1String(":v")))
        q.setParam(QStringLiteral("v"), value);
    return q.execute();
}

// A statement run on the engine as it stands (no dialect), one text parameter.
void runRaw(data::Database& db, const char* sql, const QString& parameter)
{
    data::Statement st(db, QString::fromUtf8(sql));
    // Only the first parameter is bound; a statement without any, such as VACUUM, gets no binding.
    if (st.parameterCount() > 0)
        st.bind(1, parameter);
    st.run();
}

// Lets long statements report progress and be stopped: the progress
// callback is called every few thousand steps of the engine with (0, 0).
class Interruptible {
public:
    // The handler is installed only when there is both a callback and a file connection; otherwise
    // step is never called and stopped() stays false. The engine calls step after every 4000 of
    // its instructions.
    Interruptible(sqlite3* db, const Progress& progress) : db_(db), progress_(progress)
    {
        if (progress_ && db_)
            sqlite3_progress_handler(db_, 4000, &Interruptible::step, this);
    }
    // The server's statements run to their end.
    Interruptible(data::Database& db, const Progress& progress)
        : Interruptible(db.isServer() ? nullptr : db.handle(), progress)
    {
    }
    // Removing the handler here keeps the engine from calling step through a pointer to a
    // destroyed object.
    ~Interruptible() { release(); }
    Interruptible(const Interruptible&) = delete;
    Interruptible& operator=(const Interruptible&) = delete;
    // Can be called before destruction, as clearData does before its commit; the destructor then
    // clears the handler a second time.
    void release()
    {
        if (db_)
            sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
    bool stopped() const { return stopped_; }

private:
    // Once the callback has returned false, stopped_ stays true and every later call returns
    // nonzero, which makes the engine abandon the running statement; that statement then fails,
    // and callers read stopped() to tell a stop from a real error.
    static int step(void* self)
    {
        auto* me = static_cast<Interruptible*>(self);
        me->stopped_ = me->stopped_ || !me->progress_(0, 0);
        return me->stopped_ ? 1 : 0;
    }
    sqlite3* db_;
    // A reference: the Progress passed in must outlive this object.
    const Progress& progress_;
    bool stopped_ = false;
};

// The chosen file opened for reading only and checked: nothing is written
// into it. Throws DataError with the reason, Cancelled when stopped.
data::ConnectionHandle openCandidate(const QString& file, const Progress& progress)
{
    // A zero-byte file is refused here with its own message, before the engine opens it as an
    // empty database.
    if (platform::fileSize(file.toUtf8().toStdString()) == 0)
        throw data::DataError(QStringLiteral("文件是空的（0 字节），不是数据库"));
    sqlite3* raw = nullptr;
    // Opened read-only, so neither the check nor the later copy writes into the chosen file.
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // The handle owns the connection at once, so it is closed on every throw below, including when
    // the open failed but still gave a handle.
    data::ConnectionHandle db(raw);
    if (rc != SQLITE_OK)
        throw data::DataError(raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("内存不足"));
    // Extended codes let SQLITE_READONLY_ROLLBACK be told apart below; the primary code is
    // recovered with & 0xff.
    sqlite3_extended_result_codes(raw, 1);
    // Appends the first column of each row to rows and gives SQLITE_OK when it stepped to the end,
    // else the failing prepare or step code; owner finalizes the statement on leaving.
    const auto single = [raw](const char* sql, QStringList* rows) {
        sqlite3_stmt* st = nullptr;
        int code = sqlite3_prepare_v2(raw, sql, -1, &st, nullptr);
        const data::StatementHandle owner(st);
        if (code == SQLITE_OK) {
            while ((code = sqlite3_step(st)) == SQLITE_ROW)
                *rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        return code == SQLITE_DONE ? SQLITE_OK : code;
    };
    QStringList found;
    int code = SQLITE_OK;
    {
        // The progress handler covers only the integrity check, the one long step; it is removed
        // when this block ends.
        Interruptible interruptible(raw, progress);
        // quick_check(5) reports at most five problems; a sound file gives exactly one row, "ok".
        code = single("PRAGMA quick_check(5)", &found);
        // A stop makes the check fail; it is tested before the failure code is read, so the caller
        // gets Cancelled and not an error.
        if (interruptible.stopped())
            throw Cancelled(QStringLiteral("已取消"));
    }
    if (code != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(raw));
        if ((code & 0xff) == SQLITE_NOTADB)
            throw data::DataError(QStringLiteral("它不是本程序的数据库（文件不是数据库：%1）").arg(msg));
        if ((code & 0xff) == SQLITE_CORRUPT)
            throw data::DataError(QStringLiteral("数据库文件已经损坏（%1）").arg(msg));
        // A hot journal beside the file, which a read-only connection cannot roll back.
        if (code == SQLITE_READONLY_ROLLBACK)
            throw data::DataError(QStringLiteral("它旁边有一个未完成的日志文件（-journal），文件的内容可能不完整"));
        throw data::DataError(msg);
    }
    // Anything but the single row "ok", such as five problem rows, is joined into the message.
    if (found != QStringList{QStringLiteral("ok")})
        throw data::DataError(QStringLiteral("数据库文件已经损坏（完整性检查：%1）").arg(found.join(QStringLiteral("；"))));
    QStringList version;
    single("PRAGMA user_version", &version);
    // Only a version above schema::Version is refused; an equal or lower one, or none read,
    // passes.
    if (!version.isEmpty() && version.first().toInt() > data::schema::Version)
        throw data::DataError(QStringLiteral("它是较新版本的程序建立的数据库"));
    QStringList tables;
    // Names are lowered so the test for users and carinfo ignores case; a file with no tables at
    // all gets its own message.
    single("SELECT lower(name) FROM sqlite_master WHERE type = 'table'", &tables);
    if (!tables.contains(QStringLiteral("users")) || !tables.contains(QStringLiteral("carinfo")))
        throw data::DataError(tables.isEmpty() ? QStringLiteral("它不是本程序的数据库（其中没有任何数据表）")
                                               : QStringLiteral("它不是本程序的数据库（缺少用户表或车辆档案表）"));
    return db;
}

// Moves the rollback journal and write-ahead log of from beside to (each
// with its suffix); gives the suffixes moved. An index of the engine's shared
// memory is removed: it is made again when needed.
QStringList moveJournals(const QString& from, const QString& to)
{
    QStringList moved;
    // With no backup path there is nowhere to move the journals, so they stay where they are.
    if (to.isEmpty())
        return moved;
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")}) {
        const std::string source = (from + suffix).toUtf8().toStdString();
        // A suffix counts as moved only when its file is a regular file and replaceFile succeeds;
        // the -shm index below is removed whatever happened.
        if (platform::fileKind(source) == platform::FileKind::Regular
            && platform::replaceFile(source, (to + suffix).toUtf8().toStdString()))
            moved << suffix;
    }
    QFile::remove(from + QStringLiteral("-shm"));
    return moved;
}

} // namespace

data::Database& AdminStore::db() const
{
    return dm_.DataBase;
}

// Gives empty UserFields when no row has this serial; the fields are read in the order bindUser
// binds them.
UserFields AdminStore::user(const QString& serial) const
{
    data::Query q(db());
    q.setSql(QStringLiteral("select * from USERS where 序列号=:s"));
    q.setParam(QStringLiteral("s"), serial);
    q.open();
    if (q.recordCount() == 0)
        return {};
    return {q.text(field("助记码")), q.text(field("姓名")), q.text(field("性别")),
            q.text(field("部门")), q.text(field("岗位")), q.text(field("修改档案"))};
}

// For name "Li" and code "li" this gives "Li（li）", with full-width parentheses.
QString AdminStore::userLabel(const QString& name, const QString& code)
{
    return name + QStringLiteral("（") + code + QStringLiteral("）");
}

QString AdminStore::deleteQuestion(const QString& name, const QString& code)
{
    return QStringLiteral("确定要删除此条记录吗？\n用户：") + userLabel(name, code);
}

// The empty string stands both for an unknown code and for empty rights.
QString AdminStore::rightsOf(const QString& code) const
{
    data::Query q(db());
    q.setSql(QStringLiteral("select * from users where 助记码=:dm"));
    q.setParam(QStringLiteral("dm"), code);
    q.open();
    return q.recordCount() > 0 ? q.text(field("权限")) : QString();
}

// 口令 and 权限 start as empty strings; the serial is drawn inside the transaction, so the check for a
// clash and the insert commit together.
QString AdminStore::addUser(const UserFields& u)
{
    data::Transaction t(db());
    // A serial another user already has is drawn again: the serial is the key.
    const QString serial = data::KeyedRows(db(), QStringLiteral("USERS")).freshSerial([] { return pub::RandomLetters(3); });
    data::Query q(db());
    q.setSql(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令,性别,权限,部门,岗位,修改档案) "
                            "values (:ser,:dm,:xm,'',:xb,'',:bm,:gw,:xg)"));
    q.setParam(QStringLiteral("ser"), serial);
    bindUser(q, u);
    q.execute();
    t.commit();
    return serial;
}

bool AdminStore::updateUser(const QString& serial, const UserFields& u)
{
    data::Transaction t(db());
    data::Query stored(db());
    stored.setSql(QStringLiteral("select * from USERS where 序列号=:ser"));
    stored.setParam(QStringLiteral("ser"), serial);
    stored.open();
    // An unknown serial returns false with nothing written.
    if (stored.recordCount() == 0)
        return false;
    // Only what differs from the stored text is written: a value the editor
    // shows unchanged (an empty 修改档案, a 性别 outside its list) stays as
    // it is stored, NULL included.
    const std::pair<const char*, QString> columns[] = {{"助记码", u.code},       {"姓名", u.name},
                                                       {"性别", u.sex},         {"部门", u.department},
                                                       {"岗位", u.post},        {"修改档案", u.mayEdit}};
    QStringList sets;
    QVariantList values;
    for (const auto& [column, value] : columns) {
        const QString name = QString::fromUtf8(column);
        if (stored.text(name) == value)
            continue;
        // Parameters are numbered by the count of sets so far: with only 姓名 and 岗位 changed, the
        // text is "姓名=:v0,岗位=:v1" and values holds the two new texts in that order.
        sets << name + QStringLiteral("=:v%1").arg(sets.size());
        values << value;
    }
    // When nothing differs no update runs, yet the call still commits and returns true.
    if (!sets.isEmpty()) {
        data::Query q(db());
        q.setSql(QStringLiteral("update USERS set %1 where 序列号=:ser").arg(sets.join(QLatin1Char(','))));
        for (qsizetype i = 0; i < values.size(); ++i)
            q.setParam(QStringLiteral("v%1").arg(i), values[i]);
        q.setParam(QStringLiteral("ser"), serial);
        q.execute();
    }
    t.commit();
    return true;
}

bool AdminStore::deleteUser(const QString& serial)
{
    data::Transaction t(db());
    data::Query q(db());
    // The row whose 助记码 is admin is never deleted; then, as for an unknown serial, the count is 0
    // and the result false.
    q.setSql(QStringLiteral("delete from USERS where 序列号=:ser and 助记码<>'admin'"));
    q.setParam(QStringLiteral("ser"), serial);
    const int n = q.execute();
    t.commit();
    return n > 0;
}

int AdminStore::clearPassword(const QString& code)
{
    data::Transaction t(db());
    // The password becomes an empty string, not NULL; the count is 0 for an unknown code.
    const int n = execute(db(), QStringLiteral("update Users set 口令='' where 助记码=:dm"), code);
    t.commit();
    return n;
}

int AdminStore::saveRights(const QString& code, const QString& rights)
{
    data::Transaction t(db());
    const int n = execute(db(), QStringLiteral("update users set 权限=:v where 助记码=:dm"), code, rights);
    t.commit();
    return n;
}

PasswordChange AdminStore::changePassword(const QString& code, const QString& oldPassword,
                                          const QString& newPassword, const QString& confirmation)
{
    data::Transaction t(db());
    data::Query q(db());
    q.setSql(QStringLiteral("select * from USERS where 助记码=:dm"));
    q.setParam(QStringLiteral("dm"), code);
    q.open();
    // The checks run in order (user, old password as stored text, confirmation), and the first
    // that fails returns without writing.
    if (q.recordCount() == 0)
        return PasswordChange::NoUser;
    if (q.text(field("口令")) != oldPassword)
        return PasswordChange::WrongOld;
    if (newPassword != confirmation)
        return PasswordChange::Mismatch;
    // The new password is written through the row the select opened.
    q.edit();
    q.setField(field("口令"), confirmation);
    q.post();
    t.commit();
    return PasswordChange::Changed;
}

bool AdminStore::upgrade()
{
    // Adds 修改档案 and fills it, 允许 for admin and 不允许 for everyone else; any DataError gives false.
    // forgetSchema runs on both paths so the cached schema follows the table.
    try {
        data::Transaction t(db());
        execute(db(), QStringLiteral("ALTER TABLE users add 修改档案 nvarchar(6)"));
        execute(db(), QStringLiteral("update users set 修改档案='允许' where 助记码='admin' "));
        execute(db(), QStringLiteral("update users set 修改档案='不允许' where 助记码<>'admin' "));
        t.commit();
    } catch (const data::DataError&) {
        db().forgetSchema();
        return false;
    }
    db().forgetSchema();
    return true;
}

void AdminStore::clearPhotos()
{
    {
        data::Transaction t(db());
        execute(db(), QStringLiteral("update carinfo set 照片1=NULL,照片2=NULL,照片3=NULL"));
        t.commit();
    }
    // The file gives the space back at once; the server reuses it by itself.
    if (!db().isServer() && sqlite3_get_autocommit(db().handle()))
        runRaw(db(), "VACUUM", QString());
}

std::unique_ptr<data::Query> AdminStore::runStatement(const QString& sql)
{
    auto q = std::make_unique<data::Query>(db());
    q->setSql(sql);
    try {
        // A statement that returns rows comes back open; the caller owns the query.
        q->open();
        return q;
    } catch (const data::DataError&) {
        // not a statement returning rows, or a wrong one: run it below and
        // report the engine's error from there
    }
    q->close();
    data::Transaction t(db());
    // An error here propagates to the caller; after a statement without rows the result is nullptr
    // and the cached schema is dropped, since the statement may have changed tables.
    q->execute();
    t.commit();
    db().forgetSchema();
    return nullptr;
}

QString AdminStore::backup(const Progress& progress)
{
    try {
        // The source is the server, else the open file connection, else DB.mdb on disk when
        // nothing is open; every backup goes into the program folder. Cancelled is rethrown
        // unchanged, while any other hb::Error gets the prefix.
        if (db().isServer())
            return data::backups::writeFromServer(db(), dm_.programDir(), progress);
        if (db().isOpen())
            return data::backups::writeFromConnection(db().handle(), dm_.programDir(), progress);
        return data::backups::writeFromFile(dm_.filePath(QStringLiteral("DB.mdb")), dm_.programDir(), progress);
    } catch (const Cancelled&) {
        throw;
    } catch (const hb::Error& e) {
        throw data::DataError(QStringLiteral("备份当前数据失败：") + e.text());
    }
}

ClearResult AdminStore::clearData(const Progress& progress)
{
    if (!db().isServer())
        db().handle(); // throws when no database is open
    ClearResult result;
    try {
        // The backup comes first; a stop during it leaves the data untouched.
        result.backup = backup(progress);
    } catch (const Cancelled&) {
        throw Cancelled(QStringLiteral("已取消，数据没有清空。"));
    }
    {
        Interruptible interruptible(db(), progress);
        try {
            data::Transaction t(db());
            for (const char* table : {"YW_SMS", "CARINFO", "DM_RY", "DM_CYRY", "DM_DXB", "Log"})
                execute(db(), QStringLiteral("delete from ") + QString::fromLatin1(table));
            // The numbering mark is committed together with the deletions.
            markNumberingReset(db());
            interruptible.release(); // the commit itself is never interrupted
            t.commit();
        } catch (const data::DataError&) {
            if (!interruptible.stopped())
                throw;
            // A stop makes a delete fail with DataError; the transaction stays uncommitted, so the
            // backup just written is removed and the stop is reported as Cancelled.
            QFile::remove(result.backup);
            throw Cancelled(QStringLiteral("已取消，数据没有清空。"));
        }
    }
    try {
        // The data is already cleared here, so a failure only becomes a warning in the result.
        applyNumberingReset(db(), dm_.settings());
    } catch (const hb::Error& e) {
        result.warning = QStringLiteral("车辆编号暂时没能重新从 10000 开始（%1），程序下次启动时会再写入。").arg(e.text());
    }
    return result;
}

QString AdminStore::restoreAccess(const QString& file, const Progress& progress)
{
    const QString current = dm_.filePath(QStringLiteral("DB.mdb"));
    // Named like the other temporary files beside DB.mdb, so that a start
    // after a kill removes it.
    const QString imported = current + QStringLiteral(".tmp-access");
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } const removeImported{imported};
    bool stopped = false;
    legacy::ImportRunOptions options;
    options.tool = importTool_;
    options.progress = [&](const QString&, qint64 rows) {
        // The import reports rows; a false answer of progress is kept so the stop can be told
        // apart from a failed import.
        stopped = progress && !progress(rows, 0);
        return !stopped;
    };
    const legacy::ImportOutcome outcome = legacy::runImport(file, imported, options);
    // A stop is reported before outcome.ok is looked at, so a stopped import gives Cancelled.
    if (stopped)
        throw Cancelled(QStringLiteral("已取消恢复，当前数据保持原样。"));
    if (!outcome.ok)
        throw data::DataError(QStringLiteral("所选 Access 文件 %1 不能导入：%2\n没有恢复，当前数据保持原样。")
                                  .arg(QDir::toNativeSeparators(file), outcome.message));
    return restore(imported, progress);
}

void AdminStore::restoreIntoServer(const QString& temp, const Progress& progress, const std::function<void()>& dropBackup)
{
    // The checked copy of the file replaces the server's data in one
    // transaction: all of it or, on any failure, none.
    struct Remove {
        QString path;
        ~Remove() { data::backups::removeWithCompanions(path); }
    } const removeTemp{temp};
    try {
        data::Database from;
        from.open(temp);
        data::copyTables(from, db(), progress);
    } catch (const Cancelled&) {
        // The current data stays, so the backup made just before is dropped too.
        dropBackup();
        throw Cancelled(QStringLiteral("已取消恢复，当前数据保持原样。"));
    } catch (const hb::Error& e) {
        dropBackup();
        throw data::DataError(QStringLiteral("恢复到数据库服务器失败：%1\n没有恢复，当前数据保持原样。").arg(e.text()));
    }
    db().forgetSchema();
}

QString AdminStore::restore(const QString& file, const Progress& progress)
{
    const QString current = dm_.filePath(QStringLiteral("DB.mdb"));
    const QString shown = QDir::toNativeSeparators(file);
    const QString notRestored = QStringLiteral("\n没有恢复，当前数据保持原样。");
    if (platform::fileKind(file.toUtf8().toStdString()) != platform::FileKind::Regular)
        throw data::DataError(QStringLiteral("找不到文件 %1。").arg(shown));
    // Only a file database can be the chosen file itself; a server has no file to compare.
    if (!db().isServer() && QFileInfo(file).canonicalFilePath() == QFileInfo(current).canonicalFilePath())
        throw data::DataError(QStringLiteral("所选文件就是当前使用的数据库，不能用它恢复。"));
    if (legacy::isAccessFile(file))
        return restoreAccess(file, progress);

    // The candidate is checked where it is, before anything is copied. The
    // engine makes an index of the write-ahead log beside a file in that
    // mode; one that it made for this check goes again afterwards.
    struct MadeIndex {
        QString path;
        bool existed;
        ~MadeIndex()
        {
            if (!existed)
                QFile::remove(path);
        }
    } const madeIndex{file + QStringLiteral("-shm"),
                      platform::fileKind((file + QStringLiteral("-shm")).toUtf8().toStdString()) != platform::FileKind::Missing};
    data::ConnectionHandle candidate;
    try {
        candidate = openCandidate(file, progress);
    } catch (const Cancelled&) {
        throw Cancelled(QStringLiteral("已取消恢复，当前数据保持原样。"));
    } catch (const hb::Error& e) {
        throw data::DataError(QStringLiteral("所选文件 %1 不能用来恢复：%2。").arg(shown, e.text()) + notRestored);
    }

    QString copy;
    const bool wasOpen = db().isOpen();
    // A backup is made only when there is data: an open database or an existing DB.mdb. Otherwise
    // copy stays empty, and dropBackup and moveJournals do nothing with it.
    if (wasOpen || platform::fileKind(current.toUtf8().toStdString()) == platform::FileKind::Regular) {
        try {
            copy = backup(progress);
        } catch (const Cancelled&) {
            throw Cancelled(QStringLiteral("已取消恢复，当前数据保持原样。"));
        } catch (const hb::Error& e) {
            throw data::DataError(e.text() + notRestored);
        }
    }
    // Every failure after the backup drops it, since the current data then stays as it was.
    const auto dropBackup = [&copy] {
        if (!copy.isEmpty())
            QFile::remove(copy);
    };

    QString temp;
    try {
        temp = data::backups::copyBeside(candidate.get(), current, progress);
    } catch (const Cancelled&) {
        dropBackup();
        throw Cancelled(QStringLiteral("已取消恢复，当前数据保持原样。"));
    } catch (const hb::Error& e) {
        dropBackup();
        throw data::DataError(QStringLiteral("无法把所选文件 %1 复制到程序文件夹：%2。").arg(shown, e.text()) + notRestored);
    }
    // The chosen file is closed once its copy exists, before anything is replaced.
    candidate.reset();
    if (db().isServer()) {
        restoreIntoServer(temp, progress, dropBackup);
        return copy;
    }

    // The database is closed before its journals move and its file is replaced.
    db().close();
    // A journal beside DB.mdb belongs to the file it replaces: it goes with
    // that file's backup, so that it can never be applied to the new one.
    const QStringList moved = moveJournals(current, copy);
    const platform::Status placed = platform::replaceFile(temp.toUtf8().toStdString(), current.toUtf8().toStdString());
    // When the copy cannot be put in place, the journals go back, the copy and the backup are
    // removed, and the database is reopened if it was open.
    if (!placed) {
        moveJournals(copy, current);
        QFile::remove(temp);
        dropBackup();
        if (wasOpen)
            db().open(current);
        throw data::DataError(QStringLiteral("无法替换数据库文件：%1。")
                                  .arg(data::backups::writeProblem(dm_.programDir(), placed.error, QString::fromStdString(placed.message)))
                              + notRestored);
    }
    try {
        db().open(current);
    } catch (const data::DataError& e) {
        // A new file that will not open is replaced by the backup and gets its journals back; a
        // failed reopen is ignored so that the first error is the one thrown.
        if (!copy.isEmpty())
            platform::copyFileReplacing(copy.toUtf8().toStdString(), current.toUtf8().toStdString());
        moveJournals(copy, current);
        if (wasOpen) {
            try {
                db().open(current);
            } catch (const data::DataError&) {
            }
        }
        throw data::DataError(QStringLiteral("恢复的数据库无法打开（%1），已换回原来的数据。").arg(e.text()));
    }
    Q_UNUSED(moved);
    // The path of the backup, empty when there was nothing to back up.
    return copy;
}

} // namespace hb
