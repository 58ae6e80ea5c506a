#pragma once
#include "util/progress.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace hb {

namespace data {

class Database;

// Copies of DB.mdb that the data clear and the restore keep in the folder
// 备份 of the program folder, named DB-yyyyMMdd-HHmmss.mdb (a second copy in
// the same second gets "-2", "-3", ...). Every copy is written under a
// temporary name "<name>.tmp-XXXXXX", synced and then renamed, so that a file
// with a backup's name is always whole; what a killed copy left behind is
// removed at the next start (removeLeftovers). A new backup prunes the old
// ones: the newest KeepNewest and those of the last KeepDays days stay.
namespace backups {

inline constexpr int KeepNewest = 10;
inline constexpr int KeepDays = 30;

QString folderOf(const QString& programDir);

// A consistent copy of the database open on the connection (also while
// another copy of the program writes to it). Gives the new backup's path.
// Throws DataError saying what is wrong (the disk is full, the folder cannot
// be written), Cancelled when progress asked to stop; either way no file of
// the copy is left.
QString writeFromConnection(sqlite3* db, const QString& programDir, const Progress& progress = {});
// The same for the data on a database server: its tables copied into a new
// file of the program's schema, which 数据恢复 takes like any backup.
QString writeFromServer(Database& server, const QString& programDir, const Progress& progress = {});
// The same for a database file that could not be opened: copied byte for
// byte, as it is.
QString writeFromFile(const QString& file, const QString& programDir, const Progress& progress = {});

// Copies the database of the connection (with the changes in its
// write-ahead log, if it has one) into a new temporary file beside target
// ("<target>.tmp-XXXXXX"), in rollback-journal mode, synced. Gives the
// temporary file's path: the caller renames it into place or removes it.
// Throws like writeFromConnection.
QString copyBeside(sqlite3* source, const QString& target, const Progress& progress = {});

// Removes what interrupted copies left: temporary copies (and their
// journals) beside DB.mdb and in 备份, and backups of 0 bytes. Gives how many
// files were removed.
int removeLeftovers(const QString& programDir);

// Removes the backups that are neither among the newest KeepNewest nor made
// within KeepDays days before now (by the time in their names), with their
// journals. Other files in the folder are never touched. Gives the removed.
QStringList prune(const QString& programDir, const QDateTime& now);

// The words that announce a new backup: where it is, how long backups are
// kept and how to restore from one.
QString announcement(const QString& path);

// A new temporary name beside target ("<target>.tmp-XXXXXX") that no file
// (nor a journal of one) has; removeLeftovers removes what a kill left there.
QString temporaryBeside(const QString& target);
// Removes a database file and the journal files the engine may have made
// beside it.
void removeWithCompanions(const QString& file);

// The user's words for a failed write into folder, from the system's error
// number (0 when not known) and the engine's or system's text.
QString writeProblem(const QString& folder, int systemError, const QString& text);

} // namespace backups

} // namespace data

} // namespace hb
