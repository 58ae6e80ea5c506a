/*
 * Builds the vehicle picker's select, with or without the plate and owner search, and opens the
 * query, binding the search text only when searched.
 */
#include "vehicles/picklist.h"

#include "data/query.h"

namespace hb {

namespace picklist {

QStringList lines(bool searched)
{
    if (!searched)
        return {QStringLiteral("select 序列号,车号,车型,吨位,姓名,手机号 from carinfo")};
    return {QStringLiteral("select 序列号,车号,车型,吨位,姓名,手机号 from carinfo where 车号 like :t or 姓名 like :t")};
}

void load(data::Query& query, bool searched, const QString& searchText)
{
    data::openLines(query, lines(searched), searched ? std::optional(searchText) : std::nullopt);
}

} // namespace picklist

} // namespace hb
