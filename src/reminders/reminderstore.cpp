/*
 * Lists and transfers one reminder kind's due records. list and transfer build the same DueRange
 * for a period and bind it to every tested date's pair of parameters, so a transfer copies the
 * records a listing of that period finds. The period texts 一周 and 一月 convert to and from
 * ReminderPeriodKind.
 */
#include "reminders/reminderstore.h"

#include "app/appstate.h"
#include "data/query.h"
#include "reminders/reminderkinds.h"
#include "sms/smsstore.h"
#include "util/error.h"

#include <QHash>

namespace hb {

QString periodText(ReminderPeriodKind period)
{
    return period == ReminderPeriodKind::Week ? QStringLiteral("一周") : QStringLiteral("一月");
}

std::optional<ReminderPeriodKind> periodOf(const QString& text)
{
    if (text == periodText(ReminderPeriodKind::Week))
        return ReminderPeriodKind::Week;
    if (text == periodText(ReminderPeriodKind::Month))
        return ReminderPeriodKind::Month;
    return std::nullopt;
}

// Example: Week gives today − 365 to today + 7; any other period gives today − 365 to today + 30.
DueRange dueRange(ReminderPeriodKind period, const QDate& today)
{
    return DueRange{today.addDays(-365), today.addDays(period == ReminderPeriodKind::Week ? 7 : 30)};
}

ReminderStore::ReminderStore(data::Database& db, const ReminderKind& kind) : db_(db), kind_(kind)
{
}

void ReminderStore::prepare(data::Query& list) const
{
    list.close();
    list.clear();
    list.clearParams();
    list.setSql(kind_.plainSelectSql());
}

void ReminderStore::bindRange(data::Query& query, const DueRange& range) const
{
    // Every tested pair gets the same bounds, so a record is listed when any of its dates is in
    // range.
    for (const TestedDate& d : kind_.tested) {
        query.setParam(d.low, range.low);
        query.setParam(d.high, range.high);
    }
}

void ReminderStore::list(data::Query& list, ReminderPeriodKind period, const QDate& today, AppState& state) const
{
    list.clear();
    list.clearParams();
    list.setSql(kind_.selectSql());
    bindRange(list, dueRange(period, today));
    list.open();
    state.ReminderPeriod = periodText(period);
}

QString ReminderStore::transferQuestion(const QString& periodText)
{
    return QStringLiteral("确定将") + periodText + QStringLiteral("的提醒信息加入到短信列表中吗？");
}

QString ReminderStore::openSendQuestion()
{
    return QStringLiteral("加入短信发送列表成功，是否打开短信发送界面？");
}

QString ReminderStore::noPeriodMessage()
{
    return QStringLiteral("请先选择提醒范围（“一周到期”或“一月到期”）！");
}

int ReminderStore::transfer(const QString& periodText, const QDate& today) const
{
    const std::optional<ReminderPeriodKind> period = periodOf(periodText);
    // An empty or unrecognised text, as before any listing, is refused with the same message the
    // windows show.
    if (!period)
        throw Error(noPeriodMessage());
    const DueRange range = dueRange(*period, today);
    // The parameters are gathered by name here because refillSendList takes a hash rather than a
    // Query.
    QHash<QString, QVariant> params;
    for (const TestedDate& d : kind_.tested) {
        params.insert(d.low, range.low);
        params.insert(d.high, range.high);
    }
    return refillSendList(db_, kind_.transferSelectSql(), params);
}

} // namespace hb
