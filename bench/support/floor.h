#pragma once
// What the benchmarks share: the best of several runs, the floor (a
// statement stepped through sqlite3 itself) and one line of figures.
#include <QHash>
#include <QString>

#include <functional>

struct sqlite3;
class QTextStream;

namespace hb::bench {

// The best time of several runs in ms; reset() runs before each run, outside
// the time. *rows receives what work() returned.
double best(int runs, const std::function<void()>& reset, const std::function<int()>& work, int* rows);
double best(int runs, const std::function<int()>& work, int* rows);

// The floor and ours run in turn, so that both meet the machine in the same
// state (a busy neighbour, a cold cache); the best time of each in ms.
// *rows receives what ours returned; a floor that returns another count is
// reported on standard error.
struct Pair {
    double floorMs = 0;
    double oursMs = 0;
};
Pair compare(int runs, const std::function<int()>& floorWork, const std::function<void()>& reset,
             const std::function<int()>& ourWork, int* rows);

// The floor: a statement of the program (in its dialect) prepared, its named
// parameters bound from params (names in lower case, without the colon),
// stepped on an open read-only sqlite3 connection, read through a memory
// map as the program's is, with every value read.
// A non-empty columns replaces the select list (replaceSelectList()), so
// that the floor reads only the columns a window shows.
class Floor {
public:
    explicit Floor(const QString& file);
    ~Floor();
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    int run(QString sql, const QString& columns, const QHash<QString, QString>& params);

private:
    sqlite3* db_ = nullptr;
    qint64 sink_ = 0;
};

// sql with its select list (what stands between the leading "select" and the
// first "from" outside parentheses) replaced by columns; sql itself when
// columns is empty.
QString replaceSelectList(const QString& sql, const QString& columns);

// A floor's run of a statement, with the columns and parameters of
// Floor::run: the embedded one or the server's (server.h).
using FloorRun = std::function<int(const QString& sql, const QString& columns, const QHash<QString, QString>& params)>;

// "what  rows N | floor x ms | ours y ms | ratio r"
void print(QTextStream& out, const QString& what, int rows, double floorMs, double oursMs);

} // namespace hb::bench
