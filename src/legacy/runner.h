#pragma once
// The program's side of an Access import: starts the import tool as a child
// process and watches it, so that a damaged file that makes the reading
// library loop or crash is reported as a damaged file, never as a frozen or
// crashed program.
#include <QString>
#include <QStringList>

#include <functional>

namespace hb::legacy {

struct ImportOutcome {
    bool ok = false;       // the new database is in place
    QString message;       // the reason for the user when not ok
    QStringList report;    // the tool's report lines when ok
};

struct ImportRunOptions {
    QString tool;              // the import tool; empty: importToolPath()
    int silenceMs = 60000;     // no progress for this long: the reading hangs
    // Each progress line of the tool ("carinfo 1500"); returning false cancels.
    std::function<bool(const QString& table, qint64 rows)> progress;
};

// The import tool beside the program (or in its tools folder).
QString importToolPath();

// True when the file starts like an Access (Jet or ACE) database.
bool isAccessFile(const QString& path);

// Runs the tool on the Access file and waits for it.
ImportOutcome runImport(const QString& accessFile, const QString& target, const ImportRunOptions& options = {});

} // namespace hb::legacy
