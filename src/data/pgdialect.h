#pragma once
#include <QString>
#include <QStringList>

namespace hb {

namespace dialect {

// A statement of the layer (already in the SQLite form that translate() and
// planSelect() give) as the database server reads it:
// - parameters ?N, ?, :name, @name and $name become $1, $2, ...; *names gets
//   each one's name as SQLite reports it (":name", "?3"; empty for "?"),
//   in the order of their numbers;
// - the program's table and column names, written in any case, bare or in
//   "", [] or ``, become their stored spelling in double quotes, so that the
//   Chinese names and the upper-case table names reach the same tables;
// - "like" matches without regard to case, as it does in SQLite ("ilike");
// - BEGIN IMMEDIATE / DEFERRED / EXCLUSIVE is a plain BEGIN.
// Quoted texts and comments are kept as they are.
QString toPostgres(const QString& sql, QStringList* names = nullptr);

// The end of the first statement of sql from `from` on: the index just past
// its ';' outside quotes and comments, or sql.size().
int statementEnd(const QString& sql, int from);

} // namespace dialect

} // namespace hb
