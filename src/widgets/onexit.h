#pragma once
#include <QObject>
#include <functional>

class QWidget;

namespace hb {

// Runs a handler whenever a box loses the keyboard focus (its "exit"), also
// when its text did not change; the handler runs inside the general error
// handler of the box's window. Hiding or closing the window is no exit.
void onExit(QWidget* box, std::function<void()> handler);

} // namespace hb
