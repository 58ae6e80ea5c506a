#include "data/database.h"

#include "data/dialect.h"
#include "data/schema.h"

#include <sqlite3.h>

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

void Database::open(const QString& fileName)
{
    close();
    sqlite3* db = nullptr;
    const QByteArray path = fileName.toUtf8();
    const int rc = sqlite3_open_v2(path.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    ConnectionHandle owner(db); // closed on every way out
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("内存不足");
        throw DataError(QStringLiteral("无法打开数据库 %1：%2").arg(fileName, msg));
    }
    // Two copies of the program on one file wait for each other.
    sqlite3_busy_timeout(db, 8000);
    sqlite3_extended_result_codes(db, 1);
    db_ = std::move(owner);
    fileName_ = fileName;
    try {
        exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // Reads go through a memory map: with photos in the vehicle rows a
        // list touches one page per vehicle, and mapped pages cost no system
        // call each.
        exec(QStringLiteral("PRAGMA mmap_size = 2147418112"));
        schema::ensure(*this);
    } catch (const DataError& e) {
        db_.reset();
        throw DataError(QStringLiteral("无法打开数据库 %1：%2").arg(fileName, e.text()));
    }
}

void Database::close()
{
    if (!db_)
        return;
    emit closing();
    db_.reset();
    columnCache_.clear();
}

bool Database::isOpen() const
{
    return db_ != nullptr;
}

sqlite3* Database::handle() const
{
    if (!db_)
        throw DataError(QStringLiteral("数据库没有连接"));
    return db_.get();
}

void Database::raise(const QString& context) const
{
    QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_.get())) : QStringLiteral("数据库没有连接");
    throw DataError(context.isEmpty() ? msg : context + QStringLiteral("：") + msg);
}

void Database::exec(const QString& sql)
{
    const QByteArray text = dialect::translate(sql).toUtf8();
    char* err = nullptr;
    if (sqlite3_exec(handle(), text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db_.get()));
        sqlite3_free(err);
        throw DataError(msg);
    }
    if (sql.contains(QLatin1String("create"), Qt::CaseInsensitive)
        || sql.contains(QLatin1String("alter"), Qt::CaseInsensitive)
        || sql.contains(QLatin1String("drop"), Qt::CaseInsensitive))
        forgetSchema();
}

QList<ColumnInfo> Database::columns(const QString& table)
{
    const QString key = table.toLower();
    auto it = columnCache_.constFind(key);
    if (it != columnCache_.constEnd())
        return *it;
    QList<ColumnInfo> cols;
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

void Database::forgetSchema()
{
    columnCache_.clear();
}

namespace {
// Savepoints nest by name: each rollback or release reaches the newest one,
// which is always the innermost Transaction still alive.
const QString Savepoint = QStringLiteral("hb_transaction");
} // namespace

Transaction::Transaction(Database& db) : db_(db), nested_(!sqlite3_get_autocommit(db.handle()))
{
    db_.exec(nested_ ? QStringLiteral("SAVEPOINT ") + Savepoint : QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (done_ || !db_.isOpen() || sqlite3_get_autocommit(db_.handle()))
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
