#pragma once
#include <QString>

namespace hb {

// The one rule for a number typed into a box (tonnage, amounts, years): a
// decimal number with "." as separator, an optional sign and blanks around
// it, whatever the machine's locale. Refused: empty text, other characters,
// exponents, "inf" and "nan", and values beyond the range. Money has at most
// four decimals: it is kept exact to 1/10000, and a fifth decimal would be
// lost without a word.
namespace numbers {

enum class Kind {
    Number, // |x| <= 1e15
    Money,  // |x| <= 1e11, at most four decimals
};

constexpr double NumberLimit = 1e15;
constexpr double MoneyLimit = 1e11;

// True with *value set when text is a number of the kind; otherwise false
// with *why (when given) saying what is wrong, in words for the user.
bool parse(const QString& text, Kind kind, double* value, QString* why = nullptr);

// The value of a box's text; throws data::DataError (a conversion error)
// naming the box:
// "吨位：“inf”不是有效的数字".
double read(const QString& text, const QString& label, Kind kind = Kind::Number);

// An amount of money in exact ten-thousandths, read from the text itself
// (never through a binary fraction). Same rule as Kind::Money.
bool parseMoney(const QString& text, qint64* units, QString* why = nullptr);
// The same, throwing data::DataError naming the box as read() does.
qint64 readMoney(const QString& text, const QString& label);

} // namespace numbers

} // namespace hb
