#pragma once
#include <QString>

namespace hb {

// The one rule for a number typed into a box (tonnage, amounts, years): a
// decimal number with "." as separator, an optional sign and blanks around
// it, whatever the machine's locale. Refused: empty text, other characters,
// exponents, "inf" and "nan", and values beyond the range.
namespace numbers {

enum class Kind {
    Number, // |x| <= 1e15
    Money,  // kept exact to 1/10000: |x| <= 1e11, rounded to four decimals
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

} // namespace numbers

} // namespace hb
