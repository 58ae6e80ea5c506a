#include "data/numbers.h"

#include "data/database.h"
#include "data/money.h"

#include <QRegularExpression>
#include <cmath>

namespace hb {

namespace numbers {

namespace {

const QRegularExpression& decimal()
{
    // Captures 1, 2 and 3 are the sign, the whole digits and the fraction digits. Both digit
    // groups may be empty, and there is no exponent part, so "1e5" never matches.
    static const QRegularExpression re(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    return re;
}

bool refuse(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}

// The text as a plain decimal number ("-12.5", ".5", "3."): its parts in *m,
// or false with the reason in *why.
bool matchDecimal(const QString& t, QRegularExpressionMatch* m, QString* why)
{
    if (t.isEmpty())
        return refuse(why, QStringLiteral("不能为空"));
    *m = decimal().match(t);
    // The pattern alone accepts ".", "+" or "-." with no digits at all; these are refused here.
    if (!m->hasMatch() || (m->captured(2).isEmpty() && m->captured(3).isEmpty()))
        return refuse(why, QStringLiteral("不是有效的数字"));
    return true;
}

QString outOfRange(double limit)
{
    return QStringLiteral("超出范围（绝对值不能大于 %1）").arg(QString::number(limit, 'f', 0));
}

} // namespace

bool parseMoney(const QString& text, qint64* units, QString* why)
{
    const QString t = text.trimmed();
    QRegularExpressionMatch m;
    if (!matchDecimal(t, &m, why))
        return false;
    QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    if (fraction.size() > 4)
        return refuse(why, QStringLiteral("最多只能有四位小数（金额精确到 0.0001）"));
    // Leading zeros are stripped so that "000000000000012" is not counted as too long; a lone "0"
    // stays.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    // More than 12 whole digits is at least 1e12 and too large. Twelve digits can still pass this
    // test and are checked against the limit below.
    if (whole.size() > 12)
        return refuse(why, outOfRange(MoneyLimit));
    // At most 12 + 4 digits: no overflow.
    qint64 n = 0;
    for (QChar c : whole)
        n = n * 10 + (c.unicode() - u'0');
    // The fraction is padded to four digits: "12.5" gives 12 then 125000 ten-thousandths.
    for (int i = 0; i < 4; ++i)
        n = n * 10 + (i < fraction.size() ? fraction.at(i).unicode() - u'0' : 0);
    // Exactly 1e11 passes; 100000000000.0001 gives 1000000000000001 units and is refused.
    if (n > qint64(MoneyLimit) * 10000)
        return refuse(why, outOfRange(MoneyLimit));
    *units = m.captured(1) == QLatin1String("-") ? -n : n;
    return true;
}

qint64 readMoney(const QString& text, const QString& label)
{
    qint64 units = 0;
    QString why;
    if (!parseMoney(text, &units, &why))
        throw data::DataError(QStringLiteral("%1：“%2”%3").arg(label, text, why));
    return units;
}

bool parse(const QString& text, Kind kind, double* value, QString* why)
{
    if (kind == Kind::Money) {
        qint64 units = 0;
        if (!parseMoney(text, &units, why))
            return false;
        *value = data::money::amount(units);
        return true;
    }
    const QString t = text.trimmed();
    QRegularExpressionMatch m;
    if (!matchDecimal(t, &m, why))
        return false;
    bool ok = false;
    // The pattern admits only digits, so an overlong digit run either gives inf or exceeds the
    // limit and is refused.
    double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d) || std::fabs(d) > NumberLimit)
        return refuse(why, outOfRange(NumberLimit));
    // -0.0 compares equal to 0.0, so "-0" is stored as plain zero.
    if (d == 0.0)
        d = 0.0; // no "-0"
    *value = d;
    return true;
}

double read(const QString& text, const QString& label, Kind kind)
{
    double d = 0;
    QString why;
    if (!parse(text, kind, &d, &why))
        throw data::DataError(QStringLiteral("%1：“%2”%3").arg(label, text, why));
    return d;
}

} // namespace numbers

} // namespace hb
