#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

namespace hb {

namespace data {
class Query;
}

// The statements of the finance window's two lists. The window, its print
// and export and the finance benchmark all load them from here, so that they
// run exactly the same query.
namespace cwgllist {

// The choices of the range drop-down, in the order it offers them.
enum class Range { Latest30, Settled, Unsettled, Today, Yesterday, ThisMonth, LastMonth, ThisYear, All };
QStringList rangeChoices(); // "最近30条记录" … "所有记录"

// The whole days a date choice covers on the day today (both bounds
// included); null dates for the choices that are no date range.
struct Days {
    QDate first;
    QDate last;
};
Days days(Range range, const QDate& today);

// Every account, latest booking first (the load after opening and after
// every sub-window).
void loadAll(data::Query& accounts);
// A range choice combined with the search text (name or vehicle number; the
// latest 30 and all records ignore it). Dates and the text are parameters.
void loadRange(data::Query& accounts, Range range, const QString& searchText, const QDate& today);
// The search box: name, vehicle number or business item.
void loadSearch(data::Query& accounts, const QString& searchText);
// The payments of one account, in the order the database returns them.
void loadPayments(data::Query& payments, const QString& accountSerial);

// The text anywhere in a column: "%" and "_" typed by the user stay
// wildcards, a quote is an ordinary character.
QString pattern(const QString& searchText);

} // namespace cwgllist

} // namespace hb
