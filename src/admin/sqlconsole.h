#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace hb {

namespace data {
class Database;
class Query;
}

// What a statement of the SQL console gave.
struct ConsoleResult {
    std::unique_ptr<data::Query> rows; // null when the statement returns no rows
    qint64 total = 0;                  // rows the statement gave (or had given when stopped)
    bool stopped = false;              // the user stopped it
    QString note;                      // what the console says besides the rows, "" when nothing
};

// The SQL console without its window: any statement the engine accepts.
// A statement returning rows shows at most MaxRows of them and says how
// many there were. Statements that return no rows run together in one
// transaction (a failing one undoes the others), except those the engine
// refuses inside a transaction (VACUUM, BEGIN, COMMIT, ROLLBACK, ATTACH,
// DETACH, SAVEPOINT, RELEASE, PRAGMA), which run on their own, outside one.
class SqlConsole {
public:
    static constexpr int MaxRows = 10000;

    explicit SqlConsole(data::Database& db) : db_(db) {}

    // Runs the text. keepGoing, when given, is asked every few thousand
    // steps of the engine; false stops the statement: rows read so far are
    // kept, a change is undone, and an error says so. Throws data::DataError
    // with the engine's words.
    ConsoleResult run(const QString& sql, const std::function<bool()>& keepGoing = {});

    // The statements of a text, each whole (a trigger's inner ";" kept).
    static QStringList statements(const QString& sql);
    // Whether the engine refuses the statement inside a transaction.
    static bool runsAlone(const QString& statement);

private:
    data::Database& db_;
};

} // namespace hb
