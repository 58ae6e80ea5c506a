#include "data/schema.h"

#include <QLocale>
#include <QRegularExpression>

namespace hb {

namespace data::schema {
namespace {

QString quoted(const char* name)
{
    return QStringLiteral("\"%1\"").arg(QString::fromUtf8(name));
}

// The checks of versions 1 and 2. A date that the calendar functions could
// not read made them NULL, which CHECK lets through; numbers had no range.
QString checkedColumnBefore3(const QString& n, Kind kind)
{
    switch (kind) {
    case Date:
        return n + QStringLiteral(" DATETEXT CHECK (%1 IS NULL OR (%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' AND date(julianday(%1)) = %1))").arg(n);
    case DateTime:
        return n + QStringLiteral(" DATETIMETEXT CHECK (%1 IS NULL OR (%1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' AND datetime(julianday(%1)) = %1))").arg(n);
    case Number:
        return n + QStringLiteral(" REAL CHECK (typeof(%1) IN ('real','integer','null'))").arg(n);
    case Money:
        return n + QStringLiteral(" MONEY CHECK (typeof(%1) IN ('real','integer','null'))").arg(n);
    default:
        return QString();
    }
}

QString tableSql(const TableDef& t, int version)
{
    QStringList defs;
    if (t.keyColumn)
        defs << quoted(t.keyColumn) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    for (const Col& c : t.cols)
        defs << columnSql(c, version);
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(quoted(t.name), defs.join(QStringLiteral(",\n  ")));
}

QString indexSql(const char* table, const char* column)
{
    const QString t = QString::fromUtf8(table);
    const QString c = QString::fromUtf8(column);
    return QStringLiteral("CREATE INDEX \"ix_%1_%2\" ON \"%1\" (\"%2\")").arg(t, c);
}

// Each due date is noticed once: the key of a notice is unique.
QStringList noticeIndexStatements(int version)
{
    return {noticeKeyIndexSql(version), indexSql("YW_TX", "时间"), indexSql("YW_TX", "状态")};
}

} // namespace

QStringList laterTableStatements(const TableDef& t)
{
    QStringList s = tableStatements(t.name, Version);
    // A file may already hold the table (made by hand or by a version that
    // was later given back): it is kept.
    for (QString& sql : s)
        sql.replace(QRegularExpression(QStringLiteral("^CREATE (UNIQUE )?(TABLE|INDEX) ")),
                    QStringLiteral("CREATE \\1\\2 IF NOT EXISTS "));
    return s;
}

const std::vector<TableDef>& tables()
{
    static const std::vector<TableDef> all = {
        {"USERS", {{"序列号", Text}, {"助记码", Text}, {"姓名", Text}, {"口令", Text},
            {"性别", Text}, {"权限", Text}, {"部门", Text}, {"岗位", Text},
            {"修改档案", Text}}},
        {"DM_RY", {{"序列号", Text}, {"姓名", Text}, {"部门", Text}, {"备注", Memo}}},
        {"LOG", {{"日期", Date}, {"IP", Text}, {"部门", Text}, {"操作员", Text}, {"事件", Memo}}},
        // Picture columns come last so that reading the other columns of a row
        // never touches the pages that hold the pictures.
        {"carinfo", {
            {"序列号", Text}, {"编号", Integer}, {"选择", Flag},
            {"挂靠日期", Date}, {"挂靠到期日期", Date}, {"挂靠到期", Date}, {"挂靠到期挂", Date},
            {"挂靠费", Money}, {"服务费到期日期", Date},
            {"姓名", Text}, {"电话", Text}, {"手机号", Text}, {"身份证号", Text}, {"地址", Text},
            {"车号", Text}, {"车型", Text}, {"吨位", Number}, {"颜色", Text}, {"发动机号", Text},
            {"车架号", Text}, {"行车证注册日期", Date}, {"行车证年审日期", Date}, {"营运证号", Text},
            {"营运证年审日期", Date}, {"二维卡号", Text}, {"二维周期", Text}, {"二级维护日期", Date},
            {"下次到期日期", Date}, {"车船使用税", Number},
            {"挂车号", Text}, {"车型挂", Text}, {"吨位挂", Number}, {"颜色挂", Text}, {"车架号挂", Text},
            {"行车证注册日期挂", Date}, {"行车证年审日期挂", Date}, {"营运证号挂", Text},
            {"营运证年审日期挂", Date}, {"二级维护日期挂", Date}, {"下次到期日期挂", Date},
            {"车船使用税挂", Number},
            {"所属公司1", Text}, {"交强单号", Text}, {"保险金额1", Number}, {"到期时间", Date},
            {"所属公司挂1", Text}, {"交强单号挂", Text}, {"保险金额挂1", Number}, {"到期时间挂", Date},
            {"所属公司2", Text}, {"商业保险单号", Text}, {"保险金额2", Number}, {"到期日期", Date},
            {"所属公司挂2", Text}, {"商业保险单号挂", Text}, {"保险金额挂2", Number}, {"到期日期挂", Date},
            {"人员综合险单号", Text}, {"人员综合险金额", Number}, {"人员综合险到期", Date},
            {"货物险单号", Text}, {"货物险金额", Number}, {"货物险到期", Date},
            {"超赔险公司", Text}, {"超赔险金额", Number}, {"超赔险到期", Date},
            {"保费总额", Number}, {"已交保费", Number}, {"未交保费", Number},
            {"贷款金额", Number}, {"贷款年限", Number}, {"所属银行", Text}, {"贷款余额", Number},
            {"消费贷款日期", Date}, {"借款日期", Date}, {"每月还款日期", Date}, {"每月还款金额", Money},
            {"还款总金额", Money},
            {"担保姓名", Text}, {"担保电话", Text}, {"担保身份证号", Text}, {"担保地址", Text},
            {"借款姓名", Text}, {"借款电话", Text}, {"借款地址", Text},
            {"罐体编号", Text}, {"罐体检验日期", Date}, {"罐体下次检验日期", Date}, {"等级评定日期", Date},
            {"备注", Memo},
            {"照片1", Image}, {"照片2", Image}, {"照片3", Image}}},
        {"DM_ZD", {{"类别", Text}, {"名称", Text}}},
        {"DM_CYRY", {
            {"序列号", Text}, {"车序列号", Text}, {"所驾车号", Text}, {"档案号", Text}, {"姓名", Text},
            {"性别", Text}, {"年龄", Number}, {"身份证号", Text}, {"驾驶证类别", Text},
            {"驾驶证号", Text}, {"从业资格", Text}, {"从业资格证号", Text}, {"电话", Text},
            {"地址", Text}, {"备注", Memo}, {"从业资格有效期", Date}, {"诚信考核日期", Date},
            {"照片", Image}}},
        {"DM_DXB", {{"选择", Flag}, {"类别", Text}, {"车号", Text}, {"姓名", Text}, {"手机号", Text}}},
        {"YW_SMS", {{"选择", Flag}, {"日期", Date}, {"时间", DateTime}, {"单位", Text},
            {"姓名", Text}, {"手机号", Memo}, {"信息", Memo}, {"状态", Text}}},
        {"DM_SMS", {{"类别", Text}, {"信息", Text}}, "序号"},
        {"DM_CWGL", {
            {"序列号", Text}, {"车序列号", Text}, {"单号", Text}, {"车号", Text}, {"姓名", Text},
            {"记账时间", Date}, {"业务项目", Text}, {"应收金额", Money}, {"已收金额", Money},
            {"未收金额", Money}, {"收款期限", Date}, {"备注", Memo}, {"经办人", Text}}},
        {"DM_CWMX", {{"序列号", Text}, {"上级序列号", Text}, {"收款时间", Date},
            {"本次收款金额", Money}, {"备注", Memo}}},
        // The notices the scheduled reminder command sent: one row per due
        // date it texted an owner about (种类 the reminder kind, 日期项 the
        // date column, 档案序列号 the vehicle's or practitioner's serial).
        {"YW_TX", {{"序列号", Text}, {"种类", Text}, {"类别", Text}, {"档案序列号", Text},
            {"日期项", Text}, {"到期日期", Date}, {"车号", Text}, {"姓名", Text}, {"手机号", Text},
            {"信息", Memo}, {"时间", DateTime}, {"状态", Text}}, nullptr, 5},
    };
    return all;
}

QString valueCheck(Kind kind, const QString& n)
{
    // Each part is true or false for a value that is not NULL; the calendar
    // functions' NULL for an impossible date is compared with IS, so it gives
    // false. The round trip through julianday() refuses days past the end of
    // the month (2024-02-30) and hour 24, which the functions would accept.
    const auto range = [&n](double limit) {
        const QString l = QLocale::c().toString(limit, 'g', 17);
        return QStringLiteral("%1 IS NULL OR (typeof(%1) IN ('real','integer') AND %1 BETWEEN -%2 AND %2)").arg(n, l);
    };
    switch (kind) {
    case Date:
        return QStringLiteral("%1 IS NULL OR (typeof(%1) = 'text' AND %1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' "
                              "AND %1 >= '0001-01-01' AND date(julianday(%1)) IS %1)").arg(n);
    case DateTime:
        return QStringLiteral("%1 IS NULL OR (typeof(%1) = 'text' AND %1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]' "
                              "AND %1 >= '0001-01-01 00:00:00' AND datetime(julianday(%1)) IS %1)").arg(n);
    case Number:
        return range(NumberLimit);
    case Money:
        return range(MoneyLimit);
    case Flag:
        return QStringLiteral("typeof(%1) = 'integer'").arg(n);
    case Integer:
        return QStringLiteral("typeof(%1) IN ('integer','null')").arg(n);
    case Image:
        return QStringLiteral("typeof(%1) IN ('blob','null')").arg(n);
    case Text:
    case Memo:
        break;
    }
    return QString();
}

QString columnSql(const Col& c, int version)
{
    const QString n = quoted(c.name);
    if (version < 3) {
        const QString before = checkedColumnBefore3(n, c.kind);
        if (!before.isEmpty())
            return before;
    }
    const QString check = valueCheck(c.kind, n);
    switch (c.kind) {
    case Text:
    case Memo:
        return n + QStringLiteral(" TEXT");
    case Date:
        return n + QStringLiteral(" DATETEXT CHECK (%1)").arg(check);
    case DateTime:
        return n + QStringLiteral(" DATETIMETEXT CHECK (%1)").arg(check);
    case Number:
        return n + QStringLiteral(" REAL CHECK (%1)").arg(check);
    case Money:
        return n + QStringLiteral(" MONEY CHECK (%1)").arg(check);
    case Flag:
        return n + QStringLiteral(" INTEGER NOT NULL DEFAULT 0 CHECK (%1)").arg(check);
    case Integer:
        return n + QStringLiteral(" INTEGER CHECK (%1)").arg(check);
    case Image:
        return n + QStringLiteral(" BLOB CHECK (%1)").arg(check);
    }
    return n;
}

// The vehicles in archive-number order with the columns the vehicle list
// searches: the list and its search read this index and touch the vehicle
// rows (which may carry large photos) only for the rows they deliver.
QString noticeKeyIndexSql(int version)
{
    // Every look-up names kind and serial; with the serial first, most key
    // comparisons end at the first column.
    return version >= 6
               ? QStringLiteral("CREATE UNIQUE INDEX \"ux_YW_TX_notice\" ON \"YW_TX\" (\"档案序列号\", \"种类\", \"日期项\", \"到期日期\")")
               : QStringLiteral("CREATE UNIQUE INDEX \"ux_YW_TX_notice\" ON \"YW_TX\" (\"种类\", \"档案序列号\", \"日期项\", \"到期日期\")");
}

QString vehicleOrderIndexSql(int version)
{
    if (version < 2)
        return QStringLiteral("CREATE INDEX \"ix_carinfo_编号\" ON carinfo (\"编号\")");
    return QStringLiteral("CREATE INDEX \"ix_carinfo_编号\" ON carinfo "
                          "(\"编号\", \"姓名\", \"车号\", \"挂车号\", \"车型\", \"发动机号\", \"车架号\", \"车架号挂\")");
}

QStringList reminderIndexStatements()
{
    QStringList s;
    for (const char* c : {"行车证年审日期挂", "营运证年审日期挂", "超赔险到期", "到期日期挂", "人员综合险到期", "货物险到期",
                          "挂靠到期挂"})
        s << indexSql("carinfo", c);
    return s;
}

QStringList tableStatements(const char* table, int version)
{
    const auto is = [table](const char* name) { return qstrcmp(table, name) == 0; };
    QStringList s;
    for (const TableDef& t : tables())
        if (is(t.name))
            s << tableSql(t, version);
    if (s.isEmpty())
        return s;
    if (is("USERS"))
        s << indexSql("USERS", "姓名") << indexSql("USERS", "助记码");
    if (is("LOG"))
        s << indexSql("LOG", "日期");
    if (is("carinfo")) {
        s << vehicleOrderIndexSql(version);
        for (const char* c : {"序列号", "车号", "行车证年审日期", "营运证年审日期", "到期时间",
                              "到期日期", "每月还款日期", "罐体下次检验日期", "挂靠到期", "服务费到期日期"})
            s << indexSql("carinfo", c);
        if (version >= 4)
            s << reminderIndexStatements();
    }
    if (is("DM_CYRY"))
        for (const char* c : {"序列号", "所驾车号", "从业资格有效期", "诚信考核日期"})
            s << indexSql("DM_CYRY", c);
    if (is("DM_CWGL"))
        s << indexSql("DM_CWGL", "序列号") << indexSql("DM_CWGL", "记账时间");
    if (is("DM_CWMX"))
        s << indexSql("DM_CWMX", "上级序列号");
    if (is("YW_TX") && version >= 5)
        s << noticeIndexStatements(version);
    return s;
}

QStringList createStatements(int version)
{
    QStringList s;
    for (const TableDef& t : tables())
        if (t.since <= version)
            s << tableStatements(t.name, version);

    s << QStringLiteral("INSERT INTO USERS (序列号,助记码,姓名,口令,性别,权限,部门,岗位,修改档案) "
                        "VALUES ('ADM','admin','admin','','男','%1','','','允许')")
             .arg(QString(RightsLength, QLatin1Char('1')));
    const char* dictionary[][2] = {
        {"车牌号码", "冀A"}, {"车牌号码", "冀B"}, {"车牌号码", "冀E"}, {"车牌号码", "鲁A"},
        {"车辆厂牌", "解放"}, {"车辆厂牌", "东风"}, {"车辆厂牌", "中国重汽"}, {"车辆厂牌", "陕汽"},
        {"保险公司", "中国人保"}, {"保险公司", "中国平安"}, {"保险公司", "太平洋保险"}};
    for (const auto& d : dictionary)
        s << QStringLiteral("INSERT INTO DM_ZD (类别,名称) VALUES ('%1','%2')")
                 .arg(QString::fromUtf8(d[0]), QString::fromUtf8(d[1]));
    s << QStringLiteral("PRAGMA user_version = %1").arg(version);
    return s;
}

} // namespace data::schema

} // namespace hb
