#pragma once
#include "util/error.h"
#include "widgets/msg.h"

#include <QObject>
#include <exception>
#include <new>
#include <utility>

class QWidget;

namespace hb {

// The general error handler: runs one command; an error stops the command and
// is shown in an error box; the window stays open and nothing already done is
// undone. No exception leaves a Qt event handler.
template <class F>
bool guard(QWidget* window, F&& work)
{
    try {
        work();
        return true;
    } catch (const hb::Error& e) {
        msg::error(window, e.text());
    } catch (const std::bad_alloc&) {
        msg::error(window, QStringLiteral("内存不足"));
    } catch (const std::exception& e) {
        msg::error(window, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// A save of a window: the store writes it completely or not at all; a
// database error is reported as "数据保存失败，请检查网络后重试！" (an error
// with its own message, such as a row another user changed, by that
// message) and gives false (the window stays open with what was typed).
template <class F>
bool guardSave(QWidget* window, F&& save)
{
    try {
        save();
        return true;
    } catch (const hb::Error& e) {
        msg::error(window, e.isOwnMessage() ? e.text() : QStringLiteral("数据保存失败，请检查网络后重试！"));
    }
    return false;
}

// A save whose refusal the user must read (a box the store refused, a value
// out of range): the store throws hb::Error; its text is shown in an error
// box followed by what was not saved ("账目没有保存。"), and false is given
// (the window stays open with what was typed).
template <class F>
bool guardSave(QWidget* window, const QString& notSaved, F&& save)
{
    try {
        save();
        return true;
    } catch (const hb::Error& e) {
        msg::error(window, e.text() + QStringLiteral("\n") + notSaved);
    } catch (const std::bad_alloc&) {
        msg::error(window, QStringLiteral("内存不足\n") + notSaved);
    }
    return false;
}

// Connects a signal to a handler of a window, running it inside guard(). The
// handler gets the signal's arguments, or as many of the first ones as it
// takes: a handler of DataGrid::cellClicked may take (int row, const QString&
// field), (int row) or nothing.
template <class Sender, class Signal, class Window, class Base, class R, class... Args>
QMetaObject::Connection onSignal(Sender* sender, Signal signal, Window* window, R (Base::*handler)(Args...))
{
    return QObject::connect(sender, signal, window, [window, handler](Args... args) {
        guard(window, [&] { (window->*handler)(std::forward<Args>(args)...); });
    });
}

} // namespace hb
