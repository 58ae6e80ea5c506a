#include "testserver.h"

#include "data/database.h"
#include "data/schema.h"
#include "util/error.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <libpq-fe.h>

namespace hb::test {

bool serverAvailable()
{
    return !qEnvironmentVariable("HB_TEST_PG_SERVER").isEmpty();
}

bool onServer()
{
    return qEnvironmentVariable("HB_TEST_ENGINE") == QLatin1String("server");
}

data::ServerInfo testServer(const QString& database)
{
    return data::ServerInfo{qEnvironmentVariable("HB_TEST_PG_SERVER"),
                            database.isEmpty() ? qEnvironmentVariable("HB_TEST_PG_DATABASE") : database,
                            qEnvironmentVariable("HB_TEST_PG_USER"), qEnvironmentVariable("HB_TEST_PG_PASS")};
}

void serverExec(const QString& sql, const QString& database)
{
    const data::PgConnectionHandle c = data::connectServer(testServer(database));
    PGresult* r = PQexec(c.get(), sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const QString msg = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (!ok)
        throw hb::Error(msg);
}

namespace {

// A database with the program's schema that new test databases are copied
// from: making the tables and indexes afresh for every test would cost far
// more than the copy. Made once per server (test programs that run at the
// same time wait for each other).
QString schemaTemplate()
{
    // Named after what it holds, so that a changed schema gets a new one.
    const QString name = QStringLiteral("hbt_template_%1_%2")
                             .arg(data::schema::Version)
                             .arg(qHash(data::schema::serverCreateStatements().join(QLatin1Char(';'))), 0, 16);
    const data::PgConnectionHandle c = data::connectServer(testServer());
    auto run = [&c](const QString& sql) {
        PGresult* r = PQexec(c.get(), sql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        const QString msg = QString::fromUtf8(PQresultErrorMessage(r));
        const QString value = ok && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        if (!ok)
            throw hb::Error(msg);
        return value;
    };
    run(QStringLiteral("SELECT pg_advisory_lock(7340122)"));
    try {
        if (run(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name)) == QLatin1String("0")) {
            run(QStringLiteral("CREATE DATABASE %1_new").arg(name));
            {
                data::Database db;
                db.openServer(testServer(name + QStringLiteral("_new")));
            }
            run(QStringLiteral("ALTER DATABASE %1_new RENAME TO %1").arg(name));
        }
    } catch (...) {
        run(QStringLiteral("SELECT pg_advisory_unlock(7340122)"));
        throw;
    }
    run(QStringLiteral("SELECT pg_advisory_unlock(7340122)"));
    return name;
}

} // namespace

ServerDatabase::ServerDatabase()
{
    static QAtomicInt counter;
    static const QString from = schemaTemplate();
    name_ = QStringLiteral("hbt_%1_%2_%3")
                .arg(QCoreApplication::applicationPid())
                .arg(counter.fetchAndAddRelaxed(1))
                .arg(QRandomGenerator::global()->bounded(1000000));
    // Copying the files skips writing the whole copy into the server's log.
    serverExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name_, from));
}

ServerDatabase::~ServerDatabase()
{
    try {
        serverExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    } catch (...) {
    }
}

} // namespace hb::test
