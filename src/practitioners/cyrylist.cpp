#include "practitioners/cyrylist.h"

#include "data/query.h"

namespace hb {

namespace cyrylist {

namespace {

// The columns the grid shows and the two keys a click takes; the export runs
// the statement again with every column.
const char* const selectList = "select 序列号,车序列号,档案号,所驾车号,姓名,性别,年龄,身份证号,电话,驾驶证类别,"
                               "从业资格,从业资格证号,从业资格有效期,诚信考核日期,地址,备注 from DM_CYRY";

} // namespace

QStringList lines(Statement statement)
{
    const QString select = QString::fromUtf8(selectList);
    switch (statement) {
    case Statement::Full:
        return {select};
    case Statement::Search:
        return {select + QStringLiteral(" where 姓名 like :t or 从业资格证号 like :t or 所驾车号 like :t")};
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
