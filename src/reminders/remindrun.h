#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace hb {

class TDM;

// One run of the scheduled reminder command (tools/haulbook-remind): texts
// every owner whose date falls due, once per due date, through the SMS
// gateway, records each notice in YW_TX, one history row per kind in YW_SMS,
// a line per notice and a summary in remind.log of the program folder.
namespace remind {

// Exit codes a scheduler can act on.
enum Exit {
    Done = 0,          // sent everything due, or nothing was due (or not yet time)
    Failed = 1,        // settings or database unusable: nothing sent
    Usage = 2,         // wrong command line
    Busy = 3,          // another run is active: nothing sent
    NoBalance = 4,     // no balance stored or not above 0: nothing sent
    GatewayFailed = 5, // the gateway failed a request: the rest waits for the next run
};

struct Options {
    bool dryRun = false;       // list what would be sent; send and record nothing
    bool queryBalance = false; // ask the gateway for the balance first (and store it)
    QStringList kinds;         // only these kind ids; empty: every kind that is on
    QDateTime now;             // the run's clock (invalid: the system's)
    int timeoutMs = 30000;     // per request
    // Test seam: called after a request was answered and before its notice
    // is recorded (a test kills the process here).
    std::function<void()> afterRequest;
};

struct Outcome {
    int exit = Done;
    QStringList lines; // what the command prints, one line each
};

// Runs once on an opened data module. Takes the program folder's run lock
// itself; a second run at the same time ends with Busy.
Outcome run(TDM& dm, const Options& options);

// Parses the command line (without the program name); *error says what is
// wrong. The first argument that is not an option is the program folder.
bool parseArguments(const QStringList& args, Options* options, QString* folder, QString* error);

// The usage text of the command.
QString usage();

} // namespace remind

} // namespace hb
