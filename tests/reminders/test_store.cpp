// The reminder kinds without a window: the due-date range at its four
// boundaries for every tested date of every kind, one row per record, the
// ordering of each kind, the period each listing leaves for the others, and
// the transfer into the SMS send list.
#include "data/query.h"
#include "fixture.h"
#include "reminders/reminderkinds.h"
#include "reminders/reminderstore.h"
#include "reports/template.h"
#include "util/error.h"

#include <QTest>

using namespace hb;

namespace {

const QDate Today(2026, 3, 1);
// A today after a leap day: 365 days back is 2023-03-02, one calendar year
// back 2023-03-01.
const QDate LeapToday(2024, 3, 1);

bool onPractitioners(const ReminderKind& k)
{
    return k.table == QStringLiteral("DM_CYRY");
}

// Inserts one record of the kind's table with the given serial and key (编号
// or 档案号) and the given tested dates; every other date stays empty.
void addRecord(ProgramDirFixture& fx, const ReminderKind& k, const QString& serial, const QString& key,
               const QHash<QString, QVariant>& dates)
{
    data::Query q(fx.dm().DataBase);
    QStringList cols;
    QStringList values;
    if (onPractitioners(k)) {
        cols << QStringLiteral("序列号") << QStringLiteral("档案号") << QStringLiteral("姓名") << QStringLiteral("所驾车号")
             << QStringLiteral("电话");
    } else {
        cols << QStringLiteral("序列号") << QStringLiteral("编号") << QStringLiteral("姓名") << QStringLiteral("车号")
             << QStringLiteral("手机号");
    }
    values << QStringLiteral(":s") << QStringLiteral(":k") << QStringLiteral(":n") << QStringLiteral(":p")
           << QStringLiteral(":m");
    int i = 0;
    for (auto it = dates.cbegin(); it != dates.cend(); ++it, ++i) {
        cols << it.key();
        values << QStringLiteral(":d%1").arg(i);
        q.setParam(QStringLiteral("d%1").arg(i), it.value());
    }
    q.setSql(QStringLiteral("insert into %1 (%2) values (%3)").arg(k.table, cols.join(u','), values.join(u',')));
    q.setParam(QStringLiteral("s"), serial);
    q.setParam(QStringLiteral("k"), onPractitioners(k) ? QVariant(key) : QVariant(key.toLongLong()));
    q.setParam(QStringLiteral("n"), QStringLiteral("名") + serial);
    q.setParam(QStringLiteral("p"), QStringLiteral("冀A") + serial);
    q.setParam(QStringLiteral("m"), QStringLiteral("1390000") + serial);
    q.execute();
}

// Every tested date of the kind set to one value.
QHash<QString, QVariant> allDates(const ReminderKind& k, const QVariant& value)
{
    QHash<QString, QVariant> dates;
    for (const TestedDate& d : k.tested)
        dates.insert(d.column, value);
    return dates;
}

QStringList serials(data::Query& q)
{
    QStringList s;
    for (q.first(); !q.eof(); q.next())
        s << q.text(QStringLiteral("序列号"));
    return s;
}

const ReminderKind& kindOf(const QString& windowClass)
{
    const ReminderKind* k = reminderKindOfClass(windowClass);
    if (!k)
        qFatal("no reminder kind %s", qPrintable(windowClass));
    return *k;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init() { fx = std::make_unique<ProgramDirFixture>(); }
    void cleanup() { fx.reset(); }

    void ranges()
    {
        QCOMPARE(dueRange(ReminderPeriodKind::Week, Today).low, QDate(2025, 3, 1));
        QCOMPARE(dueRange(ReminderPeriodKind::Week, Today).high, QDate(2026, 3, 8));
        QCOMPARE(dueRange(ReminderPeriodKind::Month, Today).high, QDate(2026, 3, 31));
        QCOMPARE(dueRange(ReminderPeriodKind::Week, LeapToday).low, QDate(2023, 3, 2));
        QCOMPARE(dueRange(ReminderPeriodKind::Month, LeapToday).low, QDate(2023, 3, 2));
        QCOMPARE(dueRange(ReminderPeriodKind::Month, LeapToday).high, QDate(2024, 3, 31));
        QCOMPARE(periodOf(QStringLiteral("一周")), std::optional(ReminderPeriodKind::Week));
        QCOMPARE(periodOf(QStringLiteral("一月")), std::optional(ReminderPeriodKind::Month));
        QVERIFY(!periodOf(QString()));
        QVERIFY(!periodOf(QStringLiteral("一年")));
    }

    // One record with one tested date at a boundary, beside one whose tested
    // dates are all 1900-01-01 and one whose are all empty: the listing and
    // the transfer take the record exactly when the date is in range. Seen on
    // an ordinary day and on the day after a leap February, where 365 days
    // back is not the same date one year back.
    void boundaries_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("month");
        QTest::addColumn<bool>("listed");
        const struct {
            const char* tag;
            int offset;
            bool month;
            bool listed;
        } cases[] = {{"L", -365, false, true},     {"L-1", -366, false, false}, {"L-1 month", -366, true, false},
                     {"week U", 7, false, true},   {"week U+1", 8, false, false}, {"month U", 30, true, true},
                     {"month U+1", 31, true, false}, {"today", 0, false, true}};
        for (const QDate& today : {Today, LeapToday})
            for (const ReminderKind& k : reminderKinds())
                for (const TestedDate& d : k.tested)
                    for (const auto& c : cases)
                        QTest::addRow("%s %s %s %s", qPrintable(today.toString(Qt::ISODate)), qPrintable(k.windowClass),
                                      qPrintable(d.column), c.tag)
                            << today << k.windowClass << d.column << c.offset << c.month << c.listed;
    }
    void boundaries()
    {
        QFETCH(QDate, today);
        QFETCH(QString, kind);
        QFETCH(QString, column);
        QFETCH(int, offset);
        QFETCH(bool, month);
        QFETCH(bool, listed);
        const ReminderKind& k = kindOf(kind);
        addRecord(*fx, k, QStringLiteral("A"), QStringLiteral("1"), {{column, today.addDays(offset)}});
        addRecord(*fx, k, QStringLiteral("E"), QStringLiteral("2"), allDates(k, QDate(1900, 1, 1)));
        addRecord(*fx, k, QStringLiteral("N"), QStringLiteral("3"), {});
        const ReminderPeriodKind period = month ? ReminderPeriodKind::Month : ReminderPeriodKind::Week;

        ReminderStore store(fx->dm().DataBase, k);
        data::Query list(fx->dm().DataBase);
        store.list(list, period, today, fx->state);
        QCOMPARE(serials(list), listed ? QStringList{QStringLiteral("A")} : QStringList{});

        QCOMPARE(store.transfer(periodText(period), today), listed ? 1 : 0);
        QCOMPARE(fx->count(QStringLiteral("DM_DXB")), listed ? 1 : 0);
    }

