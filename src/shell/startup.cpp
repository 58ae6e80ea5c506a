/*
 * Sets up and runs the program: locale and Qt translations, state and data module, main window,
 * database, integrity check, skin, error messages, login, then the event loop. The order in
 * runProgram matters: the skin file name comes from the data module's startup report, and the
 * login reads users from the database.
 */
#include "shell/startup.h"

#include "app/appstate.h"
#include "app/datacheck.h"
#include "app/dmp.h"
#include "shell/accessimport.h"
#include "shell/datacheckreport.h"
#include "shell/main.h"
#include "shell/skinsheet.h"
#include "widgets/maximize.h"
#include "widgets/msg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

namespace hb {

QStringList applySkin(QApplication& app, const QString& skinFile)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QString sheet;
    QStringList problems;
    if (!skinFile.isEmpty()) {
        QFile f(skinFile);
        if (f.open(QIODevice::ReadOnly))
            sheet = checkedStyleSheet(QString::fromUtf8(f.readAll()), QDir::currentPath(), IniFile::MaxFileSize * 16, &problems);
    }
    // An empty sheet clears any earlier one, so a missing or unreadable skin leaves the plain
    // Fusion look.
    app.setStyleSheet(sheet);
    if (problems.isEmpty())
        return {};
    return {QStringLiteral("皮肤文件“%1”引用的下列文件无法使用，已忽略：\n%2")
                .arg(QFileInfo(skinFile).fileName(), problems.join(QLatin1Char('\n')))};
}

bool loadQtTranslations()
{
    // The static pointer makes repeat calls return true without installing a second translator.
    static QTranslator* translator = nullptr;
    if (translator)
        return true;
    auto* t = new QTranslator(qApp);
    if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(t)) {
        delete t;
        return false;
    }
    translator = t;
    return true;
}

void useChineseLocale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

int runProgram(QApplication& app, const QString& programDir,
               const std::function<void(TDM& dm, QWidget* window)>& afterOpen)
{
    useChineseLocale();
    loadQtTranslations();
    AppState state;
    TDM dm(programDir, state);
    AppContext ctx{dm, state};

    // The main window comes first (it reads the background picture), then
    // the data module reads the settings and opens the database.
    TMain_form main(ctx);
    offerAccessImport(programDir, &main);
    const StartupReport report = dm.DataModuleCreate();
    // The full integrity check runs beside the login and the work.
    DataCheck check(dm);
    reportDataCheck(check, dm, &main);
    check.startIfDue();
    const QStringList skinProblems = applySkin(app, report.skinFile);
    for (const QString& error : report.errors + skinProblems)
        msg::error(&main, error);
    // A bad key ends the program only after the other startup errors have been shown.
    if (report.invalidKey) {
        msg::error(&main, QStringLiteral("无效的KEY文件，程序终止！"));
        return 1;
    }
    if (afterOpen && dm.DataBase.isOpen())
        afterOpen(dm, &main);
    // A cancelled login returns 0 before the window is ever shown.
    if (!main.FormShow())
        return 0;
    maximize(&main);
    main.show();
    main.FormActivate();
    return app.exec();
}

} // namespace hb
