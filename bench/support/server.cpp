/*
 * Shared benchmark plumbing for running against a database server. Arguments splits the command
 * line into a --server flag and positional values read by 1-based index. The connection details
 * come from the HB_TEST_PG_* environment variables. moveToServer copies every table from the file
 * to the server and then reopens the program's database there. ServerFloor runs the same
 * translated, narrowed statement through libpq and reads every value, and floorRun wraps either
 * floor as one FloorRun.
 */
#include "server.h"

#include "data/database.h"
#include "data/dialect.h"
#include "data/pgdialect.h"
#include "data/tablecopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>
#include <libpq-fe.h>
#include <vector>

namespace hb::bench {

Arguments::Arguments(int argc, char** argv)
{
    // --server may appear anywhere; every other argument keeps its order among the positional
    // values.
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QStringLiteral("--server"))
            server_ = true;
        else
            values_ << a;
    }
}

int Arguments::number(int i, int fallback) const
{
    // Indexes are 1-based: number(1) reads the first positional value. A position past the end
    // gives the fallback, and a non-numeric value gives 0.
    return i <= values_.size() ? values_.at(i - 1).toInt() : fallback;
}

QString Arguments::text(int i, const QString& fallback) const
{
    return i <= values_.size() ? values_.at(i - 1) : fallback;
}

QString Arguments::workFolder(int i) const
{
    // The returned path ends in the hbbench-XXXXXX template, which QTemporaryDir fills in when it
    // creates the folder.
    return QDir(text(i, QDir::tempPath())).filePath(QStringLiteral("hbbench-XXXXXX"));
}

data::ServerInfo Arguments::server() const
{
    return server_ ? serverFromEnvironment() : data::ServerInfo();
}

bool Arguments::serverMissing(QTextStream& out) const
{
    // Reports a missing server only when --server was given and HB_TEST_PG_SERVER names no server.
    if (!server_ || serverFromEnvironment().isSet())
        return false;
    out << "--server: HB_TEST_PG_SERVER names no server\n";
    out.flush();
    return true;
}

data::ServerInfo serverFromEnvironment()
{
    return data::ServerInfo{qEnvironmentVariable("HB_TEST_PG_SERVER"), qEnvironmentVariable("HB_TEST_PG_DATABASE"),
                            qEnvironmentVariable("HB_TEST_PG_USER"), qEnvironmentVariable("HB_TEST_PG_PASS")};
}

void copyToServer(QTextStream& out, data::Database& from, data::Database& to, const data::ServerInfo& server)
{
    QElapsedTimer t;
    t.start();
    data::copyTables(from, to);
    out << QStringLiteral("on the server %1 (copied in %2 s):\n").arg(server.label()).arg(t.elapsed() / 1000.0, 0, 'f', 1);
    out.flush();
}

void moveToServer(QTextStream& out, data::Database& db, const data::ServerInfo& server)
{
    {
        data::Database to;
        to.openServer(server);
        copyToServer(out, db, to, server);
    }
    db.close();
    db.openServer(server);
}

QString shownColumns(data::Database& db, const QString& table)
{
    // Image columns are left out and each name is double-quoted; the result can serve as the
    // columns argument of a floor.
    QStringList shown;
    for (const data::ColumnInfo& c : db.columns(table))
        if (c.kind != data::ColumnKind::Image)
            shown << QLatin1Char('"') + c.name + QLatin1Char('"');
    return shown.join(QLatin1Char(','));
}

ServerFloor::ServerFloor(const data::ServerInfo& server)
    : connection_(data::connectServer(server))
{
}

int ServerFloor::run(QString sql, const QString& columns, const QHash<QString, QString>& params)
{
    // The steps match Floor::run. After that, toPostgres rewrites the statement and fills names
    // with its parameters in order. Each name is looked up after its first character is dropped
    // and the rest lower-cased.
    sql = replaceSelectList(dialect::translate(sql), columns);
    QStringList names;
    const QByteArray text = dialect::toPostgres(sql, &names).toUtf8();
    QList<QByteArray> keep;
    std::vector<const char*> values;
    for (const QString& name : names)
        keep << params.value(name.mid(1).toLower()).toUtf8();
    for (const QByteArray& value : keep)
        values.push_back(value.constData());
    // Types are left to the server to infer, and results come back as text (format 0).
    PGresult* r = PQexecParams(connection_.get(), text.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        QTextStream(stdout) << "floor: " << PQresultErrorMessage(r) << "\n";
        PQclear(r);
        return -1;
    }
    const int rows = PQntuples(r);
    const int n = PQnfields(r);
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < n; ++c)
            sink_ += PQgetisnull(r, row, c) ? 0 : PQgetlength(r, row, c) + (PQgetvalue(r, row, c)[0] != 0 ? 1 : 0);
    PQclear(r);
    return rows;
}

FloorRun floorRun(Floor& floor)
{
    // The lambda keeps a reference, so the floor must outlive the returned FloorRun.
    return [&floor](const QString& sql, const QString& columns, const QHash<QString, QString>& params) {
        return floor.run(sql, columns, params);
    };
}

FloorRun floorRun(ServerFloor& floor)
{
    return [&floor](const QString& sql, const QString& columns, const QHash<QString, QString>& params) {
        return floor.run(sql, columns, params);
    };
}

} // namespace hb::bench
