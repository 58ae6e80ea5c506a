#pragma once
// What the benchmarks share on the database server: the server the test
// environment names, the copy of a database into it, and the server's floor
// (a statement run through libpq itself).
#include "data/serverinfo.h"
#include "floor.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QTextStream;

namespace hb::data {
class Database;
}

namespace hb::bench {

// The command line: the positional values, and whether --server was given.
class Arguments {
public:
    Arguments(int argc, char** argv);
    bool onServer() const { return server_; }
    // With --server the server of the environment (serverFromEnvironment()),
    // else none.
    data::ServerInfo server() const;
    // --server was given but the environment names no server (said on out).
    bool serverMissing(QTextStream& out) const;
    // The i-th positional value (from 1), or fallback when there is none.
    int number(int i, int fallback) const;
    QString text(int i, const QString& fallback) const;
    // The template of a work folder ("hbbench-XXXXXX" for QTemporaryDir) in
    // the folder the i-th value names, else in the system's temporary folder.
    QString workFolder(int i) const;

private:
    QStringList values_;
    bool server_ = false;
};

// The server that HB_TEST_PG_SERVER, _DATABASE, _USER and _PASS name (the
// environment scripts/pg-test-server writes); not set when there is none.
data::ServerInfo serverFromEnvironment();

// Empties the tables of server (to is open on it), fills them with those of
// from and prints "on the server <label> (copied in x s):".
void copyToServer(QTextStream& out, data::Database& from, data::Database& to, const data::ServerInfo& server);

// Copies db's tables into the server and opens db on the server instead.
void moveToServer(QTextStream& out, data::Database& db, const data::ServerInfo& server);

// The columns of table that a list reads, in double quotes: every column but
// the pictures, which a list reads only when one is shown.
QString shownColumns(data::Database& db, const QString& table);

// The server's floor: a statement of the program (in its dialect) as the
// server reads it (dialect::toPostgres), its named parameters taken from
// params (names in lower case, without the colon), run through PQexecParams
// on a connection of its own, with every value of the result read. A
// non-empty columns replaces the select list, as Floor::run does.
class ServerFloor {
public:
    explicit ServerFloor(const data::ServerInfo& server);

    int run(QString sql, const QString& columns, const QHash<QString, QString>& params);

private:
    data::PgConnectionHandle connection_;
    qint64 sink_ = 0;
};

// The run of either floor, for code that measures on both.
FloorRun floorRun(Floor& floor);
FloorRun floorRun(ServerFloor& floor);

} // namespace hb::bench
