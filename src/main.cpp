#include "app/datafolder.h"
#include "app/dmp.h"
#include "programfolder.h"
#include "shell/startup.h"
#include "util/error.h"
#include "widgets/msg.h"

#include <QApplication>
#include <QDir>

using namespace hb;

namespace {

// A new per-user data folder is offered the demonstration data that
// scripts/run puts into a new portable program folder.
void offerDemonstrationData(TDM& dm, QWidget* window)
{
    if (!msg::ask(window, QStringLiteral("已为您建立数据文件夹：\n%1\n\n"
                                         "要填入演示数据（200 辆车及其从业人员、应收账）吗？")
                              .arg(QDir::toNativeSeparators(dm.programDir()))))
        return;
    try {
        demodata::fillProgramFolder(dm, demodata::Options{});
    } catch (const Error& e) {
        msg::error(window, QStringLiteral("演示数据未能填入：") + e.text());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("haulbook"));
    // No arguments. The program folder is the executable's folder when it is
    // writable (portable); an installed program keeps its data in the user's
    // own folder, which gets the templates and skins on its first start.
    const QString exeDir = QCoreApplication::applicationDirPath();
    const DataFolder folder = chooseDataFolder(exeDir, qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath());
    if (!folder.perUser)
        return runProgram(app, folder.path);
    const DataFolderSetup setup = prepareDataFolder(exeDir, folder.path);
    for (const QString& problem : setup.problems)
        msg::error(nullptr, problem);
    if (setup.created)
        return runProgram(app, folder.path, offerDemonstrationData);
    return runProgram(app, folder.path);
}
