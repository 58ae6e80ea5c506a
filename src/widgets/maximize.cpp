/*
 * Gives the window the whole available screen before it asks for the maximised state.
 */
#include "widgets/maximize.h"

#include <QScreen>
#include <QWidget>

namespace hb {

void maximize(QWidget* window)
{
    if (QScreen* screen = window->screen())
        window->setGeometry(screen->availableGeometry());
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

} // namespace hb