    // A record in range under every tested date is listed and transferred once.
    void severalDatesGiveOneRow_data()
    {
        QTest::addColumn<QString>("kind");
        for (const ReminderKind& k : reminderKinds())
            QTest::newRow(qPrintable(k.windowClass)) << k.windowClass;
    }
    void severalDatesGiveOneRow()
    {
        QFETCH(QString, kind);
        const ReminderKind& k = kindOf(kind);
        addRecord(*fx, k, QStringLiteral("A"), QStringLiteral("1"), allDates(k, Today));
        ReminderStore store(fx->dm().DataBase, k);
        data::Query list(fx->dm().DataBase);
        store.list(list, ReminderPeriodKind::Week, Today, fx->state);
        QCOMPARE(list.recordCount(), 1);
        QCOMPARE(store.transfer(QStringLiteral("一周"), Today), 1);
    }

    // Records 1, 2, 3: by the first tested date, latest first, where the kind
    // orders by date (3 has only its last tested date, so its first one is
    // empty and it comes last); by archive or file number where the kind
    // orders by number (numbers in numeric order: 9, 10, 100).
    void ordering_data()
    {
        QTest::addColumn<QString>("kind");
        for (const ReminderKind& k : reminderKinds())
            if (!k.orderBy.isEmpty())
                QTest::newRow(qPrintable(k.windowClass)) << k.windowClass;
    }
    void ordering()
    {
        QFETCH(QString, kind);
        const ReminderKind& k = kindOf(kind);
        const QString first = k.tested.first().column;
        const QString last = k.tested.last().column;
        QStringList expected;
        if (k.orderBy.endsWith(QStringLiteral(" desc"))) {
            addRecord(*fx, k, QStringLiteral("R1"), QStringLiteral("1"), {{first, Today.addDays(-10)}});
            addRecord(*fx, k, QStringLiteral("R2"), QStringLiteral("2"), {{first, Today.addDays(5)}});
            addRecord(*fx, k, QStringLiteral("R3"), QStringLiteral("3"), {{last, Today}});
            expected = QStringList{QStringLiteral("R2"), QStringLiteral("R1"), QStringLiteral("R3")};
        } else {
            const bool text = onPractitioners(k);
            addRecord(*fx, k, QStringLiteral("R1"), text ? QStringLiteral("C3") : QStringLiteral("100"), {{first, Today}});
            addRecord(*fx, k, QStringLiteral("R2"), text ? QStringLiteral("C1") : QStringLiteral("9"), {{first, Today}});
            addRecord(*fx, k, QStringLiteral("R3"), text ? QStringLiteral("C2") : QStringLiteral("10"), {{first, Today}});
            expected = QStringList{QStringLiteral("R2"), QStringLiteral("R3"), QStringLiteral("R1")};
        }
        ReminderStore store(fx->dm().DataBase, k);
        data::Query list(fx->dm().DataBase);
        store.list(list, ReminderPeriodKind::Month, Today, fx->state);
        QCOMPARE(serials(list), expected);
    }

