/*
 * Picks one of two SELECT statements on the LOG table, both newest first, and reopens the caller's
 * query with it.
 */
#include "shell/loglist.h"

#include "data/query.h"

namespace hb {

namespace loglist {

void load(data::Query& query, Statement statement)
{
    data::openLines(query, {statement == Statement::Recent ? QStringLiteral("select top 100 * from LOG order by 日期 desc")
                                                           : QStringLiteral("select * from LOG order by 日期 desc")});
}

} // namespace loglist

} // namespace hb
