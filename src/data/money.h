#pragma once
#include <QtGlobal>

#include <cmath>

namespace hb {

namespace data {

// Money is kept exact to 1/10000 yuan: amounts are added and compared as
// whole ten-thousandths, never as binary fractions, so that 33.30 + 33.40 +
// 33.40 is 100.10 exactly.
namespace money {

// Magnitudes below this are counted in ten-thousandths without overflow.
inline constexpr double ExactLimit = 9e14;

// The amount in ten-thousandths, rounded to the nearest one.
inline qint64 units(double amount)
{
    return qint64(std::llround(amount * 10000.0));
}

// The amount of a count of ten-thousandths (the nearest double, the same one
// a typed "100.10" gives).
inline double amount(qint64 units)
{
    const double d = double(units) / 10000.0;
    return d == 0.0 ? 0.0 : d;
}

// A total of amounts, added in ten-thousandths. Values too large to count so
// (never money; an odd number column) are added as long doubles instead.
class Sum {
public:
    void add(double value)
    {
        if (!std::isfinite(value))
            return;
        qint64 total = 0;
        if (std::fabs(value) < ExactLimit && !__builtin_add_overflow(units_, units(value), &total))
            units_ = total;
        else
            rest_ += value;
    }
    double value() const { return rest_ == 0 ? amount(units_) : double(rest_ + (long double)units_ / 10000.0L); }
    // The total rounded half away from zero to 0..4 decimals, worked out in
    // ten-thousandths: printed with that many decimals it shows the exact
    // total's rounding (1.005 gives 1.01, where a double would give 1.00).
    double rounded(int decimals) const
    {
        if (rest_ != 0 || decimals >= 4)
            return value();
        qint64 step = 1;
        for (int i = decimals; i < 4; ++i)
            step *= 10;
        const qint64 half = step / 2;
        const qint64 r = units_ >= 0 ? (units_ + half) / step : -((-units_ + half) / step);
        return amount(r * step);
    }

private:
    qint64 units_ = 0;
    long double rest_ = 0;
};

} // namespace money

} // namespace data

} // namespace hb
