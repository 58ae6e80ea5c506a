/*
 * Defines the list of reminder kinds and builds each kind's SQL from it. makeKinds fills the list
 * on the first call of reminderKinds, with columns() and tested() turning compact specs into grid
 * columns and date ranges with named parameters. The lookups by window class or menu item return
 * pointers into that static list. The listing, transfer and notified statements are all built from
 * the same table, tested dates and ordering, so their date conditions agree. The listing's last
 * column is a subquery on YW_TX that gives the latest notice day for the record's current due
 * dates.
 */
#include "reminders/reminderkinds.h"

#include <QStringList>

namespace hb {

namespace {

// Name of the computed column; selectList leaves it out of the plain fields because notifiedSql
// supplies it under this name.
QString notifiedColumn()
{
    return QStringLiteral("已通知");
}

// Columns from "field" or "field=caption" or "field=caption=format" texts.
QList<ReminderColumn> columns(std::initializer_list<const char*> specs)
{
    // Missing parts come back empty from value(): "编号" gives an empty caption and format, and
    // "挂靠费==0.00" an empty caption with format 0.00.
    QList<ReminderColumn> list;
    for (const char* spec : specs) {
        const QStringList parts = QString::fromUtf8(spec).split(QLatin1Char('='));
        list << ReminderColumn{parts.value(0), parts.value(1), parts.value(2)};
    }
    return list;
}

// Tested dates, each with the parameters rq1/rq2, rq3/rq4 ... unless named.
QList<TestedDate> tested(std::initializer_list<const char*> names)
{
    // Parameters are numbered in pairs by position: the first name gets rq1/rq2, the second
    // rq3/rq4, and so on.
    QList<TestedDate> list;
    int n = 1;
    for (const char* name : names) {
        list << TestedDate{QString::fromUtf8(name), QStringLiteral("rq%1").arg(n), QStringLiteral("rq%1").arg(n + 1)};
        n += 2;
    }
    return list;
}

// The list order is the menu order. Each brace list follows ReminderKind's member order, so a
// value moved or dropped silently shifts every later field.
QList<ReminderKind> makeKinds()
{
    const QString car = QStringLiteral("carinfo");
    const QString cyry = QStringLiteral("DM_CYRY");
    const QString add = QStringLiteral("加入短信列");
    const QString ownerPlate = QStringLiteral("车号");
    const QString owner = QStringLiteral("姓名");
    const QString ownerMobile = QStringLiteral("手机号");
    QList<ReminderKind> k;

    // This kind and several others test the vehicle's date and the 挂 (trailer) date; a record is
    // due when either falls in range.
    k << ReminderKind{QStringLiteral("Tcx1_form"), QStringLiteral("N19"), QStringLiteral("行车证提醒"),
                      QStringLiteral("行车证到期提醒"), QStringLiteral("行车证到期提醒"), add, car,
                      tested({"行车证年审日期", "行车证年审日期挂"}), QStringLiteral("行车证年审日期 desc"),
                      QStringLiteral("行车证到期"), ownerPlate, owner, ownerMobile,
                      columns({"编号", "姓名", "手机号", "车号", "车型", "吨位", "发动机号", "车架号", "行车证年审日期",
                               "挂车号", "行车证年审日期挂"}),
                      true, QStringLiteral("cx1.fr3"), QStringLiteral("行车证档案")};
    k << ReminderKind{QStringLiteral("Tcx2_form"), QStringLiteral("N21"), QStringLiteral("营运证提醒"),
                      QStringLiteral("营运证到期提醒"), QStringLiteral("营运证到期提醒"), add, car,
                      tested({"营运证年审日期", "营运证年审日期挂"}), QStringLiteral("营运证年审日期 desc"),
                      QStringLiteral("营运证到期"), ownerPlate, owner, ownerMobile,
                      columns({"编号", "姓名", "手机号", "车号", "车型", "吨位", "发动机号", "车架号", "营运证年审日期",
                               "挂车号", "营运证年审日期挂"}),
                      true, QStringLiteral("cx2.fr3"), QStringLiteral("营运证档案")};
    // Kept as a variable so that more tested dates can be appended: tested() gives its first two
    // columns rq1/rq2 and rq3/rq4, and the four pairs below bring it to six.
    ReminderKind insurance{QStringLiteral("Tcx4_form"), QStringLiteral("N24"), QStringLiteral("保险提醒"),
                           QStringLiteral("保险到期提醒"), QStringLiteral("保险到期提醒"), add, car,
                           tested({"到期时间", "到期日期"}), QStringLiteral("到期时间 desc"),
                           QStringLiteral("保险到期"), ownerPlate, owner, ownerMobile,
                           columns({"编号", "姓名", "手机号", "地址", "车号", "车型", "吨位", "发动机号", "车架号",
                                    "所属公司1=交强险所属公司", "到期时间", "保险金额1=保险金额",
                                    "所属公司2=商业险所属公司", "保险金额2=保险金额", "到期日期", "挂车号",
                                    "所属公司挂2=商业险公司挂", "保险金额挂2=保险金额挂", "到期日期挂",
                                    "人员综合险到期=人员险到期", "货物险到期", "超赔险到期"}),
                           false, QStringLiteral("cx4.fr3"), QStringLiteral("保险到期档案")};
    // The insurance kind's further pairs carry the parameter names its
    // statements have always used.
    insurance.tested << TestedDate{QStringLiteral("超赔险到期"), QStringLiteral("rq11"), QStringLiteral("rq12")}
                     << TestedDate{QStringLiteral("到期日期挂"), QStringLiteral("rq13"), QStringLiteral("rq14")}
                     << TestedDate{QStringLiteral("人员综合险到期"), QStringLiteral("rq5"), QStringLiteral("rq6")}
                     << TestedDate{QStringLiteral("货物险到期"), QStringLiteral("rq7"), QStringLiteral("rq8")};
    k << insurance;
    // 借款日期 is the loan date: the vehicle windows keep it equal to
    // 消费贷款日期 ("贷款发放日期"). 每月还款金额 is entered in the vehicle
    // windows beside the repayment date.
    k << ReminderKind{QStringLiteral("Tcx5_form"), QStringLiteral("N26"), QStringLiteral("还款提醒"),
                      QStringLiteral("还款日期提醒"), QStringLiteral("还款日期提醒"), add, car,
                      tested({"每月还款日期"}), QString(), QStringLiteral("还款到期"), ownerPlate, owner, ownerMobile,
                      columns({"编号", "姓名", "手机号", "车号", "车型", "吨位", "发动机号", "车架号", "担保姓名",
                               "担保电话", "担保地址", "借款日期", "每月还款日期",
                               "每月还款金额==0.00"}),
                      false, QStringLiteral("cx5.fr3"), QString()};
    // This kind names its table CARINFO and sorts by 编号 without desc, so selectSql completes its
    // order with nulls first.
    k << ReminderKind{QStringLiteral("Tcx9_form"), QStringLiteral("N37"), QString(), QStringLiteral("检测日期提醒"),
                      QStringLiteral("罐体检测日期提醒"), QStringLiteral("加入短信列表"), QStringLiteral("CARINFO"),
                      tested({"罐体下次检验日期"}), QStringLiteral("编号"), QStringLiteral("检测到期"), ownerPlate,
                      owner, ownerMobile,
                      columns({"编号", "车号", "姓名", "手机号", "罐体编号", "罐体检验日期", "罐体下次检验日期"}), true,
                      QStringLiteral("cx9.fr3"), QString()};
    // The practitioner kinds read DM_CYRY and take the plate from 所驾车号 and the mobile from 电话.
    k << ReminderKind{QStringLiteral("Tcx7_form"), QStringLiteral("N38"), QString(),
                      QStringLiteral("从业资格证有效期提醒"), QStringLiteral("从业资格证有效期提醒"),
                      QStringLiteral("发送信息"), cyry, tested({"从业资格有效期"}), QStringLiteral("档案号"),
                      QStringLiteral("资格证到期"), QStringLiteral("所驾车号"), owner, QStringLiteral("电话"),
                      columns({"档案号", "姓名", "电话", "从业资格证号", "从业资格有效期"}), true,
                      QStringLiteral("cx7.fr3"), QString()};
    k << ReminderKind{QStringLiteral("Tcx10_form"), QStringLiteral("N39"), QString(),
                      QStringLiteral("诚信考核到期提醒"), QStringLiteral("诚信考核到期提醒"), add, cyry,
                      tested({"诚信考核日期"}), QStringLiteral("档案号"), QStringLiteral("诚信考核"),
                      QStringLiteral("所驾车号"), owner, QStringLiteral("电话"),
                      columns({"档案号", "姓名", "电话", "从业资格证号", "诚信考核日期"}), true,
                      QStringLiteral("cx10.fr3"), QString()};
    k << ReminderKind{QStringLiteral("Tcx11_form"), QStringLiteral("N42"), QString(), QStringLiteral("挂靠到期提醒"),
                      QStringLiteral("挂靠到期提醒"), add, car, tested({"挂靠到期", "挂靠到期挂"}),
                      QStringLiteral("编号"), QStringLiteral("挂靠到期"), ownerPlate, owner, ownerMobile,
                      columns({"编号", "姓名", "手机号", "车号", "车型", "吨位", "发动机号", "车架号", "挂靠日期",
                               "挂靠到期"}),
                      true, QStringLiteral("cx11.fr3"), QString()};
    k << ReminderKind{QStringLiteral("Tcx12_form"), QStringLiteral("N43"), QString(), QStringLiteral("服务费到期提醒"),
                      QStringLiteral("服务费到期提醒"), add, car, tested({"服务费到期日期"}), QStringLiteral("编号"),
                      QStringLiteral("服务费到期"), ownerPlate, owner, ownerMobile,
                      columns({"编号", "姓名", "手机号", "车号", "车型", "吨位", "发动机号", "车架号",
                               "挂靠费==0.00", "服务费到期日期"}),
                      true, QStringLiteral("cx12.fr3"), QString()};
    // Every listing ends with the day the scheduled reminder texted the
    // record about one of its current due dates.
    for (ReminderKind& kind : k)
        kind.columns << ReminderColumn{notifiedColumn(), QString(), QString()};
    // After the loop every kind's last column is 已通知, which the grid shows from the notifiedSql
    // subquery.
    return k;
}

} // namespace

// Removes one leading T and one trailing _form: Tcx10_form gives cx10; a class lacking either part
// only loses the other.
QString ReminderKind::id() const
{
    QString id = windowClass;
    if (id.startsWith(u'T'))
        id.remove(0, 1);
    if (id.endsWith(QLatin1String("_form")))
        id.chop(5);
    return id;
}

// One clause per tested date matches a YW_TX row of this kind and record whose 日期项 names the
// column and whose 到期日期 equals the record's current value, so notices about an earlier due date
// stop counting once the date changes. Rows whose 状态 is 发送中 are left out; max(时间) takes the latest
// notice, and substr keeps its first ten characters. The outer table is referenced by its name, so
// the statement using this must not alias it.
QString ReminderKind::notifiedSql() const
{
    QStringList dates;
    for (const TestedDate& d : tested)
        dates << QStringLiteral("(t.日期项='%1' and t.到期日期=%2.%1)").arg(d.column, table);
    return QStringLiteral("(select substr(max(t.时间),1,10) from YW_TX t where t.种类='%1' and t.档案序列号=%2.序列号 "
                          "and t.状态<>'发送中' and (%3)) as %4")
        .arg(id(), table, dates.join(QStringLiteral(" or ")), notifiedColumn());
}

// Each tested column must lie between its own two parameters, both ends inclusive, and the groups
// are joined with or: the insurance kind lists a record when any of its six dates is in range.
QString ReminderKind::conditions() const
{
    QStringList parts;
    for (const TestedDate& d : tested)
        parts << QStringLiteral("(%1>=:%2 and %1<=:%3)").arg(d.column, d.low, d.high);
    return parts.join(QStringLiteral(" or "));
}

// 序列号 comes first so the key is always read; a field already in the list is not repeated, and the
// 已通知 subquery comes last.
QString ReminderKind::selectList() const
{
    QStringList fields{QStringLiteral("序列号")};
    for (const ReminderColumn& c : columns)
        if (!fields.contains(c.field) && c.field != notifiedColumn())
            fields << c.field;
    fields << notifiedSql();
    return fields.join(QLatin1Char(','));
}

QString ReminderKind::selectSql() const
{
    // Example tails: orderBy "行车证年审日期 desc" adds " order by +行车证年审日期 desc nulls last", and "编号"
    // adds " order by +编号 nulls first"; an empty orderBy adds nothing.
    QString sql = QStringLiteral("select %1 from %2 where %3").arg(selectList(), table, conditions());
    // The rows found are sorted ("+": the sort column's index is not used for
    // the order). Otherwise the planner walks the whole table in the order of
    // that index, a lookup per vehicle, instead of finding the due rows
    // through the date indexes: several times slower on a large archive.
    // Empty dates come last in a latest-first order and first otherwise, on
    // either engine (the server would put them the other way round).
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" order by +") + orderBy
               + (orderBy.endsWith(QStringLiteral(" desc")) ? QStringLiteral(" nulls last") : QStringLiteral(" nulls first"));
    return sql;
}

