#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QApplication;
class QWidget;

namespace hb {

class TDM;
class TMain_form;
struct AppContext;

// Applies a skin file (a Qt style sheet); an empty or missing one gives the
// plain Fusion look. Files the sheet names are checked first
// (checkedStyleSheet); returns what the user must be told about them.
QStringList applySkin(QApplication& app, const QString& skinFile);

// Installs Qt's own Chinese texts (file dialogs, buttons of Qt's dialogs,
// context menus of text boxes) from Qt's translations folder. Returns false
// when they cannot be loaded; the program then goes on with Qt's English.
bool loadQtTranslations();

// Makes Chinese (China) the locale of the whole program, whatever the
// system's: Qt's calendars and file dialogs name months and days in Chinese.
void useChineseLocale();

// The program from start to end: main window, data module, login, message
// loop. Returns the exit code. afterOpen, when given, runs once the database
// is open and before the login (the offer of demonstration data on a new
// data folder).
int runProgram(QApplication& app, const QString& programDir,
               const std::function<void(TDM& dm, QWidget* window)>& afterOpen = {});

} // namespace hb
