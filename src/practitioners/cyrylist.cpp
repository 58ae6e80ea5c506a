#include "practitioners/cyrylist.h"

#include "data/query.h"

namespace hb {

namespace cyrylist {

QStringList lines(Statement statement)
{
    switch (statement) {
    case Statement::Full:
        return {QStringLiteral("select * from DM_CYRY")};
    case Statement::Search:
        return {QStringLiteral("select * from DM_CYRY where 姓名 like :t or 从业资格证号 like :t or 所驾车号 like :t")};
    }
    return {};
}

QString pattern(const QString& searchText)
{
    return data::searchPattern(searchText);
}

void load(data::Query& query, Statement statement, const QString& searchText)
{
    data::openLines(query, lines(statement), statement == Statement::Search ? std::optional(searchText) : std::nullopt);
}

} // namespace cyrylist

} // namespace hb
