#pragma once
#include "util/error.h"

#include <QtGlobal>
#include <functional>

namespace hb {

// Progress of long work, reported by a store to whoever shows it: done of
// total in the work's own units (total 0: not known, only "still busy").
// Returning false asks the work to stop; a store stops only where that is
// safe (before it has changed anything) and then throws Cancelled.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Long work that stopped because its progress callback asked it to; nothing
// was changed.
class Cancelled : public Error {
public:
    using Error::Error;
};

} // namespace hb
