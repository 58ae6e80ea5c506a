#pragma once
#include "data/statement.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace hb {

namespace data {

class Database;

struct PgResultClearer {
    void operator()(pg_result* result) const noexcept;
};
using PgResultHandle = std::unique_ptr<pg_result, PgResultClearer>;

// One statement on the database server: the layer's statement turned into
// the server's (dialect::toPostgres), its values bound as text (pictures as
// bytes), run at the first step, its rows read from the whole result.
class PgStatement {
public:
    PgStatement(Database& db, const QString& sql);

    bool isEmpty() const { return sql_.trimmed().isEmpty(); }
    int parameterCount() const { return int(names_.size()); }
    QString parameterName(int i) const { return names_.value(i - 1); }
    void bind(int i, const QVariant& value);
    void bindNull(int i);
    void bindText(int i, const QByteArray& utf8);
    void bindBytes(int i, const QByteArray& bytes);

    bool step();
    void reset();
    // Rows the statement changed (insert, update, delete).
    qint64 changes() const { return changes_; }
    // The rows of the result once it has run (the server sends them all).
    int resultRows() const { return rows_; }
    // Makes row (from 0) of the result the current one again, after the
    // steps: the result stays readable until the statement runs again.
    void moveTo(int row) { row_ = row; }

    int columnCount();
    QString columnName(int i);
    CellType cellType(int i) const;
    bool isNull(int i) const;
    qint64 int64(int i) const;
    double real(int i) const;
    const char* textData(int i, int* length) const;
    QByteArray blob(int i) const;
    // The declared type as the rows read it (TEXT, INTEGER, REAL, MONEY,
    // DATETEXT, DATETIMETEXT, BLOB) for a column of a table; empty otherwise.
    QString declaredType(int i);
    QString tableName(int i);
    QString originName(int i);
    QString sql() const { return sql_; }

private:
    void run();
    void describe();

    Database* db_;
    QString sql_;        // as the layer wrote it
    QByteArray server_;  // as the server reads it
    QStringList names_;
    std::vector<QByteArray> values_;
    std::vector<bool> isNull_;
    std::vector<bool> isBytes_;
    std::vector<unsigned> paramTypes_; // numbers go as numbers; 0: inferred
    PgResultHandle result_;
    bool described_ = false;
    bool ran_ = false;
    int row_ = -1;
    int rows_ = 0;
    qint64 changes_ = 0;
    std::vector<unsigned> types_;
};

} // namespace data

} // namespace hb
