#include "data/database.h"

#include "data/dbfile.h"
#include "data/dialect.h"
#include "data/schema.h"
#include "platform/fileops.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <sqlite3.h>

namespace hb {

namespace data {

ColumnKind kindOfDeclaredType(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t == QLatin1String("DATETEXT"))
        return ColumnKind::Date;
    if (t == QLatin1String("DATETIMETEXT"))
        return ColumnKind::DateTime;
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("IMAGE")))
        return ColumnKind::Image;
    if (t.contains(QLatin1String("INT")))
        return ColumnKind::Integer;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA"))
        || t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("MONEY"))
        || t.contains(QLatin1String("NUMERIC")))
        return ColumnKind::Real;
    return ColumnKind::Text;
}

Database::Database(QObject* parent) : QObject(parent) {}

Database::~Database()
{
    close();
}

namespace {

// A file the program must not change: the system refuses to write it or its
// folder (where the rollback journal is made), or it is marked read-only for
// everybody. The administrator account (root) may write such a file all the
// same, but the mark still says that the file is not to be changed.
bool mayNotWrite(const QFileInfo& file)
{
    const auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    for (const QFileInfo& f : {file, QFileInfo(file.absolutePath())})
        if (!f.isWritable() || !(f.permissions() & anyWrite))
            return true;
    return false;
}

// What start-up can see of a file without reading all of it: the engine
// can read its header and its list of tables, and the file is as long as its
// header says. Throws DataError with the reason when the file is no database
// or is damaged, and with the engine's text for any other failure: a file
// that another program holds locked is not damaged. Deeper damage is found by
// the full check that runs in the background (data/integritycheck.h).
void checkReadable(sqlite3* db, const QString& file)
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &raw, nullptr);
    const StatementHandle st(raw);
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        }
    const QString restore = QStringLiteral("，请换上备份的数据库");
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        if ((rc & 0xff) == SQLITE_NOTADB)
            throw DataError(QStringLiteral("文件不是数据库（%1）").arg(msg) + restore);
        if ((rc & 0xff) == SQLITE_CORRUPT)
            throw DataError(QStringLiteral("数据库文件已经损坏（%1）").arg(msg) + restore);
        throw DataError(msg);
    }
    const std::optional<dbfile::Header> h = dbfile::readHeader(file);
    const qint64 size = QFileInfo(file).size();
    if (h && h->pagesValid && size < qint64(h->pages) * h->pageSize)
        throw DataError(QStringLiteral("数据库文件已经损坏（文件只有 %1 字节，比数据库应有的 %2 字节短，可能没有复制完整）")
                            .arg(size)
                            .arg(qint64(h->pages) * h->pageSize)
                        + restore);
}

// Size and time of the last change: enough to tell whether opening changed
// a file (rolling back a journal writes into it).
struct FileState {
    qint64 size = -1;
    QDateTime modified;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const QString& file)
{
    const QFileInfo info(file);
    return info.exists() ? FileState{info.size(), info.lastModified()} : FileState{};
}

// Called by the engine while another connection (another copy of the
// program, the background check) holds a lock this one needs: waits up to
// eight seconds, and first asks readers that can give way to do so.
int waitWhileBusy(void* self, int count)
{
    if (count == 0)
        static_cast<Database*>(self)->giveWay();
    if (count >= 800)
        return 0;
    sqlite3_sleep(10);
    return 1;
}

} // namespace

