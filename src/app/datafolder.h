#pragma once
#include <QString>
#include <QStringList>

namespace hb {

// Where the program keeps config.ini, DB.mdb, Report/, Style/ and 备份/.
// The executable's folder when it is writable (the portable program
// folder); otherwise (an installed package) a folder of the user's own:
// $XDG_DATA_HOME/haulbook, or ~/.local/share/haulbook when XDG_DATA_HOME is
// unset, empty or not an absolute path.
struct DataFolder {
    QString path;
    bool perUser = false; // the user's folder, not the executable's
};

DataFolder chooseDataFolder(const QString& exeDir, const QString& xdgDataHome, const QString& home);

// What preparing a per-user data folder did.
struct DataFolderSetup {
    bool created = false;  // the folder did not exist before
    QStringList problems;  // what could not be created or copied, in Chinese
};

// Creates the data folder when it is missing and copies into it the files of
// Report/ and Style/ in installDir that it does not hold yet (files already
// there, changed or not, are kept). Does nothing to installDir.
DataFolderSetup prepareDataFolder(const QString& installDir, const QString& dataDir);

} // namespace hb
