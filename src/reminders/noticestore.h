#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace hb {

struct ReminderKind;
struct RemindSettings;
namespace data {
class Database;
class Query;
}

// One text message the scheduled reminder sends: one vehicle (or
// practitioner) and one reminder kind, about the due dates of that kind that
// no earlier notice covered.
struct DueNotice {
    const ReminderKind* kind = nullptr;
    QString kindId;   // cx1 ...
    QString serial;   // 序列号 of the vehicle or practitioner
    QString plate;
    QString name;
    QString mobile;
    QList<QPair<QString, QDate>> dates; // date column, due date; earliest first
    QString message;                    // the kind's text, filled in

    // The due dates as the message names them ("2026-12-20、2026-12-27").
    QString datesText() const;
};

struct DuePlan {
    QList<DueNotice> send;    // to be texted
    QList<DueNotice> skipped; // due, but the mobile number is not 11 digits
};

// The notices of the automatic reminders (table YW_TX). A due date is
// noticed once: a row is written before its message goes out, so a run that
// is killed between the request and the answer never sends it again.
class NoticeStore {
public:
    // 状态 of a notice.
    static QString pendingState();   // written before the request
    static QString sentState();      // the gateway took it
    static QString unknownState();   // no answer in time: it may have gone out
    static QString interruptedState(); // a run ended between request and answer

    explicit NoticeStore(data::Database& db);

    // What a run on today would send: for every kind that is on (and named
    // in onlyKinds, when that is not empty), every record with a tested date
    // from today − 365 days to today + the kind's lead days that no notice
    // covers yet. company fills {公司}.
    DuePlan due(const RemindSettings& settings, const QDate& today, const QString& company,
                const QStringList& onlyKinds = {}) const;

    // Turns the pending notices of a run that ended early into "interrupted";
    // returns how many. Call only while no other run is active.
    int settleInterrupted() const;

    // Records the notice as pending (one row per due date) in one
    // transaction, before its request goes out.
    void begin(const DueNotice& notice, const QDateTime& at) const;
    // Sets the state of the notice's rows (sentState(), unknownState()).
    void finish(const DueNotice& notice, const QString& state, const QDateTime& at) const;
    // Removes the notice's rows: the gateway did not take the request, so a
    // later run sends it again.
    void abandon(const DueNotice& notice) const;

    // The statement that reads a kind's due records: key, plate, name,
    // mobile and every tested date column, between the kind's parameters.
    static QString dueSql(const ReminderKind& kind);

    // The notices sent, newest first, for the list of notices.
    void list(data::Query& query, const QDate& from, const QDate& to) const;

private:
    data::Database& db_;
};

} // namespace hb
