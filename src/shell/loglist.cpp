#include "shell/loglist.h"

#include "data/query.h"

namespace hb {

namespace loglist {

void load(data::Query& query, Statement statement)
{
    query.close();
    query.clear();
    query.add(statement == Statement::Recent ? QStringLiteral("select top 100 * from LOG order by 日期 desc")
                                             : QStringLiteral("select * from LOG order by 日期 desc"));
    query.open();
}

} // namespace loglist

} // namespace hb
