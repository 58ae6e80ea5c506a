#pragma once
#include <QString>
#include <QVariant>

class QDate;
class QDateTime;

namespace hb {

namespace data {

// How values are written as text, in one place for the lists, the bound
// boxes, the reports, the spreadsheet export and the stored date texts.
namespace display {

inline const QString DateFormat = QStringLiteral("yyyy-MM-dd");
inline const QString TimeFormat = QStringLiteral("HH:mm:ss");
inline const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Money: two decimals.
inline const QString MoneyFormat = QStringLiteral("0.00");
// What a list shows when it has no rows.
inline const QString NoRows = QStringLiteral("-");

QString date(const QDate& d);          // "yyyy-MM-dd"; invalid -> ""
QString dateTime(const QDateTime& dt); // "yyyy-MM-dd HH:mm:ss"; invalid -> ""
QDate parseDate(const QString& text);  // invalid QDate when it is no such date
QDateTime parseDateTime(const QString& text);

// A value as lists and boxes show it: null -> "", dates and date-times in the
// formats above, numbers without trailing zeros (at most four decimals, no
// "-0"), pictures -> "", anything else its own text.
QString text(const QVariant& value);

// A value with a column format. Numbers, and texts that are numbers, take a
// number format as Delphi's FormatFloat reads one: one run of "0", "#", ","
// and "." with literal words before or after it ("0.00", "#,##0.00", "#",
// "合计：#", "应收:0.00", "0.00元"), quoted text literal ("'No.'0");
// "0" after the "." is a decimal always written, "#" one written when not a
// trailing zero; the whole number is always written, "0" for zero; halves
// round away from zero from the exact ten-thousandths (2.675 -> "2.68"), as
// the sums of money do. Dates and date-times take a date format
// ("yyyy年M月d日"). An empty format, or a format that does not fit the
// value: text(value).
QString formatted(const QVariant& value, const QString& format);

// The most decimals a number format writes; -1 when it is no number format.
int formatDecimals(const QString& format);

// A sum or an amount with two decimals ("1234.50", never "-0.00").
QString money(double value);

} // namespace display
} // namespace data

} // namespace hb
