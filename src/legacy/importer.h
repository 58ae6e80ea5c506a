#pragma once
// The import of an Access database of the program's layout into a new
// database file of the current schema. Reads through libmdb: run it in the
// import tool's child process (see runner.h), never in the program itself.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace hb::legacy {

struct ImportReport {
    struct Count {
        QString table;
        qint64 rows = 0;
    };
    std::vector<Count> tables;  // every table of the layout, rows carried over
    qint64 photos = 0;          // pictures stored
    qint64 converted = 0;       // pictures converted to JPEG (BMP, PNG, GIF)
    qint64 timesDropped = 0;    // dates whose time of day a date column does not keep
    QStringList cleared;        // "<table> <row>，<column>：<original>" per value stored as NULL
    QStringList missingTables;  // layout tables not in the file, created empty
    QStringList skippedTables;  // tables of the file the layout does not know
    QStringList skippedColumns; // "<table>.<column>" the layout does not know
    qint64 milliseconds = 0;

    qint64 rows(const QString& table) const;
    // The report for the user, in lines.
    QStringList lines() const;
};

// Called at least every 0.2 s while rows are written, at the end of each
// table, and repeated while the new database is written to disk.
using ImportProgress = std::function<void(const QString& table, qint64 rows)>;

// Imports the Access file into a new database written beside target under a
// temporary name, synced, and renamed to target only when complete (an
// existing target is replaced in that one step). Throws hb::Error with the
// reason for the user; target is then untouched and no temporary file is
// left behind.
ImportReport importAccess(const QString& accessFile, const QString& target, const ImportProgress& progress = {});

} // namespace hb::legacy
