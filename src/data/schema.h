#pragma once
#include <QString>
#include <QStringList>

#include <vector>

namespace hb {

namespace data {
class Database;

namespace schema {

// The schema versions, recorded in PRAGMA user_version:
// 1  the first tables;
// 2  the archive-number index carries the searched vehicle columns;
// 3  date, time and number checks that are false (never NULL) for anything
//    but a real calendar date or time of day, or a finite number in range;
// 4  an index on every date column a reminder tests, and the affiliation
//    expiry 挂靠到期 filled from the affiliation end 挂靠到期日期 where empty,
//    and 借款日期 from the loan date 消费贷款日期;
// 5  the table of automatic reminder notices YW_TX;
// 6  the notices' key index leads with the record's serial, so that the
//    look-up of a due date compares the serial first.
inline constexpr int Version = 6;
inline constexpr int RightsLength = 45;

// The largest magnitude a number column takes, and a money column. Money is
// kept to four decimals; up to 1e11 that is at most 15 significant digits,
// which a double holds exactly and the engine writes back unchanged.
inline constexpr double NumberLimit = 1e15;
inline constexpr double MoneyLimit = 1e11;

// Column kinds of the table definitions.
enum Kind { Text, Memo, Date, DateTime, Number, Money, Flag, Integer, Image };

struct Col {
    const char* name;
    Kind kind;
};

struct TableDef {
    const char* name;
    std::vector<Col> cols;
    const char* keyColumn = nullptr; // an AUTOINCREMENT key before the columns
    int since = 1;                   // the schema version that added the table
};

// The tables of the program, in the order they are created: the eleven of the
// first version, then those added later (TableDef::since).
const std::vector<TableDef>& tables();

// One column of a CREATE TABLE statement as the given schema version wrote it.
QString columnSql(const Col& c, int version = Version);

// The check of a column kind on a quoted column name: true or false, never
// NULL, so that CHECK refuses every value it does not accept. Empty for the
// kinds without one.
QString valueCheck(Kind kind, const QString& quotedName);

// The index that keeps the vehicles in archive-number order.
QString vehicleOrderIndexSql(int version = Version);

// The indexes on the reminders' date columns that version 4 added.
QStringList reminderIndexStatements();

// The unique key of the reminder notices (YW_TX), as the given version made
// it: kind, serial, date column and due date; from version 6 the serial first.
QString noticeKeyIndexSql(int version = Version);

// The statements that create one table of tables() with its indexes, empty.
QStringList tableStatements(const char* table, int version = Version);

// The statements that create a table added after the first version, with its
// indexes, as the current version writes them.
QStringList laterTableStatements(const TableDef& t);

// The statements that create the schema as the given version made it (tests
// build older databases with them; the program creates only the current one).
QStringList createStatements(int version = Version);

// What an opened database holds, found without changing it.
enum class Content {
    Empty,       // no schema objects at all: a new database
    Current,     // this program's tables at the current version
    Earlier,     // this program's tables at an earlier version
    Unversioned, // this program's tables without a version: left as it is
};

struct Inspection {
    Content content = Content::Empty;
    QStringList missing; // tables of the program the file lacks (it has some)
};

// Throws DataError with the reason (for the user) when the program must not
// use the database: one of a newer version, or one that holds none of the
// program's tables (another program's database). A file that holds some of
// them is the program's: the others are listed in missing.
Inspection inspect(Database& db);

// Creates the schema in an empty database, creates the tables a database
// lacks (empty, with their indexes), and brings one of an earlier version up
// to date, inside one transaction. Returns what the user must be told (the
// tables made, values an upgrade could not keep in their columns); empty
// when nothing.
QStringList ensure(Database& db, const Inspection& found);

// The statements that create the schema on a database server.
QStringList serverCreateStatements();

// On a database server: creates the schema in a database that holds none of
// it, and the tables it lacks; returns what the user must be told. Throws
// DataError for another program's database or one of a newer version.
QStringList ensureServer(Database& db);

} // namespace schema
} // namespace data

} // namespace hb
