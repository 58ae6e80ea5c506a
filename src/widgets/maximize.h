#pragma once
class QWidget;

// Makes a window maximised. Without a window manager "maximised" means
// nothing, so the window is first given the whole available screen.
void maximize(QWidget* window);
