#pragma once

class QWidget;

namespace hb {

// Makes a window maximised. Without a window manager "maximised" means
// nothing, so the window is first given the whole available screen.
void maximize(QWidget* window);

} // namespace hb