    // The period is set by the listing only once the list opened; a failed
    // listing keeps the earlier one, whichever window set it.
    void periodFollowsSuccessfulListings()
    {
        data::Query list(fx->dm().DataBase);
        QVERIFY(fx->state.ReminderPeriod.isEmpty());
        ReminderStore(fx->dm().DataBase, kindOf(QStringLiteral("Tcx4_form"))).list(list, ReminderPeriodKind::Month, Today, fx->state);
        QCOMPARE(fx->state.ReminderPeriod, QStringLiteral("一月"));
        ReminderStore(fx->dm().DataBase, kindOf(QStringLiteral("Tcx7_form"))).list(list, ReminderPeriodKind::Week, Today, fx->state);
        QCOMPARE(fx->state.ReminderPeriod, QStringLiteral("一周"));

        fx->exec(QStringLiteral("alter table DM_CYRY rename column 诚信考核日期 to 考核日期"));
        ReminderStore broken(fx->dm().DataBase, kindOf(QStringLiteral("Tcx10_form")));
        QVERIFY_THROWS_EXCEPTION(hb::Error, broken.list(list, ReminderPeriodKind::Month, Today, fx->state));
        QCOMPARE(fx->state.ReminderPeriod, QStringLiteral("一周"));
        QVERIFY(!list.isActive());
    }

    // Before the first listing the list holds every record, closed.
    void plainSelectionBeforeListing()
    {
        for (const ReminderKind& k : reminderKinds()) {
            data::Query list(fx->dm().DataBase);
            ReminderStore(fx->dm().DataBase, k).prepare(list);
            QVERIFY(!list.isActive());
            // Only the computed column 已通知 has a condition of its own.
            QVERIFY(!list.sql().remove(k.notifiedSql()).contains(QStringLiteral(" where "), Qt::CaseInsensitive));
            QVERIFY(list.sql().endsWith(QStringLiteral(" from ") + k.table));
        }
    }

