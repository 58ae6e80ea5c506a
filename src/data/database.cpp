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
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("内存不足");
        sqlite3_close(db);
        throw DataError(QStringLiteral("无法打开数据库 %1：%2").arg(fileName, msg));
    }
    // Two copies of the program on one file wait for each other.
    sqlite3_busy_timeout(db, 8000);
    sqlite3_extended_result_codes(db, 1);
    db_ = db;
    fileName_ = fileName;
    try {
        exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // Reads go through a memory map: with photos in the vehicle rows a
        // list touches one page per vehicle, and mapped pages cost no system
        // call each.
        exec(QStringLiteral("PRAGMA mmap_size = 2147418112"));
        schema::ensure(*this);
    } catch (const DataError& e) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw DataError(QStringLiteral("无法打开数据库 %1：%2").arg(fileName, e.text()));
    }
}

void Database::close()
{
    if (!db_)
        return;
    emit closing();
    sqlite3_close_v2(db_);
    db_ = nullptr;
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
    return db_;
}

void Database::raise(const QString& context) const
{
    QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("数据库没有连接");
    throw DataError(context.isEmpty() ? msg : context + QStringLiteral("：") + msg);
}

void Database::exec(const QString& sql)
{
    const QByteArray text = dialect::translate(sql).toUtf8();
    char* err = nullptr;
    if (sqlite3_exec(handle(), text.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_free(err);
        throw DataError(msg);
    }
    if (sql.contains(QLatin1String("create"), Qt::CaseInsensitive)
        || sql.contains(QLatin1String("alter"), Qt::CaseInsensitive)
        || sql.contains(QLatin1String("drop"), Qt::CaseInsensitive))
        forgetSchema();
}

void Database::begin()
{
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void Database::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void Database::rollback()
{
    if (db_ && !sqlite3_get_autocommit(db_))
        exec(QStringLiteral("ROLLBACK"));
}

QList<ColumnInfo> Database::columns(const QString& table)
{
    const QString key = table.toLower();
    auto it = columnCache_.constFind(key);
    if (it != columnCache_.constEnd())
        return *it;
    QList<ColumnInfo> cols;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString(table).replace(QLatin1Char('"'), QLatin1String("\"\""))).toUtf8();
    if (sqlite3_prepare_v2(handle(), sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        raise();
    while (sqlite3_step(st) == SQLITE_ROW) {
        ColumnInfo c;
        c.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        c.kind = kindOfDeclaredType(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))));
        cols << c;
    }
    sqlite3_finalize(st);
    columnCache_.insert(key, cols);
    return cols;
}

void Database::forgetSchema()
{
    columnCache_.clear();
}

Transaction::Transaction(Database& db) : db_(db)
{
    db_.begin();
}

Transaction::~Transaction()
{
    if (!done_) {
        try {
            db_.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    db_.commit();
    done_ = true;
}

} // namespace data
