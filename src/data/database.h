#pragma once
#include "data/dialect.h"
#include "data/statement.h"
#include "util/error.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

struct sqlite3;

namespace hb {

namespace data {

// An error of the database engine or of the data layer; its text is shown to
// the user by the guard of the command that ran the statement.
class DataError : public hb::Error {
public:
    using hb::Error::Error;
};

// How a column's values are read and shown; follows the declared type.
enum class ColumnKind { Text, Integer, Real, Date, DateTime, Image };

struct ColumnInfo {
    QString name;
    ColumnKind kind = ColumnKind::Text;
};

ColumnKind kindOfDeclaredType(const QString& declared);

// The one connection of the program to DB.mdb (an SQLite file).
class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject* parent = nullptr);
    ~Database() override;

    // Opens the file; a missing file gets the full schema, one of an earlier
    // schema version is brought up to date. Throws DataError, leaving the file
    // as it was, when the file is empty, no database, damaged (a quick
    // integrity check runs on every opening), another program's database or
    // one of a newer version. A file the program may not write is opened for
    // reading only, and notices() says so.
    void open(const QString& fileName);
    void close();
    bool isOpen() const;
    QString fileName() const { return fileName_; }
    // What the last open() found that the user must be told although the
    // database could be opened: a read-only file, values an upgrade cleared.
    QStringList notices() const { return notices_; }

    // Throws DataError("数据库没有连接") when not open.
    sqlite3* handle() const;

    // Runs one or more statements (Jet dialect) that return no rows.
    void exec(const QString& sql);

    // Columns of a table (name matched without regard to case); empty when the
    // table does not exist. Cached until the schema changes.
    QList<ColumnInfo> columns(const QString& table);
    // The plan of a select over this database's tables (see
    // dialect::planSelect), made once per statement text until the schema
    // changes: lists that are opened again and again skip the rewriting.
    dialect::SelectPlan selectPlan(const QString& sql);
    void forgetSchema();
    // Prepared selects kept for their next run, by statement text, until the
    // schema changes or the connection closes: a list opened again skips
    // compiling its statement. A kept statement is reset, its values unbound;
    // one taken is no longer kept until it is given back.
    StatementHandle takePrepared(const QString& sql);
    void keepPrepared(const QString& sql, StatementHandle statement);

    // Throws DataError with the engine's last message, prefixed by context.
    [[noreturn]] void raise(const QString& context = QString()) const;

signals:
    void closing();

private:
    ConnectionHandle db_;
    QString fileName_;
    QStringList notices_;
    QHash<QString, QList<ColumnInfo>> columnCache_;
    QHash<QString, dialect::SelectPlan> planCache_;
    std::map<QString, StatementHandle> prepared_;
};

// Groups statements so that they happen completely or not at all: begins in
// the constructor, commit() makes the work stay, and the destructor rolls it
// back when commit() was not reached (an exception, an early return).
//
// Transactions nest. When one is already open on the connection (an outer
// Transaction, or a "begin" typed into the SQL console) the new one is a
// savepoint inside it:
// - its commit() releases the savepoint: the work joins the outer
//   transaction and stays only if the outer one commits;
// - its destructor without commit() rolls back to the savepoint: only the
//   inner work is undone, and the outer transaction goes on and decides for
//   itself (it still rolls everything back unless it commits).
// An outer Transaction's commit() is the real COMMIT; a failing commit throws
// and the destructor rolls back.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
    // True when this one began inside another transaction.
    bool isNested() const { return nested_; }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database& db_;
    bool nested_ = false;
    bool done_ = false;
};

} // namespace data

} // namespace hb
