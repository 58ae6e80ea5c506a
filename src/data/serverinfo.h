#pragma once
#include <QString>

#include <memory>

struct pg_conn;

namespace hb {

namespace data {

// Where the database server is, as the settings keep it: the server as
// "host" or "host:port" (5432 when no port is given), the database, the user
// and the password. An empty server means the embedded DB.mdb.
struct ServerInfo {
    QString server;
    QString database;
    QString user;
    QString pass;

    bool isSet() const { return !server.trimmed().isEmpty(); }
    QString host() const;
    int port() const; // 5432 when none is given; 0 when the given one is no port number
    // "host:port/database", for messages.
    QString label() const;
};

struct PgConnectionCloser {
    void operator()(pg_conn* connection) const noexcept;
};
using PgConnectionHandle = std::unique_ptr<pg_conn, PgConnectionCloser>;

// Connects to the server (giving up after timeoutSeconds) with the client
// encoding UTF8. Throws DataError naming the server and saying why in
// Chinese (no such host, refused, wrong password, no such database, ...),
// followed by the server's own message.
PgConnectionHandle connectServer(const ServerInfo& info, int timeoutSeconds = 5);

// Connects, asks the server its version and disconnects: the text of the
// answer for the settings' "测试连接" (naming the server and its version).
// Throws DataError as connectServer does.
QString testConnection(const ServerInfo& info);

} // namespace data

} // namespace hb
