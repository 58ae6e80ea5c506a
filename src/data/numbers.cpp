#include "data/numbers.h"

#include "data/database.h"

#include <QRegularExpression>
#include <cmath>

namespace hb {

namespace numbers {

bool parse(const QString& text, Kind kind, double* value, QString* why)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    const QString t = text.trimmed();
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (t.isEmpty())
        return refuse(QStringLiteral("不能为空"));
    if (!decimal.match(t).hasMatch())
        return refuse(QStringLiteral("不是有效的数字"));
    bool ok = false;
    double d = t.toDouble(&ok);
    const double limit = kind == Kind::Money ? MoneyLimit : NumberLimit;
    if (!ok || !std::isfinite(d) || std::fabs(d) > limit)
        return refuse(QStringLiteral("超出范围（绝对值不能大于 %1）").arg(QString::number(limit, 'f', 0)));
    if (kind == Kind::Money)
        d = std::round(d * 10000.0) / 10000.0;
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
