/*
 * Builds and runs the SQL behind the finance window's lists. Each loader clears the query's text
 * and parameters, sets new SQL, binds named parameters and opens it. Account lists come newest
 * first from DM_cwgl. The range loads combine a date or settlement condition with a name-or-plate
 * search, and payments come from DM_CWMX by their parent serial.
 */
#include "finance/cwgllist.h"

#include "data/query.h"
#include "util/text.h"

namespace hb {

namespace cwgllist {

namespace {

// Settled: received equals receivable to the ten-thousandth.
const QString settled = QStringLiteral("round(coalesce(应收金额,0)*10000)=round(coalesce(已收金额,0)*10000)");
// :t appears twice but is bound once by name.
const QString byNameOrPlate = QStringLiteral("(姓名 like :t or 车号 like :t)");
const QString order = QStringLiteral(" order by 记账时间 desc");

void reload(data::Query& q, const QString& sql)
{
    // Clearing the parameters keeps a previous load's :rq1, :rq2 or :t from carrying into the next
    // SQL.
    q.clear();
    q.clearParams();
    q.add(sql);
}

} // namespace

QStringList rangeChoices()
{
    return {u8("最近30条记录"), u8("已结清"), u8("未结清"), u8("今日记录"), u8("昨日记录"),
            u8("本月记录"), u8("上月记录"), u8("本年记录"), u8("所有记录")};
}

Days days(Range range, const QDate& today)
{
    // Month bounds are counted from the first of today's month.
    const QDate monthStart(today.year(), today.month(), 1);
    switch (range) {
    case Range::Today:
        return {today, today};
    case Range::Yesterday:
        return {today.addDays(-1), today.addDays(-1)};
    case Range::ThisMonth:
        // Ends on the day before next month's first, so a leap-year February runs from the 1st to
        // the 29th.
        return {monthStart, monthStart.addMonths(1).addDays(-1)};
    case Range::LastMonth:
        // Runs from the first of the previous month to the day before this month's first.
        return {monthStart.addMonths(-1), monthStart.addDays(-1)};
    case Range::ThisYear:
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    default:
        // Ranges without days get default Days; loadRange sends none of them here.
        return {};
    }
}

QString pattern(const QString& searchText)
{
    // An empty search gives %%, which matches any non-null text, so only rows whose searched
    // columns are all null drop out.
    return QLatin1Char('%') + searchText + QLatin1Char('%');
}

void loadAll(data::Query& accounts)
{
    reload(accounts, QStringLiteral("select * from DM_cwgl") + order);
    accounts.open();
}

void loadRange(data::Query& accounts, Range range, const QString& searchText, const QDate& today)
{
    switch (range) {
    case Range::Latest30:
        // top 30 with the descending order gives the 30 latest bookings.
        reload(accounts, QStringLiteral("select top 30 * from DM_cwgl") + order);
        break;
    case Range::All:
        loadAll(accounts);
        return;
    case Range::Settled:
    case Range::Unsettled:
        // Settled reads where (settled) and unsettled where (not settled); nulls count as 0, so an
        // account with nothing on either side counts as settled.
        reload(accounts, QStringLiteral("select * from DM_cwgl where (") + (range == Range::Settled ? QString() : QStringLiteral("not "))
                             + settled + QStringLiteral(") and ") + byNameOrPlate + order);
        accounts.setParam(QStringLiteral("t"), pattern(searchText));
        break;
    default: {
        // Whole days, both bounds included.
        const Days d = days(range, today);
        // Both bounds are inclusive, so Today binds the same day to rq1 and rq2.
        reload(accounts, QStringLiteral("select * from DM_cwgl where (记账时间>=:rq1 and 记账时间<=:rq2) and ")
                             + byNameOrPlate + order);
        accounts.setParam(QStringLiteral("rq1"), d.first);
        accounts.setParam(QStringLiteral("rq2"), d.last);
        accounts.setParam(QStringLiteral("t"), pattern(searchText));
        break;
    }
    }
    accounts.open();
}

void loadSearch(data::Query& accounts, const QString& searchText)
{
    // The search also looks in 业务项目, which the range loads do not.
    reload(accounts, QStringLiteral("select * from DM_cwgl where 姓名 like :t or 车号 like :t or 业务项目 like :t") + order);
    accounts.setParam(QStringLiteral("t"), pattern(searchText));
    accounts.open();
}

void loadPayments(data::Query& payments, const QString& accountSerial)
{
    // Payments are fetched by their parent account's serial, in no set order.
    reload(payments, QStringLiteral("select * from DM_CWMX where 上级序列号=:xh"));
    payments.setParam(QStringLiteral("xh"), accountSerial);
    payments.open();
}

} // namespace cwgllist

} // namespace hb
