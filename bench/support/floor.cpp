/*
 * Times work as the best of several runs, and provides the embedded floor against which the
 * program's own listings are measured. Floor opens the database file read-only with a memory map.
 * Each run translates a program statement, narrows its select list through replaceSelectList,
 * binds named parameters from a hash, and steps through every row, reading every value into sink_.
 * compare alternates floor and ours inside each run and keeps each side's minimum. print then
 * formats one line of those figures.
 */
#include "floor.h"

#include "data/dialect.h"

#include <QElapsedTimer>
#include <QList>
#include <QTextStream>
#include <algorithm>
#include <sqlite3.h>

namespace hb::bench {

double best(int runs, const std::function<void()>& reset, const std::function<int()>& work, int* rows)
{
    // The huge start lets the first run set the minimum. With runs <= 0 the function returns 1e18
    // and never writes *rows.
    double ms = 1e18;
    for (int i = 0; i < runs; ++i) {
        reset();
        QElapsedTimer t;
        t.start();
        *rows = work();
        ms = std::min(ms, t.nsecsElapsed() / 1e6);
    }
    return ms;
}

// Runs with no reset step between runs.
double best(int runs, const std::function<int()>& work, int* rows)
{
    return best(runs, [] {}, work, rows);
}

Pair compare(int runs, const std::function<int()>& floorWork, const std::function<void()>& reset,
             const std::function<int()>& ourWork, int* rows)
{
    Pair p{1e18, 1e18};
    int floorRows = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        floorRows = floorWork();
        p.floorMs = std::min(p.floorMs, t.nsecsElapsed() / 1e6);
        // reset runs between the floor and ours; the timer restarts after it, so reset stays out
        // of both times.
        reset();
        t.start();
        *rows = ourWork();
        p.oursMs = std::min(p.oursMs, t.nsecsElapsed() / 1e6);
    }
    // Only the counts from the final run are compared.
    if (floorRows != *rows)
        QTextStream(stderr) << "row counts differ: " << *rows << " ours, " << floorRows << " floor\n";
    return p;
}

Floor::Floor(const QString& file)
{
    sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Read through a memory map, as the program's connection reads, so that
    // the two differ only in what is done with the rows.
    sqlite3_exec(db_, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
}

Floor::~Floor()
{
    sqlite3_close(db_);
}

QString replaceSelectList(const QString& sql, const QString& columns)
{
    if (columns.isEmpty())
        return sql;
    // The first "select " in sql is used, ignoring case. Returns sql unchanged when none is found
    // or when no " from " at depth 0 follows.
    const int select = int(sql.indexOf(QStringLiteral("select "), 0, Qt::CaseInsensitive));
    if (select < 0)
        return sql;
    // The first "from" outside parentheses: a subquery of the list has its own.
    int depth = 0;
    // Example: "select a,(select max(x) from y) from t" with columns "b": depth is 1 at the inner
    // " from ", so the cut happens at the outer one, giving "select b from t".
    for (int i = select; i < sql.size(); ++i) {
        if (sql.at(i) == QLatin1Char('('))
            ++depth;
        else if (sql.at(i) == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && sql.mid(i, 6).compare(QLatin1String(" from "), Qt::CaseInsensitive) == 0)
            return sql.left(select) + QStringLiteral("select ") + columns + sql.mid(i);
    }
    return sql;
}

int Floor::run(QString sql, const QString& columns, const QHash<QString, QString>& params)
{
    // The dialect is translated first, so the search for select and from works on the text that is
    // actually prepared.
    sql = replaceSelectList(dialect::translate(sql), columns);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        QTextStream(stdout) << "floor: " << sqlite3_errmsg(db_) << " in " << sql << "\n";
        return -1;
    }
    // keep holds the bound bytes alive until finalize, because they are bound with SQLITE_STATIC.
    QList<QByteArray> keep;
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) {
        // A name such as ":Low" is looked up as "low". A name missing from params binds an empty
        // value.
        const QString name = QString::fromUtf8(sqlite3_bind_parameter_name(st, i)).mid(1).toLower();
        keep << params.value(name).toUtf8();
        sqlite3_bind_text(st, i, keep.last().constData(), int(keep.last().size()), SQLITE_STATIC);
    }
    int rows = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            // Each value is added into sink_, so every column of every row is actually fetched.
            case SQLITE_INTEGER: sink_ += sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: sink_ += qint64(sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT: sink_ += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    // Returns the number of rows; a failed prepare returns -1 instead.
    return rows;
}

void print(QTextStream& out, const QString& what, int rows, double floorMs, double oursMs)
{
    // The ratio divides ours by the floor: 12 ms against 8 ms gives 1.50.
    out << QStringLiteral("%1 rows %2 | floor %3 ms | ours %4 ms | ratio %5\n")
               .arg(what, -28)
               .arg(rows, 6)
               .arg(floorMs, 7, 'f', 2)
               .arg(oursMs, 7, 'f', 2)
               .arg(oursMs / floorMs, 5, 'f', 2);
    out.flush();
}

} // namespace hb::bench
