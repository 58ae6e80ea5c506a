#pragma once
// The database server the tests run on when HB_TEST_ENGINE=server: the
// throw-away server scripts/test starts, named by HB_TEST_PG_SERVER,
// HB_TEST_PG_DATABASE, HB_TEST_PG_USER and HB_TEST_PG_PASS.
#include "data/serverinfo.h"

#include <QString>

namespace hb::test {

// True when the tests of this run use the database server.
bool onServer();
// True when the test server is named in the environment.
bool serverAvailable();
// The test server with the given database (the environment's when empty).
data::ServerInfo testServer(const QString& database = QString());

// A new empty database on the test server, dropped when this goes.
class ServerDatabase {
public:
    ServerDatabase();
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;
    QString name() const { return name_; }
    data::ServerInfo info() const { return testServer(name_); }

private:
    QString name_;
};

// Runs a statement on the test server's own database (no result rows);
// throws hb::Error with the server's message.
void serverExec(const QString& sql, const QString& database = QString());

} // namespace hb::test