void Database::open(const QString& fileName)
{
    close();
    notices_.clear();
    const QFileInfo info(fileName);
    const bool existed = info.exists();
    const FileState before = stateOf(fileName);
    // The claim that the file is unchanged is made only when it is so.
    const auto refuse = [&fileName, &before](const QString& reason) {
        const QString outcome = stateOf(fileName) == before ? QStringLiteral("文件保持原样，没有作任何改动。")
                                                            : QStringLiteral("打开时文件已被改动（上次中断时留下的日志已写回文件）。");
        return DataError(QStringLiteral("无法使用数据库 %1：%2。\n").arg(fileName, reason) + outcome);
    };
    // An empty file would be taken for an empty database and get the schema;
    // it is more likely a copy that went wrong.
    if (existed && info.size() == 0)
        throw refuse(QStringLiteral("文件是空的（0 字节），不是数据库"));
    uncleanEnd_ = false;
    if (runMarker_ && existed) {
        // Before the engine sees the file: a journal that a killed run left
        // is rolled back into the file only when it belongs to this file.
        platform::removeTempLeftovers(QFile::encodeName(dbfile::markerOf(fileName)).toStdString());
        uncleanEnd_ = dbfile::readMarker(fileName).present;
        try {
            const QString setAside = dbfile::setAsideForeignJournal(fileName, QDir(info.absolutePath()).filePath(QStringLiteral("备份")));
            if (!setAside.isEmpty()) {
                notices_ << setAside;
                uncleanEnd_ = true;
            }
        } catch (const hb::Error& e) {
            throw refuse(e.text() + QStringLiteral("；为了不损坏数据库，没有打开它"));
        }
    }
    bool readOnly = existed && mayNotWrite(info);
    sqlite3* db = nullptr;
    const QByteArray path = fileName.toUtf8();
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    // The connection belongs to the thread that opens it (the window thread);
    // without sqlite3's own locking every value read costs no mutex.
    const int rc = sqlite3_open_v2(path.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    ConnectionHandle owner(db); // closed on every way out
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("内存不足");
        throw DataError(QStringLiteral("无法打开数据库 %1：%2").arg(fileName, msg));
    }
    // The system may still refuse writing: the engine then opened for reading.
    readOnly = readOnly || sqlite3_db_readonly(db, "main") == 1;
    // Two copies of the program on one file wait for each other; the
    // background check gives way.
    sqlite3_busy_handler(db, waitWhileBusy, this);
    sqlite3_extended_result_codes(db, 1);
    db_ = std::move(owner);
    fileName_ = fileName;
    try {
        exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // Reads go through a memory map: with photos in the vehicle rows a
        // list touches one page per vehicle, and mapped pages cost no system
        // call each.
        exec(QStringLiteral("PRAGMA mmap_size = 2147418112"));
        // Nothing is written before the file is known to be readable and to
        // hold this program's tables at a version it knows.
        checkReadable(db_.get(), fileName);
        const schema::Inspection found = schema::inspect(*this);
        const schema::Content content = found.content;
        if (readOnly) {
            if (content == schema::Content::Empty)
                throw DataError(QStringLiteral("数据库是空的，而且不能写入"));
            notices_ << QStringLiteral("数据库 %1 是只读的（或者它所在的文件夹不能写入）：可以查看数据，但不能保存任何修改。"
                                       "请去掉只读属性后重新启动程序。").arg(fileName);
        } else {
            // A save reported as done survives a power cut: the rollback
            // journal with synchronous=EXTRA syncs the database, then the
            // folder after the journal is deleted, so a journal that a cut
            // brought back cannot undo a commit. The journal lives only while
            // a transaction runs, so the program folder holds nothing but
            // DB.mdb between saves and a copied folder carries all data (a
            // write-ahead log would keep changes in DB.mdb-wal until a
            // checkpoint). A database another copy of the program holds open
            // in WAL mode stays in it; EXTRA keeps its saves as safe.
            if (content != schema::Content::Unversioned)
                sqlite3_exec(db_.get(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
            exec(QStringLiteral("PRAGMA synchronous = EXTRA"));
            notices_ << schema::ensure(*this, found);
            if (runMarker_)
                markInUse();
        }
    } catch (const DataError& e) {
        db_.reset();
        const QStringList told = notices_; // a journal set aside
        notices_.clear();
        if (existed) {
            const DataError refused = refuse(e.text());
            throw told.isEmpty() ? refused : DataError(refused.text() + QLatin1Char('\n') + told.join(QLatin1Char('\n')));
        }
        // A new database that could not be made is not kept.
        QFile::remove(fileName);
        throw DataError(QStringLiteral("无法建立数据库 %1：%2").arg(fileName, e.text()));
    }
}

// The file gets a new identity for this run, announced first in the marker
// beside it: a journal that a kill leaves during the run then shows which file
// it belongs to, and a copy of the file made before the run differs from it.
void Database::markInUse()
{
    const quint32 identity = QRandomGenerator::system()->generate() | 1u;
    const std::optional<dbfile::Header> h = dbfile::readHeader(fileName_);
    try {
        // The counter the file has once the identity is written: a copy made
        // before (a backup starts afresh at 1) has not reached it.
        dbfile::writeMarker(fileName_, identity, (h ? h->changeCounter : 0) + 1);
    } catch (const hb::Error& e) {
        notices_ << e.text();
        return;
    }
    markerWritten_ = true;
    try {
        exec(QStringLiteral("PRAGMA application_id = %1").arg(qint32(identity)));
    } catch (const DataError& e) {
        // The file keeps its identity; a marker that does not name it would
        // only set a journal of this run aside.
        dbfile::removeMarker(fileName_);
        markerWritten_ = false;
        notices_ << QStringLiteral("无法在数据库中记下本次运行的标识（%1）。").arg(e.text());
    }
}

void Database::close()
{
    if (!isOpen())
        return;
    emit closing();
    prepared_.clear(); // finalized before the connection goes
    db_.reset();
    pg_.reset();
    serverTables_.clear();
    serverColumns_.clear();
    columnCache_.clear();
    planCache_.clear();
    if (markerWritten_)
        dbfile::removeMarker(fileName_);
    markerWritten_ = false;
}

void Database::giveWay()
{
    if (giveWay_)
        giveWay_();
}

ProgressScope::ProgressScope(Database& db, std::function<bool()> keepGoing) : db_(db), keepGoing_(std::move(keepGoing))
{
    ++db_.busy_;
    if (db_.isServer()) {
        db_.serverKeepGoing_ = keepGoing_;
        return;
    }
    sqlite3_progress_handler(db_.handle(), 4000, [](void* self) {
        auto* scope = static_cast<ProgressScope*>(self);
        return scope->keepGoing_() ? 0 : 1;
    }, this);
}

ProgressScope::~ProgressScope()
{
    if (db_.isOpen() && !db_.isServer())
        sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr);
    db_.serverKeepGoing_ = nullptr;
    --db_.busy_;
}

bool Database::isOpen() const
{
    return db_ != nullptr || pg_ != nullptr;
}

sqlite3* Database::handle() const
{
    if (pg_)
        throw DataError(QStringLiteral("数据在数据库服务器 %1 上，此功能只用于本机的数据库文件").arg(serverInfo_.label()));
    if (!db_)
        throw DataError(QStringLiteral("数据库没有连接"));
    return db_.get();
}

void Database::raise(const QString& context) const
{
    QString msg = pg_ ? serverMessage(pg_.get()) : db_ ? QString::fromUtf8(sqlite3_errmsg(db_.get())) : QStringLiteral("数据库没有连接");
    throw DataError(context.isEmpty() ? msg : context + QStringLiteral("：") + msg);
}

void Database::exec(const QString& sql)
{
    if (isServer()) {
        execOnServer(dialect::translate(sql));
    } else {
        execOnFile(dialect::translate(sql));
    }
    if (sql.contains(QLatin1String("create"), Qt::CaseInsensitive)
        || sql.contains(QLatin1String("alter"), Qt::CaseInsensitive)
        || sql.contains(QLatin1String("drop"), Qt::CaseInsensitive))
        forgetSchema();
}

void Database::execOnFile(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    char* err = nullptr;
    if (sqlite3_exec(handle(), text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db_.get()));
        sqlite3_free(err);
        throw DataError(msg);
    }
}

