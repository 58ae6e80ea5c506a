#pragma once
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace hb {

namespace data {

// What the engine's full integrity check found in a database file.
struct IntegrityResult {
    enum class Outcome {
        Whole,     // no fault
        IndexOnly, // only indexes disagree with their tables: REINDEX repairs them
        Damaged,   // the data itself is damaged
        NotDone,   // the check could not run to its end (it gave way to a
                   // save, was stopped, or the file could not be read)
    };
    Outcome outcome = Outcome::NotDone;
    QStringList faults; // the engine's words, at most a few
    QString reason;     // why it was not done
};

// Whether every fault the engine reported concerns an index only.
bool indexOnly(const QStringList& faults);

// The full integrity check of a database file (PRAGMA integrity_check: every
// page, record, index entry and constraint). It runs on a read-only
// connection of its own in a thread of its own, so that the window thread
// and its connection are never blocked nor shared; the result comes back to
// the thread that owns this object by the queued signal finished(). While it
// reads, it holds a read lock; a save that needs the file calls giveWay(),
// the check stops at once (finished with NotDone) and can start again later.
class IntegrityCheck : public QObject {
    Q_OBJECT
public:
    explicit IntegrityCheck(QObject* parent = nullptr);
    ~IntegrityCheck() override; // stops the check and waits for its thread

    // Starts checking the file; a check that runs already is stopped first
    // (its result is not delivered).
    void start(const QString& file);
    // Stops a running check; no result is delivered for it.
    void stop();
    // Thread-safe: a running check stops and reports NotDone.
    void giveWay();
    bool isRunning() const;

    // The check itself, run in the calling thread (the worker runs this).
    static IntegrityResult run(const QString& file);

signals:
    void finished(const hb::data::IntegrityResult& result);

private:
    struct Worker;
    std::shared_ptr<Worker> worker_;
    int generation_ = 0;
};

} // namespace data

} // namespace hb

Q_DECLARE_METATYPE(hb::data::IntegrityResult)
