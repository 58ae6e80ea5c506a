#include "data/integritycheck.h"

#include "data/statement.h"

#include <QRegularExpression>
#include <atomic>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace hb {

namespace data {

namespace {

// Only this many faults are listed; one is enough to act on.
constexpr int MaxFaults = 20;

} // namespace

bool indexOnly(const QStringList& faults)
{
    // The engine's words for an index that disagrees with its table.
    static const QRegularExpression index(QStringLiteral(
        "^(row \\d+ missing from index \\S+|wrong # of entries in index \\S+|"
        "non-unique entry in index \\S+|NULL value in .* index \\S+)$"));
    if (faults.isEmpty())
        return false;
    for (const QString& f : faults)
        if (!index.match(f.trimmed()).hasMatch())
            return false;
    return true;
}

struct IntegrityCheck::Worker {
    std::thread thread;
    std::mutex mutex;
    sqlite3* db = nullptr; // while the check runs; guarded by mutex
    std::atomic<bool> stopped{false};
    std::atomic<bool> gaveWay{false};

    void interrupt()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (db)
            sqlite3_interrupt(db);
    }

    IntegrityResult check(const QString& file);
};

IntegrityResult IntegrityCheck::Worker::check(const QString& file)
{
    IntegrityResult r;
    sqlite3* raw = nullptr;
    const QByteArray path = file.toUtf8();
    // Read only, and never creating the file; NOMUTEX: this thread alone uses it.
    const int rc = sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    ConnectionHandle owner(raw);
    if (rc != SQLITE_OK) {
        r.reason = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("内存不足");
        return r;
    }
    sqlite3_busy_timeout(raw, 2000);
    sqlite3_extended_result_codes(raw, 1);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (stopped || gaveWay)
            return r;
        db = raw;
    }
    sqlite3_stmt* st = nullptr;
    int step = sqlite3_prepare_v2(raw, QByteArray("PRAGMA integrity_check(" + QByteArray::number(MaxFaults) + ")").constData(), -1, &st, nullptr);
    const StatementHandle statement(st);
    QStringList found;
    if (step == SQLITE_OK)
        while ((step = sqlite3_step(st)) == SQLITE_ROW)
            found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    const QString message = QString::fromUtf8(sqlite3_errmsg(raw));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        db = nullptr;
    }
    if (step != SQLITE_DONE) {
        if ((step & 0xff) == SQLITE_CORRUPT || (step & 0xff) == SQLITE_NOTADB) {
            r.outcome = IntegrityResult::Outcome::Damaged;
            r.faults << message;
        } else {
            r.reason = (step & 0xff) == SQLITE_INTERRUPT ? QStringLiteral("检查让位给保存，稍后再查") : message;
        }
        return r;
    }
    if (found == QStringList{QStringLiteral("ok")}) {
        r.outcome = IntegrityResult::Outcome::Whole;
        return r;
    }
    r.faults = found;
    r.outcome = indexOnly(found) ? IntegrityResult::Outcome::IndexOnly : IntegrityResult::Outcome::Damaged;
    return r;
}

IntegrityCheck::IntegrityCheck(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<hb::data::IntegrityResult>();
}

IntegrityCheck::~IntegrityCheck()
{
    stop();
}

IntegrityResult IntegrityCheck::run(const QString& file)
{
    Worker w;
    return w.check(file);
}

void IntegrityCheck::start(const QString& file)
{
    stop();
    const int generation = ++generation_;
    worker_ = std::make_shared<Worker>();
    Worker* w = worker_.get();
    w->thread = std::thread([this, w, file, generation] {
        const IntegrityResult result = w->check(file);
        if (w->stopped)
            return;
        // Back to the owner's thread; stop() joins this thread before the
        // object can go, so the posted call never outlives it unseen.
        QMetaObject::invokeMethod(
            this,
            [this, generation, result] {
                if (generation != generation_)
                    return; // stopped or started again meanwhile
                if (worker_->thread.joinable())
                    worker_->thread.join(); // it has only to return
                worker_.reset();
                emit finished(result);
            },
            Qt::QueuedConnection);
    });
}

void IntegrityCheck::stop()
{
    ++generation_;
    if (!worker_)
        return;
    worker_->stopped = true;
    worker_->interrupt();
    if (worker_->thread.joinable())
        worker_->thread.join();
    worker_.reset();
}

void IntegrityCheck::giveWay()
{
    // Called from the window thread while it waits for a lock.
    if (std::shared_ptr<Worker> w = worker_) {
        w->gaveWay = true;
        w->interrupt();
    }
}

bool IntegrityCheck::isRunning() const
{
    return worker_ != nullptr;
}

} // namespace data

} // namespace hb
