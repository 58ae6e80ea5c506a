#include "data/serverinfo.h"

#include "data/database.h"

#include <libpq-fe.h>

namespace hb {

namespace data {

QString ServerInfo::host() const
{
    const QString s = server.trimmed();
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

PgConnectionHandle connectServer(const ServerInfo& info, int timeoutSeconds)
{
    const QByteArray host = info.host().toUtf8(), port = QByteArray::number(info.port()),
                     db = info.database.trimmed().toUtf8(), user = info.user.trimmed().toUtf8(), pass = info.pass.toUtf8(),
                     timeout = QByteArray::number(timeoutSeconds);
    const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "client_encoding",
                          "application_name", nullptr};
    const char* values[] = {host.constData(), port.constData(), db.constData(), user.constData(), pass.constData(),
                            timeout.constData(), "UTF8", "haulbook", nullptr};
    PgConnectionHandle c(PQconnectdbParams(keys, values, 0));
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        throw DataError(QStringLiteral("无法连接数据库服务器 %1：%2")
                            .arg(info.label(), c ? QString::fromUtf8(PQerrorMessage(c.get())).trimmed() : QStringLiteral("内存不足")));
    return c;
}

QString testConnection(const ServerInfo& info)
{
    const PgConnectionHandle c = connectServer(info);
    return QStringLiteral("连接成功：%1（PostgreSQL %2）").arg(info.label(), QString::fromUtf8(PQparameterStatus(c.get(), "server_version")));
}

} // namespace data

} // namespace hb
