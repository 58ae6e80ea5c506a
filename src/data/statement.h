#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace hb {

namespace data {

class Database;
class PgStatement;

// What a result cell holds.
enum class CellType { Null, Integer, Real, Text, Blob };

// Every handle of the engine lives in one of these, so that it is given back
// on every path, an exception included.
struct ConnectionCloser {
    void operator()(sqlite3* db) const noexcept;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* st) const noexcept;
};
using ConnectionHandle = std::unique_ptr<sqlite3, ConnectionCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Numbers are written rounded to four decimals (money stays exact to 1/10000).
double roundMoney(double v);

// Refuses a number that cannot be stored (infinite or not a number) with a
// message naming what it was meant for; other values pass.
void requireFinite(const QVariant& value, const QString& what);

// One prepared statement of the connection.
class Statement {
public:
    // Prepares sql (already in the engine's dialect); throws DataError with
    // the engine's message when it does not compile.
    Statement(Database& db, const QString& sql);
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();
    // Prepares the first statement at *tail and moves *tail past it; the
    // statement is empty (isEmpty) when only blanks or a comment were left.
    static Statement next(Database& db, const char** tail);
    // A select the connection keeps prepared (Database::takePrepared), or
    // sql prepared afresh; keep() gives it back once its rows are read.
    static Statement reused(Database& db, const QString& sql);
    void keep(const QString& sql);

    bool isEmpty() const;
    // The engine's statement; null on the database server.
    sqlite3_stmt* get() const { return st_.get(); }

    int parameterCount() const;
    QString parameterName(int i) const; // with its colon; empty when unnamed
    // Binds one value: null/invalid -> NULL; QDate/QDateTime -> their text;
    // QByteArray -> blob (empty: NULL); numbers rounded to four decimals;
    // anything else as text with its full length (a NUL character included).
    // An infinite number or NaN throws DataError.
    void bind(int i, const QVariant& value);
    // The same, for a value that the caller keeps unchanged until the
    // statement has run and been reset: a blob is then not copied.
    void bindKept(int i, const QVariant& value);
    void bindInt64(int i, qint64 value);

    // Steps once: true when a row is ready, false when done; an engine error
    // throws DataError.
    bool step();
    // Steps to the end (statements that return no rows).
    void run();
    // Makes the statement ready to run again with new values.
    void reset();

    // Rows the last run changed (insert, update, delete).
    qint64 changes() const;

    int columnCount() const;
    QString columnName(int i) const;
    // Of a column that comes straight from a table: its declared type, its
    // table and its name there; empty for a computed column.
    QString declaredType(int i) const;
    QString tableName(int i) const;
    QString originName(int i) const;

    // The rows the result holds in all, when known before they are read
    // (after the first step on the database server); -1 when not.
    qint64 rowsKnown() const;
    // On the database server, makes row (from 0) of the result the current
    // one again, so that a row already stepped past can be read later.
    void moveTo(qint64 row);

    CellType cellType(int i) const;
    bool isNull(int i) const;
    qint64 int64(int i) const;
    double real(int i) const;
    // The cell's text as UTF-8, valid until the next step.
    const char* textData(int i, int* length) const;
    QString text(int i) const;
    QByteArray blob(int i) const;
    QString sql() const;

private:
    Statement(Database& db, StatementHandle st);
    Statement(Database& db, std::unique_ptr<PgStatement> pg);
    Database* db_;
    StatementHandle st_;
    std::unique_ptr<PgStatement> pg_;
};

} // namespace data

} // namespace hb
