#include "data/display.h"

#include "data/money.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace hb {

namespace data::display {
namespace {

// A number format read the way Delphi's FormatFloat reads one: literal
// text, one run of "0", "#", "," and "." (the number), more literal text.
// Text in single or double quotes is literal (quotes dropped), so a quoted
// "0" or "." is no digit. Decimals: every "0" after the "." is always
// written, every "#" after it only when not a trailing zero. A "," in the
// run groups thousands. Formats with sections (";"), exponents or two
// number runs are not number formats.
struct NumberFormat {
    QString prefix;
    QString suffix;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool grouping = false;
};

bool parseNumberFormat(const QString& f, NumberFormat* out)
{
    enum { Before, Inside, After } at = Before;
    bool pointSeen = false;
    NumberFormat nf;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = f.indexOf(c, i + 1);
            if (close < 0)
                return false;
            if (at == Inside)
                at = After;
            (at == Before ? nf.prefix : nf.suffix) += f.mid(i + 1, close - i - 1);
            i = close;
            continue;
        }
        if (c == QLatin1Char(';'))
            return false;
        const bool digit = c == QLatin1Char('0') || c == QLatin1Char('#');
        const bool mark = c == QLatin1Char(',') || c == QLatin1Char('.');
        if (digit || (mark && at == Inside) || (c == QLatin1Char('.') && at == Before)) {
            if (at == After)
                return false; // a second number
            at = Inside;
            if (c == QLatin1Char(','))
                nf.grouping = true;
            else if (c == QLatin1Char('.')) {
                if (pointSeen)
                    return false;
                pointSeen = true;
            } else if (pointSeen) {
                ++nf.maxDecimals;
                if (c == QLatin1Char('0'))
                    nf.minDecimals = nf.maxDecimals;
            }
            continue;
        }
        if (at == Inside) {
            if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < f.size()
                && (f[i + 1] == QLatin1Char('+') || f[i + 1] == QLatin1Char('-')))
                return false; // exponents are not supported
            at = After;
        }
        (at == Before ? nf.prefix : nf.suffix) += c;
    }
    if (at == Before)
        return false;
    *out = nf;
    return true;
}

QString groupThousands(const QString& s)
{
    const int sign = s.startsWith(QLatin1Char('-')) ? 1 : 0;
    int dot = int(s.indexOf(QLatin1Char('.')));
    if (dot < 0)
        dot = int(s.size());
    QString out = s;
    for (int i = dot - 3; i > sign; i -= 3)
        out.insert(i, QLatin1Char(','));
    return out;
}

QString withDecimals(QString s, int decimals)
{
    // Beyond the four decimals money keeps, the digits are zeros.
    if (decimals > 4)
        s += QString(decimals - 4, QLatin1Char('0'));
    return s;
}

QString fixed(double v, int decimals)
{
    // Rounded as the money it is: half away from zero from the exact
    // ten-thousandths, so that 2.675 shows 2.68 as a sum of it does.
    money::Sum exact;
    exact.add(v);
    return withDecimals(exact.text(decimals), decimals);
}

// A text that is a plain decimal of at most four decimals ("123.4500", a
// sum's exact text) in ten-thousandths, without a binary fraction between.
bool exactUnits(const QString& text, money::Wide* units)
{
    static const QRegularExpression plain(QStringLiteral("^([+-]?)([0-9]{1,30})(?:\\.([0-9]{0,4}))?$"));
    const QRegularExpressionMatch m = plain.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    money::Wide n = 0;
    for (QChar c : m.captured(2))
        n = n * 10 + (c.unicode() - u'0');
    const QString fraction = m.captured(3);
    for (int i = 0; i < 4; ++i)
        n = n * 10 + (i < fraction.size() ? fraction.at(i).unicode() - u'0' : 0);
    *units = m.captured(1) == QLatin1String("-") ? -n : n;
    return true;
}

bool isNumberType(int type)
{
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

} // namespace

QString date(const QDate& d)
{
    // The years with four digits are written digit by digit: the format
    // writer costs some microseconds a date.
    int y = 0;
    int m = 0;
    int day = 0;
    d.getDate(&y, &m, &day);
    if (!d.isValid() || y < 1 || y > 9999)
        return d.toString(DateFormat);
    const char16_t text[10] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10), u'-', char16_t(u'0' + m / 10), char16_t(u'0' + m % 10), u'-',
                               char16_t(u'0' + day / 10), char16_t(u'0' + day % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString dateTime(const QDateTime& dt)
{
    return dt.toString(DateTimeFormat);
}

QDate parseDate(const QString& text)
{
    // The stored form "yyyy-MM-dd" is read digit by digit: the format parser
    // costs some microseconds a date, which counts over a whole archive.
    const auto digits = [&](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    if (text.size() == 10 && text[4] == u'-' && text[7] == u'-') {
        const int y = digits(0, 4);
        const int m = digits(5, 2);
        const int d = digits(8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d); // invalid when there is no such day (or year 0)
    }
    return QDate::fromString(text, DateFormat);
}

QDateTime parseDateTime(const QString& text)
{
    return QDateTime::fromString(text, DateTimeFormat);
}

QString text(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return date(v.toDate());
    case QMetaType::QDateTime:
        return dateTime(v.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return v.toString();
        if (std::fabs(d) < 1e15 && d == std::floor(d))
            return QString::number(qlonglong(d));
        QString s = fixed(d, 4);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        return s;
    }
    case QMetaType::QByteArray:
        return QString();
    default:
        return v.toString();
    }
}

QString formatted(const QVariant& v, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (format.isEmpty())
        return text(v);
    const int type = v.typeId();
    if (type == QMetaType::QDate)
        return v.toDate().toString(format);
    if (type == QMetaType::QDateTime)
        return v.toDateTime().toString(format);
    NumberFormat nf;
    if (parseNumberFormat(format, &nf)) {
        bool ok = isNumberType(type);
        money::Wide units = 0;
        const bool exact = type == QMetaType::QString && exactUnits(v.toString(), &units);
        const double d = ok ? v.toDouble() : (type == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : 0.0);
        if (exact || (ok && std::isfinite(d))) {
            QString s = exact ? withDecimals(money::text(units, nf.maxDecimals), nf.maxDecimals) : fixed(d, nf.maxDecimals);
            for (int i = nf.maxDecimals; i > nf.minDecimals && s.endsWith(QLatin1Char('0')); --i)
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
            return nf.prefix + (nf.grouping ? groupThousands(s) : s) + nf.suffix;
        }
    }
    return text(v);
}

int formatDecimals(const QString& format)
{
    NumberFormat nf;
    return parseNumberFormat(format, &nf) ? nf.maxDecimals : -1;
}

QString money(double value)
{
    return formatted(value, MoneyFormat);
}

} // namespace data::display

} // namespace hb
