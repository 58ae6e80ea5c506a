/*
 * Builds the statement text of the vehicle list as lines and opens a query on it. lines() chooses
 * the text per Statement, and the two joined statements reuse one select list. load() feeds those
 * lines to data::openLines, passing the search text only for the two searches, and pattern() hands
 * the text on to data::searchPattern.
 */
#include "vehicles/carlist.h"

#include "data/query.h"

namespace hb {

namespace carlist {
namespace {

// The select list of the joined view, one line per group of columns; every
// continuation line starts with a blank. The columns after 还款总金额 make the
// joined view show every column of the grid.
QStringList joinedSelectList()
{
    return {
        QStringLiteral("select a.序列号,a.选择,a.编号,a.挂靠日期,a.姓名,a.电话,a.手机号,a.身份证号,a.地址,a.挂靠费,a.二维周期,"),
        QStringLiteral(" a.车号,a.车型,a.吨位,a.颜色,a.发动机号,a.车架号,a.行车证注册日期,a.行车证年审日期,a.营运证号,a.营运证年审日期,"),
        QStringLiteral(" a.二维卡号,a.二级维护日期,a.下次到期日期,a.所属公司1,a.交强单号,a.保险金额1,a.车船使用税,a.到期时间,"),
        QStringLiteral(" a.所属公司2,a.商业保险单号,a.保险金额2,a.到期日期,a.挂靠到期,a.挂车号,a.车型挂,a.吨位挂,a.颜色挂,a.车架号挂,"),
        QStringLiteral(" a.行车证注册日期挂,a.行车证年审日期挂,a.营运证号挂,a.营运证年审日期挂,a.二级维护日期挂,a.下次到期日期挂,"),
        QStringLiteral(" a.所属公司挂1,a.交强单号挂,a.保险金额挂1,a.车船使用税挂,a.到期时间挂,a.所属公司挂2,a.商业保险单号挂,"),
        QStringLiteral(" a.保险金额挂2,a.到期日期挂,a.挂靠到期挂,a.人员综合险单号,a.人员综合险金额,a.人员综合险到期,a.货物险单号,"),
        QStringLiteral(" a.货物险金额,a.货物险到期,a.担保姓名,a.担保电话,a.担保身份证号,a.担保地址,a.借款姓名,a.借款电话,a.借款地址,"),
        QStringLiteral(" a.消费贷款日期,a.每月还款日期,a.备注,a.罐体编号,a.罐体检验日期,a.罐体下次检验日期,a.等级评定日期,"),
        QStringLiteral(" a.照片1,a.照片2,a.照片3,b.姓名 as 驾驶员姓名,b.电话 as 驾驶员电话,a.还款总金额,"),
        QStringLiteral(" a.挂靠到期日期,a.超赔险公司,a.超赔险金额,a.超赔险到期,a.保费总额,a.已交保费,a.未交保费,"),
        QStringLiteral(" a.贷款金额,a.贷款年限,a.所属银行"),
    };
}

} // namespace

QStringList lines(Statement statement)
{
    switch (statement) {
    case Statement::Basic:
        return {QStringLiteral("select * from carinfo order by 编号")};
    case Statement::AfterEntry:
        return {QStringLiteral("select * from carinfo")};
    case Statement::Joined:
        // The comma join keeps only vehicles whose 车号 matches a practitioner's 所驾车号. A vehicle
        // with no practitioner is not listed, and one driven by two practitioners is listed twice.
        return joinedSelectList()
               << QStringLiteral(" from carinfo a,DM_CYRY b where a.车号=b.所驾车号 order by a.编号");
    // Seven columns are searched here; the joined search below looks at four of them only.
    case Statement::Search:
        return {QStringLiteral("select * from carinfo where 姓名 like :t or 车号 like :t or 挂车号 like :t"
                               " or 车型 like :t or 发动机号 like :t or 车架号 like :t or 车架号挂 like :t"
                               " order by 编号")};
    case Statement::JoinedSearch:
        return joinedSelectList()
               << QStringLiteral(" from carinfo a,DM_CYRY b where (a.车号=b.所驾车号) and  ")
               << QStringLiteral(" (a.姓名 like :t or a.车号 like :t or a.挂车号 like :t or a.车型 like :t) order by a.编号");
    }
    // Reached only for a value outside the five cases of the enum; no statement lines are returned
    // then.
    return {};
}

QString pattern(const QString& searchText)
{
    return data::searchPattern(searchText);
}

void load(data::Query& query, Statement statement, const QString& searchText)
{
    // Basic, AfterEntry and Joined get std::nullopt, so no :t is bound for them; an empty search
    // text still counts as a search.
    const bool searched = statement == Statement::Search || statement == Statement::JoinedSearch;
    data::openLines(query, lines(statement), searched ? std::optional(searchText) : std::nullopt);
}

} // namespace carlist

} // namespace hb
