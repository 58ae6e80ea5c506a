#include "shell/startup.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "shell/main.h"
#include "widgets/maximize.h"
#include "widgets/msg.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

namespace hb {

void applySkin(QApplication& app, const QString& skinFile)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QString sheet;
    if (!skinFile.isEmpty()) {
        QFile f(skinFile);
        if (f.open(QIODevice::ReadOnly))
            sheet = QString::fromUtf8(f.readAll());
    }
    app.setStyleSheet(sheet);
}

bool loadQtTranslations()
{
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

int runProgram(QApplication& app, const QString& programDir)
{
    useChineseLocale();
    loadQtTranslations();
    AppState state;
    TDM dm(programDir, state);
    AppContext ctx{dm, state};

    // The main window comes first (it reads the background picture), then
    // the data module reads the settings and opens the database.
    TMain_form main(ctx);
    const StartupReport report = dm.DataModuleCreate();
    applySkin(app, report.skinFile);
    for (const QString& error : report.errors)
        msg::error(&main, error);
    if (report.invalidKey) {
        msg::error(&main, QStringLiteral("无效的KEY文件，程序终止！"));
        return 1;
    }
    if (!main.FormShow())
        return 0;
    maximize(&main);
    main.show();
    main.FormActivate();
    return app.exec();
}

} // namespace hb
