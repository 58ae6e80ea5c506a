#include "data/display.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace hb {

namespace data::display {
namespace {

// "0", "0.00", "#,##0.00", "#": decimals and whether thousands are grouped.
bool isNumberFormat(const QString& f, int* decimals, bool* grouping)
{
    static const QRegularExpression re(QStringLiteral("^(?:#|[#,]*0(\\.(0+))?)$"));
    const auto m = re.match(f);
    if (!m.hasMatch())
        return false;
    *decimals = int(m.captured(2).size());
    *grouping = f.contains(QLatin1Char(','));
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

QString fixed(double v, int decimals)
{
    QString s = QString::number(v, 'f', decimals);
    if (s.startsWith(QLatin1Char('-')) && s.mid(1).toDouble() == 0)
        s.remove(0, 1); // no "-0.00"
    return s;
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
    return d.toString(DateFormat);
}

QString dateTime(const QDateTime& dt)
{
    return dt.toString(DateTimeFormat);
}

QDate parseDate(const QString& text)
{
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
    int decimals = 0;
    bool grouping = false;
    if (isNumberFormat(format, &decimals, &grouping)) {
        bool ok = isNumberType(type);
        const double d = ok ? v.toDouble() : (type == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : 0.0);
        if (ok && std::isfinite(d)) {
            const QString s = fixed(d, decimals);
            return grouping ? groupThousands(s) : s;
        }
    }
    // A number format after literal words: "合计：#", "应收:0.00".
    static const QRegularExpression labelled(QStringLiteral("^(.*[^#,0.])((?:#|[#,]*0(?:\\.0+)?))$"));
    const auto m = labelled.match(format);
    if (m.hasMatch() && (isNumberType(type) || type == QMetaType::QString)) {
        const QString number = formatted(v, m.captured(2));
        if (!number.isEmpty())
            return m.captured(1) + number;
    }
    return text(v);
}

QString money(double value)
{
    return formatted(value, MoneyFormat);
}

} // namespace data::display

} // namespace hb
