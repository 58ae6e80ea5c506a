#pragma once
// Working a window's controls from a test the way a user does.
#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QString>
#include <QWidget>

namespace hb {

// The control with this object name; a missing control ends the test program.
template <class T>
T* child(QWidget* window, const QString& name)
{
    T* c = window->findChild<T*>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}

template <class T>
T* child(QWidget* window, const char* name)
{
    return child<T>(window, QString::fromUtf8(name));
}

template <class T, class N>
T* child(QWidget& window, const N& name)
{
    return child<T>(&window, name);
}

// Text typed by the user (also Chinese), as an input method delivers it.
inline void type(QWidget* box, const QString& text)
{
    box->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(box, &event);
}

// The focus leaves the box (its exit handler runs).
inline void leave(QWidget* box)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &out);
}

} // namespace hb