QList<ColumnInfo> Database::columns(const QString& table)
{
    const QString key = table.toLower();
    auto it = columnCache_.constFind(key);
    if (it != columnCache_.constEnd())
        return *it;
    QList<ColumnInfo> cols;
    if (isServer()) {
        cols = serverColumns(table);
        columnCache_.insert(key, cols);
        return cols;
    }
    Statement st(*this, QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(table).replace(QLatin1Char('"'), QLatin1String("\"\""))));
    while (st.step()) {
        ColumnInfo c;
        c.name = st.text(1);
        c.kind = kindOfDeclaredType(st.text(2));
        cols << c;
    }
    columnCache_.insert(key, cols);
    return cols;
}

dialect::SelectPlan Database::selectPlan(const QString& sql)
{
    const auto it = planCache_.constFind(sql);
    if (it != planCache_.constEnd())
        return *it;
    const dialect::SelectPlan plan = dialect::planSelect(sql, [this](const QString& table) {
        QList<dialect::TableColumn> cols;
        for (const ColumnInfo& c : columns(table))
            cols << dialect::TableColumn{c.name, c.kind == ColumnKind::Image};
        return cols;
    }, isServer());
    // Statements typed into the console are many and seldom repeated.
    if (planCache_.size() >= 1000)
        planCache_.clear();
    planCache_.insert(sql, plan);
    return plan;
}

void Database::forgetSchema()
{
    columnCache_.clear();
    planCache_.clear();
    prepared_.clear();
}

StatementHandle Database::takePrepared(const QString& sql)
{
    const auto it = prepared_.find(sql);
    if (it == prepared_.end())
        return nullptr;
    StatementHandle st = std::move(it->second);
    prepared_.erase(it);
    return st;
}

void Database::keepPrepared(const QString& sql, StatementHandle statement)
{
    if (!statement || !db_)
        return;
    sqlite3_reset(statement.get());
    sqlite3_clear_bindings(statement.get());
    // Statements typed into the console are many and seldom repeated.
    if (prepared_.size() >= 64)
        prepared_.clear();
    prepared_[sql] = std::move(statement);
}

namespace {
// Savepoints nest by name: each rollback or release reaches the newest one,
// which is always the innermost Transaction still alive.
const QString Savepoint = QStringLiteral("hb_transaction");
} // namespace

bool Database::inTransaction() const
{
    if (pg_)
        return inServerTransaction();
    return !sqlite3_get_autocommit(handle());
}

Transaction::Transaction(Database& db) : db_(db), nested_(db.inTransaction())
{
    db_.exec(nested_ ? QStringLiteral("SAVEPOINT ") + Savepoint : QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (done_ || !db_.isOpen() || !db_.inTransaction())
        return; // committed, or the engine already ended it
    try {
        if (nested_)
            db_.exec(QStringLiteral("ROLLBACK TO ") + Savepoint + QStringLiteral("; RELEASE ") + Savepoint);
        else
            db_.exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
    }
}

void Transaction::commit()
{
    if (done_)
        return;
    db_.exec(nested_ ? QStringLiteral("RELEASE ") + Savepoint : QStringLiteral("COMMIT"));
    done_ = true;
}

} // namespace data

} // namespace hb
