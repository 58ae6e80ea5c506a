#pragma once
#include "app/inifile.h"
#include "data/database.h"
#include "data/query.h"

#include <QObject>
#include <QStringList>

namespace hb {

struct AppState;

// What start-up found wrong; shown by the caller, which knows about windows.
struct StartupReport {
    QStringList errors;      // shown in error boxes; start-up went on
    bool invalidKey = false; // a scrambled value was damaged: the program ends
    QString skinFile;        // Style/<skin> in the program directory, empty when none
};

// The data module: the one database connection, the settings file and the
// operation log, alive from start-up to exit.
class TDM : public QObject {
    Q_OBJECT
public:
    TDM(const QString& programDir, AppState& state, QObject* parent = nullptr);

    // Reads config.ini into the application state (creating the file with
    // defaults when it is missing) and opens DB.mdb.
    StartupReport DataModuleCreate();

    // Writes one LOG row from the application state's pending log text.
    void insertlog();
    // Makes the sentence the pending log text and writes its LOG row.
    void writeLog(const QString& sentence);

    QString programDir() const { return dir_; }
    // A file in the program directory.
    QString filePath(const QString& name) const;
    IniFile& settings() { return settings_; }
    // The background picture named by the application state's bj, "" when
    // there is none or the name is not a plain file name in the program
    // directory (start-up reports that).
    QString backgroundFile() const;
    AppState& state() { return state_; }
    const QStringList& serverInfo() const { return serverInfo_; }
    // The database server the settings name; not set: the local DB.mdb.
    data::ServerInfo server() const;

    data::Database DataBase;

    // Writes config.ini with the settings a new program folder gets.
    void writeDefaultSettings();

private:

    QString dir_;
    AppState& state_;
    IniFile settings_;
    QStringList serverInfo_;
    data::Query inslog;
};

// A file named by a settings value (the skin, the background picture): a
// plain file name inside folder. Gives its path, or "" when name is empty;
// also "" with *problem set when the name has a folder part or is "." or
// "..", or when it names something that is not a regular file or (maxSize
// >= 0) a file larger than maxSize bytes. A file that does not exist gives
// its path; its reader reports it missing.
QString settingsNamedFile(const QString& folder, const QString& name, qint64 maxSize, QString* problem);

// What every window receives: the data module and the application state.
struct AppContext {
    TDM& dm;
    AppState& state;
};

} // namespace hb
