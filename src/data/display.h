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

// A value with a column format: a number format ("0", "0.00", "#,##0.00",
// "#"), possibly after literal words ("合计：#", "应收:0.00"), for numbers
// and for texts that are numbers, a date format ("yyyy年M月d日")
// for dates and date-times; empty format or any other value: text(value).
QString formatted(const QVariant& value, const QString& format);

// A sum or an amount with two decimals ("1234.50", never "-0.00").
QString money(double value);

} // namespace display
} // namespace data

} // namespace hb
