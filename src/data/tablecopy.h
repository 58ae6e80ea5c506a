#pragma once
// Moving the program's data between the embedded DB.mdb and a database
// server, either way: the backup of a server's data into a file, the restore
// of a file into the server, and an office's move to a server.
#include "util/progress.h"

#include <QList>
#include <QPair>
#include <QString>

namespace hb::data {

class Database;

// Rows copied per table, in the order of the schema.
using CopiedRows = QList<QPair<QString, qint64>>;

// Empties every table of the program in `to` and fills it with the rows of
// the same table in `from` (the columns both have; rows keep their row ids
// and order), all in one transaction on `to`: the copy is whole or absent.
// A table `from` lacks is left empty. progress gets the rows copied so far
// and the rows in all; it may stop the copy (Cancelled). Throws DataError
// with the engine's message naming the table.
CopiedRows copyTables(Database& from, Database& to, const Progress& progress = {});

} // namespace hb::data