// Same fields with no condition and no order, so nothing needs binding before it opens.
QString ReminderKind::plainSelectSql() const
{
    return QStringLiteral("select %1 from %2").arg(selectList(), table);
}

// Gives five values per due record: a literal 0, the category as a quoted literal, then the plate,
// name and mobile columns; it uses conditions(), so it takes the same parameters as the listing.
QString ReminderKind::transferSelectSql() const
{
    return QStringLiteral("select 0,'%1',%2,%3,%4 from %5 where %6")
        .arg(category, plateColumn, nameColumn, mobileColumn, table, conditions());
}

const QList<ReminderKind>& reminderKinds()
{
    // The function-local static is built once on the first call and kept until the program ends,
    // so pointers from the lookups below stay valid.
    static const QList<ReminderKind> kinds = makeKinds();
    return kinds;
}

const ReminderKind* reminderKindOfClass(const QString& windowClass)
{
    // Linear search; the first kind with that class is returned.
    for (const ReminderKind& k : reminderKinds())
        if (k.windowClass == windowClass)
            return &k;
    return nullptr;
}

const ReminderKind* reminderKindOfMenuItem(const QString& menuItem)
{
    for (const ReminderKind& k : reminderKinds())
        if (k.menuItem == menuItem)
            return &k;
    return nullptr;
}

} // namespace hb
