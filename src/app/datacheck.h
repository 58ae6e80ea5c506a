#pragma once
#include "data/integritycheck.h"

#include <QObject>
#include <QTimer>

namespace hb {

class TDM;

// When the full integrity check of DB.mdb runs: at once after a run that did
// not end cleanly, otherwise when none has found the file whole today; the
// day of the last whole check is kept in config.ini ([DataCheck] checked).
// A check that gave way to a save runs again a minute later; a running
// program looks every hour whether a new day has begun.
class DataCheck : public QObject {
    Q_OBJECT
public:
    explicit DataCheck(TDM& dm, QObject* parent = nullptr);
    ~DataCheck() override;

    // Starts the check if it is due and the database is open; true when
    // it started (or runs already).
    bool startIfDue();
    bool isRunning() const { return check_.isRunning(); }

    // Rebuilds every index of the open database (REINDEX, in one
    // transaction) and checks again. Throws data::DataError.
    void repairIndexes();

    static QString section() { return QStringLiteral("DataCheck"); }
    static QString key() { return QStringLiteral("checked"); }

signals:
    // The check found a fault (IndexOnly or Damaged).
    void faultFound(const hb::data::IntegrityResult& result);
    // Any result, for who wants to know (tests, the benchmark).
    void checked(const hb::data::IntegrityResult& result);

private:
    void onFinished(const data::IntegrityResult& result);
    bool checkedToday() const;

    TDM& dm_;
    data::IntegrityCheck check_;
    QTimer retry_;
    QTimer daily_;
    bool due_ = false; // after an unclean end, until a check ran to its end
};

} // namespace hb
