#pragma once
#include <QString>

class QApplication;

namespace hb {

class TMain_form;
struct AppContext;

// Applies a skin file (a Qt style sheet); an empty or missing one gives the
// plain Fusion look.
void applySkin(QApplication& app, const QString& skinFile);

// Installs Qt's own Chinese texts (file dialogs, buttons of Qt's dialogs,
// context menus of text boxes) from Qt's translations folder. Returns false
// when they cannot be loaded; the program then goes on with Qt's English.
bool loadQtTranslations();

// Makes Chinese (China) the locale of the whole program, whatever the
// system's: Qt's calendars and file dialogs name months and days in Chinese.
void useChineseLocale();

// The program from start to end: main window, data module, login, message
// loop. Returns the exit code.
int runProgram(QApplication& app, const QString& programDir);

} // namespace hb
