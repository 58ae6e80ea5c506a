#pragma once
#include <functional>

namespace hb {

// The wait cursor for as long as the object lives.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Runs work on a worker thread, for a call that may block for seconds (a
// connection to a server), with the wait cursor, while the program's
// windows keep being drawn; the user's input waits until work is done.
// What work throws is thrown again here. work must not touch any window.
void waitFor(const std::function<void()>& work);

} // namespace hb
