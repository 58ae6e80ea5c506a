#pragma once
#include "data/dialect.h"
#include "data/serverinfo.h"
#include "data/statement.h"
#include "util/error.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

struct sqlite3;
struct pg_conn;
struct pg_result;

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
    // schema version is brought up to date, tables it lacks are made empty.
    // Throws DataError when the file is empty, no database, visibly damaged
    // (its header or its list of tables cannot be read, it is shorter than
    // its header says), another program's database or one of a newer
    // version; the message says whether the file is unchanged. Opening reads
    // little of the file: the full integrity check runs apart
    // (data/integritycheck.h). A file the program may not write is opened for
    // reading only, and notices() says so.
    void open(const QString& fileName);
    // Connects to the database server instead of a file: the program's tables
    // are made when the database holds none of them, and those it lacks are
    // made empty. Throws DataError naming the server when it cannot be
    // reached, the login is refused, or the database is another program's
    // or of a newer version.
    void openServer(const ServerInfo& info);
    void close();
    bool isOpen() const;
    // True when the data lives on a database server.
    bool isServer() const { return pg_ != nullptr; }
    // True while a transaction is open on the connection.
    bool inTransaction() const;
    // Writes that must not interleave with the same writes of another copy
    // of the program (two PCs adding vehicles, booking on one account).
    enum class WriteLock : qint64 { Vehicles = 7340201, Accounts = 7340202, SendList = 7340203 };
    // Inside a transaction: waits until no other connection holds the lock,
    // which is then held until the transaction ends. The embedded engine
    // needs nothing for it, as its transactions take the file's write lock
    // at their start.
    void lock(WriteLock which);
    // Work that only one copy of the program may do at a time (the scheduled
    // reminder's run). On the database server: true when this connection
    // took the lock, which it holds until releaseRunLock() or until the
    // connection ends (a killed run lets go with it); false when another
    // connection holds it. The embedded engine: always true (the program
    // folder's lock file keeps the runs apart there).
    enum class RunLock : qint64 { Remind = 7340301 };
    bool tryRunLock(RunLock which);
    void releaseRunLock(RunLock which);
    // The user logged in on this connection. On the database server the
    // send list (DM_DXB) holds the rows of this operator only.
    void setOperator(const QString& name);
    QString fileName() const { return fileName_; }
    // The server connected to (empty when embedded).
    const ServerInfo& serverInfo() const { return serverInfo_; }
    // What the last open() found that the user must be told although the
    // database could be opened: a read-only file, values an upgrade cleared.
    QStringList notices() const { return notices_; }

    // For the program's own DB.mdb: while the file is open for writing a run
    // marker "<file>-run" lies beside it (removed by close()) and the file
    // carries a new identity for the run; before the file is opened, a
    // journal a killed run left is checked against them and moved into
    // 备份/ when it does not belong to the file (see data/dbfile.h).
    void setRunMarker(bool on) { runMarker_ = on; }
    // The last open() found the marker of a run that did not end cleanly,
    // or set a journal aside.
    bool uncleanEnd() const { return uncleanEnd_; }

    // Called once when the connection must wait for a lock: a reader that
    // can stop (the background check) is asked to give way.
    void setGiveWay(std::function<void()> giveWay) { giveWay_ = std::move(giveWay); }
    void giveWay();
    // True while a statement runs that lets window events through
    // (ProgressScope): code run from those events must not use the
    // connection and waits for a later moment.
    bool isBusy() const { return busy_ > 0; }

    // Throws DataError("数据库没有连接") when not open, and on the server.
    sqlite3* handle() const;
    // The server connection; one that the server dropped is made again
    // first. Throws DataError when not connected to a server or when the
    // server cannot be reached.
    pg_conn* server();
    // Throws DataError for a result that is no success (the server's
    // message; a lost connection says to check the network).
    void checkResult(pg_result* result);
    // Names of the server's tables and columns by their numbers.
    QString serverTableName(unsigned table);
    QString serverColumnName(unsigned table, int column);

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
    friend class ProgressScope;
    void markInUse();
    void execOnFile(const QString& sql);
    void execOnServer(const QString& sql);
    bool inServerTransaction() const;
    QList<ColumnInfo> serverColumns(const QString& table);
    static QString serverMessage(pg_conn* connection);

    ConnectionHandle db_;
    PgConnectionHandle pg_;
    ServerInfo serverInfo_;
    QString operator_;
    void setUpSession();
    QHash<unsigned, QString> serverTables_;
    QHash<QPair<unsigned, int>, QString> serverColumns_;
    QString fileName_;
    bool runMarker_ = false;
    bool markerWritten_ = false;
    bool uncleanEnd_ = false;
    int busy_ = 0;
    // On the server: asked while a statement runs under a ProgressScope;
    // false cancels the statement.
    std::function<bool()> serverKeepGoing_;
    friend class PgStatement;
    std::function<void()> giveWay_;
    QStringList notices_;
    QHash<QString, QList<ColumnInfo>> columnCache_;
    QHash<QString, dialect::SelectPlan> planCache_;
    // The server's text of each statement run there, and its parameters'
    // names (dialect::toPostgres), for the statements the lists repeat.
    struct ServerText {
        QByteArray text;
        QStringList names;
    };
    QHash<QString, ServerText> serverTexts_;
    std::map<QString, StatementHandle> prepared_;
};

// While alive, the engine calls keepGoing() every few thousand steps of a
// statement on the connection; false interrupts the statement (it fails with
// "interrupted" and its changes are undone). keepGoing may let window events
// through: isBusy() is true meanwhile.
class ProgressScope {
public:
    ProgressScope(Database& db, std::function<bool()> keepGoing);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    Database& db_;
    std::function<bool()> keepGoing_;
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
