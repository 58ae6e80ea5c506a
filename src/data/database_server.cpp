// The connection to a database server (PostgreSQL): connecting, running
// statements, the server's catalog.
#include "data/database.h"

#include "data/pgdialect.h"
#include "data/pgstatement.h"
#include "data/schema.h"
#include "data/statement.h"

#include <libpq-fe.h>

namespace hb {

namespace data {

// Trims the trailing newline that libpq leaves on the connection's last error text, so the text
// can sit inside a longer message.
QString Database::serverMessage(pg_conn* connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

void Database::openServer(const ServerInfo& info)
{
    // Any earlier database is closed and the notices and unclean-end flag are reset first, so
    // nothing from a previous file or server carries over. Session set-up and the schema check run
    // inside the try. When either fails, the new connection is dropped and the error is rethrown
    // with the server's label in front, so no half-opened server is left behind.
    close();
    notices_.clear();
    uncleanEnd_ = false;
    serverInfo_ = info;
    pg_ = connectServer(info);
    fileName_ = info.label();
    try {
        setUpSession();
        notices_ << schema::ensureServer(*this);
    } catch (const DataError& e) {
        pg_.reset();
        throw DataError(QStringLiteral("无法使用数据库服务器 %1 上的数据库：%2").arg(info.label(), e.text()));
    }
}

void Database::lock(WriteLock which)
{
    if (!isServer())
        return;
    // pg_advisory_xact_lock waits for the lock and holds it until the current transaction ends.
    // That is why a transaction is required: outside one, the lock would be released as soon as
    // the statement finished.
    if (!inTransaction())
        throw DataError(QStringLiteral("内部错误：写锁只能在事务中使用"));
    execOnServer(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(qint64(which)));
}

bool Database::tryRunLock(RunLock which)
{
    if (!isServer())
        return true;
    // The session-level try variant returns at once. Its boolean is cast to an integer so st.int64
    // can read it, and only a row holding 1 counts as taken. Without a server there is nothing to
    // contend with, so the result is true.
    Statement st(*this, QStringLiteral("SELECT CAST(pg_try_advisory_lock(%1) AS INTEGER)").arg(qint64(which)));
    return st.step() && st.int64(0) == 1;
}

void Database::releaseRunLock(RunLock which)
{
    // Skipped when the connection is down. A session lock lives only as long as its session, and
    // running the unlock would go through server(), which would reset the connection.
    if (isServer() && PQstatus(pg_.get()) == CONNECTION_OK)
        execOnServer(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(qint64(which)));
}

pg_conn* Database::server()
{
    if (!pg_)
        throw DataError(QStringLiteral("没有连接数据库服务器"));
    if (PQstatus(pg_.get()) == CONNECTION_BAD) {
        // The server went away (restarted, the network was cut): connect
        // again for this action.
        PQreset(pg_.get());
        if (PQstatus(pg_.get()) == CONNECTION_BAD)
            throw DataError(QStringLiteral("无法连接数据库服务器 %1，请检查网络后重试（%2）")
                                .arg(serverInfo_.label(), serverMessage(pg_.get())));
        // A reset opens a new session. The cached table and column names are dropped so they are
        // looked up again, and setUpSession reapplies the settings and the operator. setUpSession
        // re-enters server() through execOnServer, but the status is no longer bad by then, so no
        // second reset follows.
        serverTables_.clear();
        serverColumns_.clear();
        setUpSession();
    }
    return pg_.get();
}

void Database::setUpSession()
{
    // Messages of the server in the program's language where it has them;
    // dates and times as the program writes them; the operator whose send
    // list this connection sees.
    execOnServer(QStringLiteral("SET datestyle = ISO, YMD; SET intervalstyle = sql_standard; "
                                "SET client_min_messages = warning"));
    // set_config with false makes the setting last for the whole session rather than only the
    // current transaction. The name is bound as a parameter, so it is passed as a value whatever
    // text it holds.
    Statement st(*this, QStringLiteral("SELECT set_config('haulbook.operator', ?, false)"));
    st.bind(1, operator_);
    st.step();
}

void Database::setOperator(const QString& name)
{
    // The name is stored first so that a later reconnect in server() applies it too. On a server
    // it is also pushed to the live session at once.
    operator_ = name;
    if (isServer())
        setUpSession();
}

void Database::checkResult(pg_result* result)
{
    // A null result counts as a fatal error, and an empty statement counts as success. The message
    // comes from the result, or from the connection when the result has none. A connection found
    // broken gets its own message that names the server.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return;
    QString msg = result ? QString::fromUtf8(PQresultErrorMessage(result)).trimmed() : QString();
    if (msg.isEmpty())
        msg = serverMessage(pg_.get());
    if (PQstatus(pg_.get()) == CONNECTION_BAD)
        throw DataError(QStringLiteral("与数据库服务器 %1 的连接中断，请检查网络后重试（%2）").arg(serverInfo_.label(), msg));
    throw DataError(msg);
}

void Database::execOnServer(const QString& sql)
{
    // The text is translated to the server's dialect and sent as UTF-8. PQexec accepts several
    // semicolon-separated statements in one string, which setUpSession relies on.
    const QByteArray text = dialect::toPostgres(sql).toUtf8();
    const PgResultHandle result(PQexec(server(), text.constData()));
    checkResult(result.get());
}

bool Database::inServerTransaction() const
{
    // A failed transaction (INERROR) still counts, because it stays open until it is rolled back.
    // ACTIVE means a command is in progress.
    const PGTransactionStatusType s = PQtransactionStatus(pg_.get());
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

QList<ColumnInfo> Database::serverColumns(const QString& table)
{
    // The row key the server adds to every table stands for SQLite's row id:
    // it is no column of the user's.
    Statement st(*this, QStringLiteral(
                            "select a.attname, format_type(a.atttypid, a.atttypmod) from pg_attribute a "
                            "join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = c.relnamespace "
                            "where lower(c.relname) = lower(?1) and n.nspname = current_schema() and c.relkind in ('r','v','p') "
                            "and a.attnum > 0 and not a.attisdropped and a.attname not in ('rowid', 'xmin') order by a.attnum"));
    // The table name is matched case-insensitively within the current schema, among tables, views
    // and partitioned tables. System columns (attnum ≤ 0) and dropped columns are left out, and
    // the rest come in declaration order.
    st.bind(1, table);
    QList<ColumnInfo> cols;
    while (st.step()) {
        ColumnInfo c;
        c.name = st.text(0);
        const QString type = st.text(1);
        // The type text comes from format_type, so sizes and modifiers are part of it. Timestamps
        // with or without time zone become DateTime; smallint, integer and bigint become Integer;
        // numeric(10,2), double precision and real become Real. Anything unmatched, such as
        // character varying(40), becomes Text. The tests run in order and the first match decides.
        c.kind = type == QLatin1String("date")                  ? ColumnKind::Date
                 : type.startsWith(QLatin1String("timestamp"))  ? ColumnKind::DateTime
                 : type == QLatin1String("bytea")               ? ColumnKind::Image
                 : type.contains(QLatin1String("int"))          ? ColumnKind::Integer
                 : type.startsWith(QLatin1String("numeric")) || type.startsWith(QLatin1String("double"))
                         || type == QLatin1String("real")
                     ? ColumnKind::Real
                     : ColumnKind::Text;
        cols << c;
    }
    return cols;
}

QString Database::serverTableName(unsigned table)
{
    // Names are cached per oid. A missing oid is cached as an empty name too, so it is not asked
    // for again. server() clears this cache after a reconnect.
    const auto it = serverTables_.constFind(table);
    if (it != serverTables_.constEnd())
        return *it;
    Statement st(*this, QStringLiteral("select relname from pg_class where oid = ?1"));
    st.bind(1, qint64(table));
    const QString name = st.step() ? st.text(0) : QString();
    serverTables_.insert(table, name);
    return name;
}

QString Database::serverColumnName(unsigned table, int column)
{
    // Cached the same way, keyed by the table oid and the column number.
    const auto key = qMakePair(table, column);
    const auto it = serverColumns_.constFind(key);
    if (it != serverColumns_.constEnd())
        return *it;
    Statement st(*this, QStringLiteral("select attname from pg_attribute where attrelid = ?1 and attnum = ?2"));
    st.bind(1, qint64(table));
    st.bind(2, column);
    const QString name = st.step() ? st.text(0) : QString();
    serverColumns_.insert(key, name);
    return name;
}

} // namespace data

} // namespace hb
