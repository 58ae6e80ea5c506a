#pragma once
#include <QDate>
#include <QString>

#include <optional>

namespace hb {

struct AppState;
struct ReminderKind;
namespace data {
class Database;
class Query;
}

// The reminder period: one week or one month ahead. Its text is what
// ReminderPeriod holds ("一周", "一月"; empty before the first listing).
enum class ReminderPeriodKind { Week, Month };
QString periodText(ReminderPeriodKind period);
// The period a ReminderPeriod text names; none for any other text.
std::optional<ReminderPeriodKind> periodOf(const QString& text);

// The due-date range of a listing or transfer: whole days from today − 365
// to today + 7 (week) or today + 30 (month), both inclusive.
struct DueRange {
    QDate low;
    QDate high;
};
DueRange dueRange(ReminderPeriodKind period, const QDate& today);

// The rules of one reminder kind: its listing, the period it leaves for the
// other reminder windows, and the transfer into the SMS send list. Windows
// read their buttons, call here and show the result.
class ReminderStore {
public:
    ReminderStore(data::Database& db, const ReminderKind& kind);

    const ReminderKind& kind() const { return kind_; }

    // Gives the list its plain selection of every record, closed: what a
    // print before the first listing shows.
    void prepare(data::Query& list) const;

    // Lists the records due in the period as seen on today. Only once the
    // list opened does state.ReminderPeriod take the period's text, so a
    // failed listing leaves it as it was (and the list closed).
    void list(data::Query& list, ReminderPeriodKind period, const QDate& today, AppState& state) const;

    // The first question of the transfer, quoting the period text.
    static QString transferQuestion(const QString& periodText);
    // The second question, asked after every transfer.
    static QString openSendQuestion();
    // The refusal of a transfer before any period was listed in the run.
    static QString noPeriodMessage();

    // Replaces the send list DM_DXB with one unselected row per record due
    // in the period that periodText names, in one transaction, and returns
    // the rows written. Throws hb::Error with the previous send list kept,
    // also (noPeriodMessage) when periodText names no period.
    int transfer(const QString& periodText, const QDate& today) const;

private:
    void bindRange(data::Query& query, const DueRange& range) const;

    data::Database& db_;
    const ReminderKind& kind_;
};

} // namespace hb
