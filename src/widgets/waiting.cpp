/*
 * Runs work on a separate thread while the caller's thread keeps handling events other than user
 * input under a wait cursor, then rethrows any exception of the work on the caller's thread.
 */
#include "widgets/waiting.h"

#include <QApplication>
#include <QEventLoop>

#include <exception>
#include <thread>

namespace hb {

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void waitFor(const std::function<void()>& work)
{
    WaitCursor cursor;
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued: also ends the loop when work is done before it runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop quits only after work has returned, so join waits at most for the thread to end.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace hb
