/*
 * Runs one statement against a PostgreSQL server through libpq and serves its rows from the whole
 * result kept in memory. The constructor takes the server form of the SQL and its parameter names
 * from the database's serverTexts_ cache, making and storing them on a miss. The bind methods then
 * fill four parallel per-parameter vectors: text, null flag, binary flag and type. The first step
 * sends everything in one call, keeps the result and moves row_ through 0..rows_-1. describe
 * learns the columns without running, through an unnamed prepared statement. Both it and run fill
 * types_, which the typed readers consult.
 */
#include "data/pgstatement.h"

#include "data/database.h"
#include "data/display.h"
#include "data/pgdialect.h"
#include "data/statement.h"

#include <QDate>
#include <QDateTime>
#include <QThread>
#include <charconv>
#include <libpq-fe.h>

namespace hb {

namespace data {

namespace {

// Type numbers of the server's built-in types.
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    DateOid = 1082,
    TimestampOid = 1114,
    NumericOid = 1700,
};

} // namespace

// The deleter of PgResultHandle: a result is freed with PQclear whenever its handle is reset or
// destroyed.
void PgResultClearer::operator()(pg_result* result) const noexcept
{
    PQclear(result);
}

PgStatement::PgStatement(Database& db, const QString& sql) : db_(&db), sql_(sql)
{
    // The cache is keyed by the statement as the layer wrote it, so each distinct text is
    // translated once per database.
    auto known = db.serverTexts_.constFind(sql);
    if (known == db.serverTexts_.constEnd()) {
        Database::ServerText t;
        t.text = dialect::toPostgres(sql, &t.names).toUtf8();
        // Statements typed into the console are many and seldom repeated.
        if (db.serverTexts_.size() >= 1000)
            db.serverTexts_.clear();
        known = db.serverTexts_.insert(sql, t);
    }
    // Every parameter starts as SQL NULL with type 0, so one left unbound is sent as NULL rather
    // than failing.
    server_ = known->text;
    names_ = known->names;
    values_.resize(names_.size());
    isNull_.assign(names_.size(), true);
    isBytes_.assign(names_.size(), false);
    paramTypes_.assign(names_.size(), 0);
}

void PgStatement::bindNull(int i)
{
    // Parameters are numbered from 1; 0 or anything above parameterCount() throws before a vector
    // is touched.
    if (i < 1 || i > int(values_.size()))
        throw DataError(QStringLiteral("参数序号 %1 超出范围").arg(i));
    values_[size_t(i - 1)].clear();
    isNull_[size_t(i - 1)] = true;
    isBytes_[size_t(i - 1)] = false;
    paramTypes_[size_t(i - 1)] = 0; // the server infers it from the statement
}

void PgStatement::bindText(int i, const QByteArray& utf8)
{
    // bindNull checks the range and clears the binary flag and type first, so a parameter rebound
    // from a number to text loses its Float8 or Int8 type.
    bindNull(i);
    values_[size_t(i - 1)] = utf8;
    isNull_[size_t(i - 1)] = false;
}

void PgStatement::bindBytes(int i, const QByteArray& bytes)
{
    // Format 1 sends the bytes as they are, with no escaping, while text parameters go in format
    // 0.
    bindText(i, bytes);
    isBytes_[size_t(i - 1)] = true;
}

void PgStatement::bind(int i, const QVariant& v)
{
    // An invalid or null variant becomes SQL NULL.
    if (!v.isValid() || v.isNull()) {
        bindNull(i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QDate:
        bindText(i, display::date(v.toDate()).toUtf8());
        break;
    case QMetaType::QDateTime:
        bindText(i, display::dateTime(v.toDateTime()).toUtf8());
        break;
    case QMetaType::QByteArray:
        // An empty byte array is stored as NULL, not as an empty picture.
        if (v.toByteArray().isEmpty())
            bindNull(i);
        else
            bindBytes(i, v.toByteArray());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        requireFinite(v, QStringLiteral("参数“%1”").arg(parameterName(i).isEmpty() ? QString::number(i) : parameterName(i)));
        // Seventeen significant digits let the server read back the same double. The explicit
        // Float8 type keeps the server from inferring a narrower one.
        bindText(i, QByteArray::number(roundMoney(v.toDouble()), 'g', 17));
        paramTypes_[size_t(i - 1)] = Float8Oid;
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        // A bool goes through toLongLong as 0 or 1, sent as a bigint like every other integer
        // kind.
        bindText(i, QByteArray::number(v.toLongLong()));
        paramTypes_[size_t(i - 1)] = Int8Oid;
        break;
    default: {
        // Every other type, strings included, is sent as its QString form.
        const QByteArray text = v.toString().toUtf8();
        // The server's texts end at a NUL character: refused, never cut.
        if (text.contains('\0'))
            throw DataError(QStringLiteral("参数“%1”的文字中含有空字符（编码为 0 的字符），数据库服务器不能保存，请删去后再保存。")
                                .arg(parameterName(i).isEmpty() ? QString::number(i) : parameterName(i)),
                            true);
        bindText(i, text);
        break;
    }
    }
}

void PgStatement::run()
{
    // libpq takes parallel arrays. A null parameter is a null pointer, and the lengths are read
    // only for binary parameters.
    std::vector<const char*> values(values_.size());
    std::vector<int> lengths(values_.size()), formats(values_.size());
    for (size_t k = 0; k < values_.size(); ++k) {
        values[k] = isNull_[k] ? nullptr : values_[k].constData();
        lengths[k] = int(values_[k].size());
        formats[k] = isBytes_[k] ? 1 : 0;
    }
    pg_conn* connection = db_->server();
    // Without the keep-going check the call blocks until the whole result arrives.
    if (!db_->serverKeepGoing_) {
        result_.reset(PQexecParams(connection, server_.constData(), int(values.size()), paramTypes_.data(), values.data(),
                                   lengths.data(), formats.data(), 0));
    } else {
        // Someone may stop the statement (the SQL console's "停止"): it
        // runs while the question is asked now and then, and a stop
        // cancels it on the server.
        if (!PQsendQueryParams(connection, server_.constData(), int(values.size()), paramTypes_.data(), values.data(),
                               lengths.data(), formats.data(), 0))
            db_->checkResult(nullptr);
        bool cancelled = false;
        // Polls every 5 ms until the result is complete or reading fails. The cancel is sent at
        // most once, and its own error text in why is not used.
        while (PQconsumeInput(connection) && PQisBusy(connection)) {
            if (!cancelled && !db_->serverKeepGoing_()) {
                cancelled = true;
                if (PGcancel* cancel = PQgetCancel(connection)) {
                    char why[256];
                    PQcancel(cancel, why, sizeof why);
                    PQfreeCancel(cancel);
                }
            }
            QThread::msleep(5);
        }
        // The first result that failed, else the last.
        result_.reset();
        // Every result must be drained before the connection takes another command. Among OK,
        // failed, OK, the failed one is kept and the others are cleared.
        while (PGresult* r = PQgetResult(connection)) {
            const bool failed = PQresultStatus(r) == PGRES_FATAL_ERROR;
            if (!result_ || (failed && PQresultStatus(result_.get()) != PGRES_FATAL_ERROR))
                result_.reset(r);
            else
                PQclear(r);
        }
    }
    db_->checkResult(result_.get());
    ran_ = true;
    row_ = -1;
    // row_ starts at -1 so the first step lands on row 0.
    rows_ = PQntuples(result_.get());
    const char* tuples = PQcmdTuples(result_.get());
    // PQcmdTuples gives an empty string when the statement reports no count, read here as 0
    // changes.
    changes_ = tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
    types_.clear();
    // The run's own column types replace any that describe found, and described_ stops later
    // column questions from preparing again.
    for (int c = 0; c < PQnfields(result_.get()); ++c)
        types_.push_back(PQftype(result_.get(), c));
    described_ = true;
}

void PgStatement::describe()
{
    // The description is made at most once per statement object.
    if (described_)
        return;
    // The columns without running the statement: an unnamed prepared
    // statement, described and left to the next one.
    PgResultHandle prepared(PQprepare(db_->server(), "", server_.constData(), int(values_.size()), nullptr));
    db_->checkResult(prepared.get());
    // result_ now holds a description with no rows; ran_ stays false, so every cell reads as null
    // until a step runs the statement.
    result_.reset(PQdescribePrepared(db_->server(), ""));
    db_->checkResult(result_.get());
    types_.clear();
    for (int c = 0; c < PQnfields(result_.get()); ++c)
        types_.push_back(PQftype(result_.get(), c));
    described_ = true;
}

bool PgStatement::step()
{
    // Only the first step after construction or reset sends the statement.
    if (!ran_)
        run();
    // With rows_ = 2, successive steps move row_ from -1 to 0 and to 1, then stop at 2 returning
    // false. A row_ at rows_ makes isNull true for every column.
    if (row_ + 1 >= rows_) {
        row_ = rows_;
        return false;
    }
    ++row_;
    return true;
}

void PgStatement::reset()
{
    // Bindings, result_ and the column types stay, so the next step reruns the same statement with
    // the same values.
    ran_ = false;
    row_ = -1;
    rows_ = 0;
}

int PgStatement::columnCount()
{
    describe();
    return PQnfields(result_.get());
}

QString PgStatement::columnName(int i)
{
    describe();
    return QString::fromUtf8(PQfname(result_.get(), i));
}

CellType PgStatement::cellType(int i) const
{
    if (isNull(i))
        return CellType::Null;
    // Dates and timestamps fall to Text, which the query side parses by column kind.
    switch (types_[size_t(i)]) {
    case BoolOid:
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
        return CellType::Integer;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return CellType::Real;
    case ByteaOid:
        return CellType::Blob;
    default:
        return CellType::Text;
    }
}

bool PgStatement::isNull(int i) const
{
    // PQgetisnull is reached only for a row inside the result.
    return !ran_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_.get(), row_, i);
}

qint64 PgStatement::int64(int i) const
{
    if (isNull(i))
        return 0;
    const char* v = PQgetvalue(result_.get(), row_, i);
    // Booleans arrive in text form as 't' or 'f'.
    if (types_[size_t(i)] == BoolOid)
        return *v == 't' ? 1 : 0;
    const char* end = v + PQgetlength(result_.get(), row_, i);
    qint64 n = 0;
    // The whole text must parse as an integer. Otherwise, as with "12.5" from a numeric, the value
    // goes through real and is truncated to 12.
    const auto [at, error] = std::from_chars(v, end, n);
    return error == std::errc() && at == end ? n : qint64(real(i));
}

double PgStatement::real(int i) const
{
    if (isNull(i))
        return 0;
    // The server writes numbers in the C form whatever the user's locale.
    const char* v = PQgetvalue(result_.get(), row_, i);
    const char* end = v + PQgetlength(result_.get(), row_, i);
    double d = 0;
    // from_chars ignores the locale, matching the server's output. The fallback reads the forms
    // from_chars rejects.
    const auto [at, error] = std::from_chars(v, end, d);
    if (error == std::errc() && at == end)
        return d;
    return QByteArray(v, int(end - v)).toDouble(); // "Infinity", "NaN"
}

const char* PgStatement::textData(int i, int* length) const
{
    // A null cell gives length 0 and a pointer that is still valid to read.
    if (isNull(i)) {
        *length = 0;
        return "";
    }
    *length = PQgetlength(result_.get(), row_, i);
    // The pointer lives in result_ and stays valid until the next run or describe replaces it.
    return PQgetvalue(result_.get(), row_, i);
}

QByteArray PgStatement::blob(int i) const
{
    if (isNull(i))
        return QByteArray();
    const char* v = PQgetvalue(result_.get(), row_, i);
    // Only bytea columns are unescaped; any other column's text is returned as raw bytes.
    if (types_[size_t(i)] != ByteaOid)
        return QByteArray(v, PQgetlength(result_.get(), row_, i));
    size_t n = 0;
    // Results are asked for in text format, so bytea arrives escaped. It is decoded into a new
    // buffer, copied and freed.
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
    if (!raw)
        throw DataError(QStringLiteral("内存不足"));
    QByteArray bytes(reinterpret_cast<const char*>(raw), qsizetype(n));
    PQfreemem(raw);
    return bytes;
}

QString PgStatement::declaredType(int i)
{
    describe();
    // A computed column belongs to no table and gets an empty type, which the query reads as text.
    if (PQftable(result_.get(), i) == InvalidOid)
        return QString();
    switch (types_[size_t(i)]) {
    case BoolOid:
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
        return QStringLiteral("INTEGER");
    case Float4Oid:
    case Float8Oid:
        return QStringLiteral("REAL");
    case NumericOid:
        return QStringLiteral("MONEY");
    case DateOid:
        return QStringLiteral("DATETEXT");
    case TimestampOid:
        return QStringLiteral("DATETIMETEXT");
    case ByteaOid:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("TEXT");
    }
}

QString PgStatement::tableName(int i)
{
    describe();
    const Oid table = PQftable(result_.get(), i);
    // The table number is turned into a name by the database object; computed columns give an
    // empty name.
    return table == InvalidOid ? QString() : db_->serverTableName(table);
}

QString PgStatement::originName(int i)
{
    describe();
    const Oid table = PQftable(result_.get(), i);
    const int column = PQftablecol(result_.get(), i);
    // PQftablecol is 0 for a column that is not a plain table column, so such columns get no
    // origin.
    return table == InvalidOid || column <= 0 ? QString() : db_->serverColumnName(table, column);
}

} // namespace data

} // namespace hb
