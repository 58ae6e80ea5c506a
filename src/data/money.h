#pragma once
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace hb {

namespace data {

// Money is kept exact to 1/10000 yuan: amounts are added and compared as
// whole ten-thousandths, never as binary fractions, so that 33.30 + 33.40 +
// 33.40 is 100.10 exactly.
namespace money {

// Wide enough for the sum of any number of rows of any number column
// (|value| <= 1e15, that is 1e19 ten-thousandths each).
__extension__ typedef __int128 Wide;

// The amount in ten-thousandths, rounded to the nearest one.
inline qint64 units(double amount)
{
    return qint64(std::llround(amount * 10000.0));
}

// The same for any finite value a number column holds (up to 1e15 and
// beyond), worked out without overflow: the whole part is exact in a double,
// only the fraction is scaled.
inline Wide wideUnits(double value)
{
    const double whole = std::trunc(value);
    const double fraction = value - whole; // exact
    Wide w = Wide(whole);
    return w * 10000 + Wide(std::llround(fraction * 10000.0));
}

// The amount of a count of ten-thousandths (the nearest double, the same one
// a typed "100.10" gives).
inline double amount(qint64 units)
{
    const double d = double(units) / 10000.0;
    return d == 0.0 ? 0.0 : d;
}

// Ten-thousandths as exact decimal text with the given number of decimals
// (0..4), rounded half away from zero; never "-0".
inline QString text(Wide units, int decimals)
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    Wide step = 1;
    for (int i = decimals; i < 4; ++i)
        step *= 10;
    const bool negative = units < 0;
    Wide magnitude = negative ? -units : units;
    magnitude = (magnitude + step / 2) / step; // in units of the last decimal written
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    while (digits.size() <= decimals)
        digits.prepend(QLatin1Char('0'));
    if (decimals > 0)
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    const bool zero = digits.count(QLatin1Char('0')) + (decimals > 0 ? 1 : 0) == digits.size();
    return negative && !zero ? QLatin1Char('-') + digits : digits;
}

// The shortest exact text of an amount ("100.1", "0.0001", "-5").
inline QString shortText(Wide units)
{
    QString s = text(units, 4);
    while (s.endsWith(QLatin1Char('0')) && s.contains(QLatin1Char('.')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

inline QString text(qint64 units)
{
    return shortText(Wide(units));
}

// A total of values, added in exact ten-thousandths whatever their size and
// number: a footer of amounts near 10^15 is exact to the cent.
class Sum {
public:
    // Values beyond any column's range (a number the SQL console computed)
    // are added as doubles beside the exact part.
    static constexpr double WideLimit = 1e24;

    void add(double value)
    {
        if (!std::isfinite(value))
            return;
        if (std::fabs(value) < WideLimit)
            units_ += wideUnits(value);
        else
            rest_ += value;
    }
    // The nearest double to the total (exact to 1/10000 up to about 9·10^11).
    double value() const
    {
        const double d = double(units_ / 10000) + double(units_ % 10000) / 10000.0 + rest_;
        return d == 0.0 ? 0.0 : d;
    }
    // The total rounded half away from zero to 0..4 decimals, as a double.
    // For display use text(): a double cannot hold cents beyond about 9·10^13.
    double rounded(int decimals) const { return text(decimals).toDouble(); }
    // The exact total as decimal text with that many decimals (0..4).
    QString text(int decimals) const
    {
        return rest_ == 0 ? money::text(units_, decimals) : QString::number(value(), 'f', std::clamp(decimals, 0, 4));
    }
    // The exact total, shortest ("100.1").
    QString text() const { return rest_ == 0 ? shortText(units_) : QString::number(value(), 'f', 4); }

private:
    Wide units_ = 0;
    double rest_ = 0;
};

} // namespace money

} // namespace data

} // namespace hb