    // The rows written: unselected, the kind's category, plate, name and
    // mobile number (a practitioner's 所驾车号 and 电话; an empty plate stays
    // empty), whatever the send list held before.
    void transferRows()
    {
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'旧','旧','旧','旧')"));
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,车号,手机号,服务费到期日期) "
                                "values ('V1',1,'张三','冀A1','13900000001','2026-03-05'),"
                                "('V2',2,'李四','冀A2',NULL,'2026-03-30')"));
        ReminderStore fee(fx->dm().DataBase, kindOf(QStringLiteral("Tcx12_form")));
        QCOMPARE(fee.transfer(QStringLiteral("一周"), Today), 1);
        QCOMPARE(fx->scalar(QStringLiteral("select group_concat(选择||'|'||类别||'|'||车号||'|'||姓名||'|'||手机号, ';') from DM_DXB")).toString(),
                 QStringLiteral("0|服务费到期|冀A1|张三|13900000001"));
        QCOMPARE(fee.transfer(QStringLiteral("一月"), Today), 2);
        QCOMPARE(fx->count(QStringLiteral("DM_DXB"), QStringLiteral("选择=0 and 类别='服务费到期'")), 2);

        fx->exec(QStringLiteral("insert into DM_CYRY (序列号,档案号,姓名,所驾车号,电话,从业资格有效期) "
                                "values ('P1','C1','王师傅',NULL,'13800000001','2026-03-02')"));
        ReminderStore qualification(fx->dm().DataBase, kindOf(QStringLiteral("Tcx7_form")));
        QCOMPARE(qualification.transfer(QStringLiteral("一周"), Today), 1);
        QCOMPARE(fx->scalar(QStringLiteral("select 选择||'|'||类别||'|'||coalesce(车号,'')||'|'||姓名||'|'||手机号 from DM_DXB")).toString(),
                 QStringLiteral("0|资格证到期||王师傅|13800000001"));
    }

    // No period chosen yet: refused, nothing deleted, nothing written.
    void transferWithoutPeriodChangesNothing()
    {
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'旧','旧','旧','旧')"));
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,车号,手机号,挂靠到期) values ('V1',1,'张三','冀A1','1','2026-03-05')"));
        const ReminderStore store(fx->dm().DataBase, kindOf(QStringLiteral("Tcx11_form")));
        try {
            store.transfer(QString(), Today);
            QFAIL("transferred without a period");
        } catch (const hb::Error& e) {
            QCOMPARE(e.text(), ReminderStore::noPeriodMessage());
        }
        QCOMPARE(fx->count(QStringLiteral("DM_DXB"), QStringLiteral("类别='旧' and 选择=1")), 1);
        QCOMPARE(fx->count(QStringLiteral("DM_DXB")), 1);
    }

    // A transfer whose insert fails keeps the previous send list whole.
    void failedTransferKeepsTheSendList()
    {
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'旧','冀B1','旧','13900000009')"));
        fx->exec(QStringLiteral("alter table carinfo rename column 罐体下次检验日期 to 下次检验"));
        ReminderStore tank(fx->dm().DataBase, kindOf(QStringLiteral("Tcx9_form")));
        QVERIFY_THROWS_EXCEPTION(hb::Error, tank.transfer(QStringLiteral("一月"), Today));
        QCOMPARE(fx->count(QStringLiteral("DM_DXB"), QStringLiteral("选择=1 and 车号='冀B1'")), 1);
        QCOMPARE(fx->count(QStringLiteral("DM_DXB")), 1);
    }

    // Every column a reminder's grid shows is printed by its template, and
    // is a column of its list.
    void templatesPrintTheGridColumns_data()
    {
        QTest::addColumn<QString>("kind");
        for (const ReminderKind& k : reminderKinds())
            QTest::newRow(qPrintable(k.windowClass)) << k.windowClass;
    }
    void templatesPrintTheGridColumns()
    {
        QFETCH(QString, kind);
        const ReminderKind& k = kindOf(kind);
        const reports::Template t = reports::loadTemplate(QStringLiteral(HB_SOURCE_DIR "/resources/Report/") + k.templateFile);
        const QStringList printed = t.columnsUsed(true);
        data::Query list(fx->dm().DataBase);
        ReminderStore(fx->dm().DataBase, k).list(list, ReminderPeriodKind::Week, Today, fx->state);
        for (const ReminderColumn& c : k.columns) {
            QVERIFY2(list.columnIndex(c.field) >= 0, qPrintable(c.field));
            // The printed lists keep their layout; the day of the automatic
            // notice is shown on screen only.
            if (c.field == QStringLiteral("已通知"))
                continue;
            QVERIFY2(printed.contains(c.field), qPrintable(c.field));
            QVERIFY2(list.columnIndex(c.field) >= 0, qPrintable(c.field));
        }
    }
};

QTEST_MAIN(TestStore)
#include "test_store.moc"
