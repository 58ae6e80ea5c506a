/*
 * Wraps one statement for either the embedded SQLite file or the PostgreSQL server. When pg_ is
 * set, each method forwards to PgStatement; otherwise it calls the sqlite3 API on st_, and SQLite
 * failures go to Database::raise, which reports them as DataError. A statement is prepared from
 * text, taken one at a time from a script with next, or borrowed from the connection's cache with
 * reused and given back with keep. bind maps each QVariant type to a SQLite binding and rounds
 * floating values to four decimals.
 */
#include "data/statement.h"

#include "data/database.h"
#include "data/display.h"
#include "data/pgdialect.h"
#include "data/pgstatement.h"

#include <QDate>
#include <QDateTime>
#include <cmath>
#include <sqlite3.h>

namespace hb {

namespace data {

void ConnectionCloser::operator()(sqlite3* db) const noexcept
{
    // sqlite3_close_v2 defers the actual close until every statement of the connection has been
    // finalized.
    sqlite3_close_v2(db);
}

void StatementFinalizer::operator()(sqlite3_stmt* st) const noexcept
{
    sqlite3_finalize(st);
}

double roundMoney(double v)
{
    // For example, 1.23456 becomes 12345.6, which rounds to 12346 and gives 1.2346.
    return std::round(v * 10000.0) / 10000.0;
}

void requireFinite(const QVariant& value, const QString& what)
{
    // Only double and float values are checked; integers, texts and every other type pass
    // unchanged.
    const int type = value.typeId();
    if (type != QMetaType::Double && type != QMetaType::Float)
        return;
    const double d = value.toDouble();
    if (std::isnan(d))
        throw DataError(QStringLiteral("%1的值不是数字，不能保存").arg(what));
    if (std::isinf(d))
        throw DataError(QStringLiteral("%1的值是无穷大，不能保存").arg(what));
}

Statement::Statement(Database& db, StatementHandle st) : db_(&db), st_(std::move(st)) {}
Statement::Statement(Database& db, std::unique_ptr<PgStatement> pg) : db_(&db), pg_(std::move(pg)) {}
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

bool Statement::isEmpty() const
{
    // On SQLite a null handle means preparing found only blanks or a comment.
    return pg_ ? pg_->isEmpty() : !st_;
}

Statement::Statement(Database& db, const QString& sql) : db_(&db)
{
    if (db.isServer()) {
        pg_ = std::make_unique<PgStatement>(db, sql);
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    // Only the first statement in the text is compiled, and any text after it is ignored.
    const int rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), int(utf8.size()), &st, nullptr);
    // The handle is stored before the error check, so whatever prepare returned is finalized even
    // when raise throws.
    st_.reset(st);
    if (rc != SQLITE_OK)
        db.raise();
}

Statement Statement::next(Database& db, const char** tail)
{
    if (db.isServer()) {
        const QString rest = QString::fromUtf8(*tail);
        // statementEnd counts characters, but *tail points at UTF-8 bytes, so the tail advances by
        // the byte length of the prefix; 序 counts as 3 bytes.
        const int end = dialect::statementEnd(rest, 0);
        *tail += rest.left(end).toUtf8().size();
        QString one = rest.left(end);
        if (one.endsWith(QLatin1Char(';')))
            one.chop(1);
        return Statement(db, std::make_unique<PgStatement>(db, one));
    }
    sqlite3_stmt* st = nullptr;
    const char* rest = nullptr;
    // A length of -1 reads up to the NUL; rest points just past the first statement, and st stays
    // null when only blanks or a comment were left.
    const int rc = sqlite3_prepare_v2(db.handle(), *tail, -1, &st, &rest);
    StatementHandle handle(st);
    if (rc != SQLITE_OK)
        db.raise();
    *tail = rest;
    return Statement(db, std::move(handle));
}

Statement Statement::reused(Database& db, const QString& sql)
{
    if (db.isServer())
        return Statement(db, sql);
    // When nothing is kept for this text, the handle is null and the statement is prepared afresh.
    if (StatementHandle kept = db.takePrepared(sql))
        return Statement(db, std::move(kept));
    return Statement(db, sql);
}

void Statement::keep(const QString& sql)
{
    if (pg_)
        return;
    // The handle moves into the connection's cache, so this Statement is left empty afterwards.
    db_->keepPrepared(sql, std::move(st_));
}

int Statement::parameterCount() const
{
    if (pg_)
        return pg_->parameterCount();
    return sqlite3_bind_parameter_count(st_.get());
}

QString Statement::parameterName(int i) const
{
    if (pg_)
        return pg_->parameterName(i);
    return QString::fromUtf8(sqlite3_bind_parameter_name(st_.get(), i));
}

void Statement::bind(int i, const QVariant& v)
{
    if (pg_) {
        pg_->bind(i, v);
        return;
    }
    sqlite3_stmt* st = st_.get();
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(st, i);
    } else {
        switch (v.typeId()) {
        default: {
            // The default case covers strings and every unlisted type; dates and date-times are
            // written as display texts.
            const QByteArray text = v.typeId() == QMetaType::QDate       ? display::date(v.toDate()).toUtf8()
                                    : v.typeId() == QMetaType::QDateTime ? display::dateTime(v.toDateTime()).toUtf8()
                                                                         : v.toString().toUtf8();
            // The byte length, so that a NUL character does not end the text.
            rc = sqlite3_bind_text64(st, i, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // An empty byte array is stored as NULL rather than as a zero-length blob.
            rc = b.isEmpty() ? sqlite3_bind_null(st, i)
                             : sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            if (!std::isfinite(v.toDouble())) // the parameter's name looked up only for the message
                requireFinite(v, QStringLiteral("参数“%1”").arg(parameterName(i).isEmpty() ? QString::number(i) : parameterName(i)));
            rc = sqlite3_bind_double(st, i, roundMoney(v.toDouble()));
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            // Bool is stored as 0 or 1; integer types are not rounded.
            rc = sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        }
    }
    if (rc != SQLITE_OK)
        db_->raise();
}

void Statement::bindKept(int i, const QVariant& v)
{
    if (pg_ || v.typeId() != QMetaType::QByteArray) {
        bind(i, v);
        return;
    }
    // The variant holds the bytes; data() of its own byte array stays valid
    // while the variant is neither changed nor destroyed.
    const QByteArray* b = static_cast<const QByteArray*>(v.constData());
    // SQLITE_STATIC makes SQLite read the bytes in place without copying them, so the variant must
    // stay unchanged until the statement has run and been reset.
    const int rc = b->isEmpty() ? sqlite3_bind_null(st_.get(), i)
                                : sqlite3_bind_blob64(st_.get(), i, b->constData(), sqlite3_uint64(b->size()), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        db_->raise();
}

void Statement::bindInt64(int i, qint64 value)
{
    if (pg_) {
        pg_->bind(i, value);
        return;
    }
    if (sqlite3_bind_int64(st_.get(), i, value) != SQLITE_OK)
        db_->raise();
}

bool Statement::step()
{
    if (pg_)
        return pg_->step();
    const int rc = sqlite3_step(st_.get());
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    db_->raise();
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    if (pg_) {
        pg_->reset();
        return;
    }
    sqlite3_reset(st_.get());
    // Bindings are cleared too, so a parameter left unbound on the next run is NULL.
    sqlite3_clear_bindings(st_.get());
}

qint64 Statement::changes() const
{
    // On SQLite this is the count for the connection's most recent insert, update or delete, not
    // for this statement alone.
    return pg_ ? pg_->changes() : sqlite3_changes64(db_->handle());
}

int Statement::columnCount() const
{
    return pg_ ? pg_->columnCount() : sqlite3_column_count(st_.get());
}

QString Statement::columnName(int i) const
{
    return pg_ ? pg_->columnName(i) : QString::fromUtf8(sqlite3_column_name(st_.get(), i));
}

QString Statement::declaredType(int i) const
{
    return pg_ ? pg_->declaredType(i) : QString::fromUtf8(sqlite3_column_decltype(st_.get(), i));
}

QString Statement::tableName(int i) const
{
    return pg_ ? pg_->tableName(i) : QString::fromUtf8(sqlite3_column_table_name(st_.get(), i));
}

QString Statement::originName(int i) const
{
    return pg_ ? pg_->originName(i) : QString::fromUtf8(sqlite3_column_origin_name(st_.get(), i));
}

qint64 Statement::rowsKnown() const
{
    // SQLite never knows the row count before the rows are read.
    return pg_ ? pg_->resultRows() : -1;
}

void Statement::moveTo(qint64 row)
{
    Q_ASSERT(pg_);
    // On SQLite, moveTo does nothing, apart from the assertion in debug builds.
    if (pg_)
        pg_->moveTo(int(row));
}

CellType Statement::cellType(int i) const
{
    if (pg_)
        return pg_->cellType(i);
    switch (sqlite3_column_type(st_.get(), i)) {
    case SQLITE_INTEGER:
        return CellType::Integer;
    case SQLITE_FLOAT:
        return CellType::Real;
    case SQLITE_TEXT:
        return CellType::Text;
    case SQLITE_BLOB:
        return CellType::Blob;
    default:
        return CellType::Null;
    }
}

bool Statement::isNull(int i) const
{
    return pg_ ? pg_->isNull(i) : sqlite3_column_type(st_.get(), i) == SQLITE_NULL;
}

qint64 Statement::int64(int i) const
{
    return pg_ ? pg_->int64(i) : sqlite3_column_int64(st_.get(), i);
}

double Statement::real(int i) const
{
    return pg_ ? pg_->real(i) : sqlite3_column_double(st_.get(), i);
}

const char* Statement::textData(int i, int* length) const
{
    if (pg_)
        return pg_->textData(i, length);
    // SQLite gives null for a NULL cell; the length is read after the text, so it counts the
    // converted text, and null becomes an empty string of length 0.
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st_.get(), i));
    *length = sqlite3_column_bytes(st_.get(), i);
    return p ? p : "";
}

QString Statement::text(int i) const
{
    int n = 0;
    const char* p = textData(i, &n);
    // The length is passed so that a NUL inside the text is kept.
    return QString::fromUtf8(p, n);
}

QByteArray Statement::blob(int i) const
{
    if (pg_)
        return pg_->blob(i);
    const void* p = sqlite3_column_blob(st_.get(), i);
    const int n = sqlite3_column_bytes(st_.get(), i);
    // A NULL cell and a zero-length blob both give an empty QByteArray.
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

QString Statement::sql() const
{
    if (pg_)
        return pg_->sql();
    // sqlite3_sql returns the text the statement was prepared from.
    return QString::fromUtf8(sqlite3_sql(st_.get()));
}

} // namespace data

} // namespace hb
