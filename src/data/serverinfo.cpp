/*
 * Splits the configured server text into a host and a port, opens a PostgreSQL connection through
 * libpq with them, and turns a failed connection's libpq message into a reason in the user's
 * words, placed ahead of libpq's own text. connectServer builds paired keyword and value arrays
 * and wraps the result in a PgConnectionHandle, whose closer calls PQfinish. testConnection
 * connects, reads the server's reported version and lets the handle close the connection when it
 * returns.
 */
#include "data/serverinfo.h"

#include "data/database.h"

#include <QRegularExpression>

#include <libpq-fe.h>

namespace hb {

namespace data {

QString ServerInfo::host() const
{
    const QString s = server.trimmed();
    // The last colon splits host from port, so "srv:6543" gives host "srv" and port 6543, and a
    // text with no colon is all host.
    const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? s : s.left(colon).trimmed();
}

int ServerInfo::port() const
{
    const QString s = server.trimmed();
    const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return 5432;
    bool ok = false;
    const int p = s.mid(colon + 1).trimmed().toInt(&ok);
    // A port that is not a number or falls outside 1..65535 gives 0; for example "srv:abc" and
    // "srv:70000" both give 0.
    return ok && p > 0 && p < 65536 ? p : 0;
}

QString ServerInfo::label() const
{
    return QStringLiteral("%1:%2/%3").arg(host()).arg(port()).arg(database.trimmed());
}

void PgConnectionCloser::operator()(pg_conn* connection) const noexcept
{
    PQfinish(connection);
}

namespace {

// Why a connection failed, in the user's words, recognised from libpq's
// English words and followed by libpq's own text (alone when not recognised).
// The first match counts.
QString explained(const QString& said)
{
    struct Known {
        const char* pattern;
        const char* reason;
    };
    static const Known known[] = {
        // What a server answered says more than an address that was refused.
        {"no pg_hba\\.conf entry", "服务器不允许从本机连接（请检查服务器的 pg_hba.conf）"},
        {"password authentication failed", "用户名或密码错误"},
        {"no password supplied", "用户名或密码错误（服务器要求密码）"},
        {"database \"[^\"]*\" does not exist", "数据库不存在"},
        {"role \"[^\"]*\" does not exist", "用户名不存在"},
        {"role \"[^\"]*\" is not permitted to log in", "该用户不允许登录"},
        {"too many clients", "服务器的连接数已满"},
        {"the database system is starting up", "服务器正在启动，请稍后再试"},
        {"the database system is shutting down", "服务器正在关闭"},
        {"could not translate host name", "找不到服务器（主机名无法解析）"},
        {"Connection refused", "服务器拒绝连接（服务器没有运行，或端口不对）"},
        {"timeout expired", "连接超时（服务器没有应答）"},
        {"Network is unreachable|No route to host", "网络不通"},
    };
    // Each pattern is a case-sensitive regular expression searched anywhere in the message, and
    // the table is tried in order: "role \"x\" does not exist" gives the reason 用户名不存在 followed by
    // "。\n" and the original text.
    for (const Known& k : known)
        if (said.contains(QRegularExpression(QLatin1String(k.pattern))))
            return QString::fromUtf8(k.reason) + QStringLiteral("。\n") + said;
    return said;
}

} // namespace

PgConnectionHandle connectServer(const ServerInfo& info, int timeoutSeconds)
{
    // The byte arrays hold the UTF-8 texts for the whole call, so the pointers placed in values
    // stay valid while PQconnectdbParams reads them.
    const QByteArray host = info.host().toUtf8(), port = QByteArray::number(info.port()),
                     db = info.database.trimmed().toUtf8(), user = info.user.trimmed().toUtf8(), pass = info.pass.toUtf8(),
                     timeout = QByteArray::number(timeoutSeconds);
    // Keys and values are paired by position, and the trailing nullptr ends each list; the final 0
    // passed to PQconnectdbParams keeps dbname from being read as a connection string.
    const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "client_encoding",
                          "application_name", nullptr};
    const char* values[] = {host.constData(), port.constData(), db.constData(), user.constData(), pass.constData(),
                            timeout.constData(), "UTF8", "haulbook", nullptr};
    // PQconnectdbParams gives null only when it cannot allocate the connection, which is the 内存不足
    // case below.
    PgConnectionHandle c(PQconnectdbParams(keys, values, 0));
    // When this throws, the handle is destroyed on the way out, so a failed connection is still
    // finished.
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        throw DataError(QStringLiteral("无法连接数据库服务器 %1：%2")
                            .arg(info.label(), c ? explained(QString::fromUtf8(PQerrorMessage(c.get())).trimmed())
                                                 : QStringLiteral("内存不足")));
    return c;
}

QString testConnection(const ServerInfo& info)
{
    const PgConnectionHandle c = connectServer(info);
    // The version is a parameter the server reported while connecting, so no query is sent; c
    // closes when the function returns.
    return QStringLiteral("连接成功：%1（PostgreSQL %2）").arg(info.label(), QString::fromUtf8(PQparameterStatus(c.get(), "server_version")));
}

} // namespace data

} // namespace hb
