#pragma once
#include <QString>

class QApplication;
class TMain_form;
struct AppContext;

// Applies a skin file (a Qt style sheet); an empty or missing one gives the
// plain Fusion look.
void applySkin(QApplication& app, const QString& skinFile);

// The program from start to end: main window, data module, login, message
// loop. Returns the exit code.
int runProgram(QApplication& app, const QString& programDir);
