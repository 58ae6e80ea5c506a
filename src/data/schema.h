#pragma once
#include <QString>
#include <QStringList>

namespace data {
class Database;

namespace schema {

inline constexpr int Version = 2;
inline constexpr int RightsLength = 44;

// Creates every table, index and seed row in a database that has no tables.
// A database made by an earlier version of the program gets what that
// version lacked; any other database with tables is left as it is.
void ensure(Database& db);

// The statements that create the schema of a new installation.
QStringList createStatements();

} // namespace schema
} // namespace data
