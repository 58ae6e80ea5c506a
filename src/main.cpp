#include "app/appstate.h"
#include "shell/startup.h"

#include <QApplication>

using namespace hb;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("haulbook"));
    // The program directory is the directory of the executable; no arguments.
    return runProgram(app, QCoreApplication::applicationDirPath());
}
