// The finance store without any window: the range choices and the search,
// a new account with its checks, payments with their rules and exact sums,
// the payment kept whole in one transaction, voiding, and saving an edit.
#include "accounts.h"
#include "data/display.h"
#include "data/money.h"
#include "finance/cwgllist.h"
#include "finance/financestore.h"
#include "fixture.h"
#include "rows.h"
#include "util/error.h"

#include <QTest>

using namespace hb;
using cwgllist::Range;

// Registering Range as a metatype lets QTest::addColumn<Range> and QFETCH carry it through the
// data rows below.
Q_DECLARE_METATYPE(Range)

namespace {

// The amounts as the window reads its boxes: parsed once.
NewAccount account(const QString& receivable, const QString& received)
{
    NewAccount a;
    a.vehicleSerial = QStringLiteral("S9");
    a.plate = QStringLiteral("冀F99999");
    a.name = QStringLiteral("孙七");
    a.booked = QDate(2026, 1, 31);
    a.item = QStringLiteral("挂靠费");
    // FinanceStore::amount throws hb::Error whose text names the label passed here, e.g. "1百"
    // gives "应收金额：“1百”不是有效的数字"; the receivable is parsed first, so its error is the one reported
    // when both boxes are bad.
    a.receivable = FinanceStore::amount(receivable, QStringLiteral("应收金额"));
    a.received = FinanceStore::amount(received, QStringLiteral("已收金额"));
    a.deadline = QDate(2026, 6, 30);
    a.remarks = QStringLiteral("第一行\n第二行");
    a.handler = QStringLiteral("小王");
    return a;
}

// Every payment is dated 2026-02-01 with the remark 现金, which the DM_CWMX counts and the log
// checks below rely on; the amount goes through the same parser as the account boxes.
NewPayment payment(const QString& accountSerial, const QString& amount)
{
    return NewPayment{accountSerial, QDate(2026, 2, 1), FinanceStore::amount(amount, QStringLiteral("本次收款")),
                      QStringLiteral("现金")};
}

} // namespace

// init gives each test a fresh fixture seeded by accounts::add, so the counts checked below start
// at six DM_CWGL rows and three DM_CWMX rows, two of them under A2.
class TestStore : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // 应收/已收/未收 of an account as stored.
    QString amounts(const QString& serial)
    {
        // Reads the three columns back as text and joins them with '/', giving "none" when the row
        // is gone, so a voided account compares as "none"; stored amounts print without trailing
        // zeros, e.g. 100.10 reads "100.1".
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select 应收金额,已收金额,未收金额 from DM_CWGL where 序列号=:xh"));
        q.setParam(QStringLiteral("xh"), serial);
        q.open();
        if (q.eof())
            return QStringLiteral("none");
        return q.text(QStringLiteral("应收金额")) + QLatin1Char('/') + q.text(QStringLiteral("已收金额")) + QLatin1Char('/')
               + q.text(QStringLiteral("未收金额"));
    }
    // Ranges are computed against accounts::today, the fixture's fixed date, so the expected
    // serials do not depend on the real clock; serials come back in the query's order.
    QStringList listed(Range range, const QString& search = QString())
    {
        data::Query q(fx->dm().DataBase);
        cwgllist::loadRange(q, range, search, accounts::today);
        return listedSerials(q);
    }

private slots:
    // Each test builds its fixture anew so writes made by one test cannot show up in the next.
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->state.userName = QStringLiteral("小王");
        accounts::add(*fx);
    }
    // Resetting the pointer destroys the fixture before the next init builds another.
    void cleanup() { fx.reset(); }

    void rangeChoicesInOrder()
    {
        // The list is compared element by element, so both the wording and the order of the
        // choices are checked.
        QCOMPARE(cwgllist::rangeChoices(), QStringLiteral("最近30条记录 已结清 未结清 今日记录 昨日记录 本月记录 上月记录 本年记录 所有记录")
                                               .split(QLatin1Char(' ')));
    }

    // Today is the last day of January: "本月记录" includes today's booking,
    // "上月记录" is December of the year before (its last day included), the
    // overpaid account is unsettled and 0/0 is settled.
    void ranges_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("serials");
        // The serials column lists the expected rows space-separated and in listing order; an
        // empty string means no row matches.
        QTest::newRow("最近30条记录") << Range::Latest30 << "" << "A1 A2 A3 A4 A5 A6";
        // Latest30 and All list every account whatever the search holds, while the other ranges
        // filter by it.
        QTest::newRow("最近30条记录 ignores the search") << Range::Latest30 << "张" << "A1 A2 A3 A4 A5 A6";
        QTest::newRow("已结清") << Range::Settled << "" << "A1 A4";
        QTest::newRow("已结清 searched") << Range::Settled << "B222" << "";
        QTest::newRow("未结清, overpaid included") << Range::Unsettled << "" << "A2 A3 A5 A6";
        QTest::newRow("未结清 by name") << Range::Unsettled << "王" << "A3";
        QTest::newRow("今日记录") << Range::Today << "" << "A1";
        QTest::newRow("昨日记录") << Range::Yesterday << "" << "A4";
        QTest::newRow("本月记录 on its last day") << Range::ThisMonth << "" << "A1 A4";
        QTest::newRow("本月记录 by plate") << Range::ThisMonth << "A111" << "A1 A4";
        QTest::newRow("上月记录 in January") << Range::LastMonth << "" << "A2 A3";
        QTest::newRow("上月记录 by name") << Range::LastMonth << "李" << "A2";
        QTest::newRow("本年记录") << Range::ThisYear << "" << "A1 A4";
        QTest::newRow("所有记录 ignores the search") << Range::All << "nobody" << "A1 A2 A3 A4 A5 A6";
        // An apostrophe in the search must not break the statement, so it still finds A6.
        QTest::newRow("quote in the search") << Range::Unsettled << "O'N" << "A6";
    }
    void ranges()
    {
        QFETCH(Range, range);
        QFETCH(QString, search);
        QFETCH(QString, serials);
        // SkipEmptyParts turns an empty expectation into an empty list, so rows that match nothing
        // compare equal.
        QCOMPARE(listed(range, search), serials.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }

    void datesAreWholeDays_data()
    {
        QTest::addColumn<Range>("range");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // Each row gives a today and the first and last day the range covers, both inclusive.
        QTest::newRow("今日") << Range::Today << QDate(2026, 3, 1) << QDate(2026, 3, 1) << QDate(2026, 3, 1);
        // 2024 is a leap year, so the day before 1 March is 29 February.
        QTest::newRow("昨日 on the 1st of March") << Range::Yesterday << QDate(2024, 3, 1) << QDate(2024, 2, 29) << QDate(2024, 2, 29);
        QTest::newRow("本月 in a leap February") << Range::ThisMonth << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        // On the first of January the previous month is December of the year before.
        QTest::newRow("上月 in January") << Range::LastMonth << QDate(2026, 1, 1) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        QTest::newRow("本年") << Range::ThisYear << QDate(2026, 7, 4) << QDate(2026, 1, 1) << QDate(2026, 12, 31);
    }
    void datesAreWholeDays()
    {
        QFETCH(Range, range);
        QFETCH(QDate, today);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        // days() returns whole calendar days, compared as dates with no time part.
        const cwgllist::Days d = cwgllist::days(range, today);
        QCOMPARE(d.first, first);
        QCOMPARE(d.last, last);
    }

    // The search box: name, vehicle number or business item, bound as a value.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("serials");
        // The same search text is matched against name, vehicle number and business item, so "张三"
        // finds both accounts of that name.
        QTest::newRow("name") << "张三" << "A1 A4";
        QTest::newRow("vehicle number") << "B222" << "A2";
        QTest::newRow("business item") << "保险" << "A2";
        QTest::newRow("quote") << "O'N" << "A6";
        QTest::newRow("lone quote") << "'" << "A6";
        // The percent sign is not escaped: "100%定" matches A6, whose item is "100%定金", because %
        // matches any run of characters.
        QTest::newRow("percent stays a wildcard") << "100%定" << "A6";
        QTest::newRow("nothing") << "没有" << "";
        // An empty search lists all six seeded accounts.
        QTest::newRow("empty") << "" << "A1 A2 A3 A4 A5 A6";
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QString, serials);
        data::Query q(fx->dm().DataBase);
        // loadSearch filters by text alone, with no date range.
        cwgllist::loadSearch(q, text);
        QCOMPARE(listedSerials(q), serials.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }

    void latestBookingFirst()
    {
        data::Query q(fx->dm().DataBase);
        // loadAll orders by booking time, newest first: A1 is today's booking, A4 yesterday's.
        cwgllist::loadAll(q);
        QCOMPARE(fieldTexts(q, "序列号"), (QStringList{"A1", "A4", "A3", "A2", "A5", "A6"}));
        // The same query object is reused for the payments of A2, which replaces the account rows.
        cwgllist::loadPayments(q, QStringLiteral("A2"));
        QCOMPARE(fieldTexts(q, "序列号"), (QStringList{"M1", "M2"}));
    }

    void outstanding_data()
    {
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("outstanding");
        // outstandingText subtracts the received text from the receivable text and prints the
        // result without trailing zeros.
        QTest::newRow("whole") << "100" << "30" << "70";
        QTest::newRow("half") << "100" << "0.5" << "99.5";
        // 100.10 − 33.3 yields exactly 66.8 rather than a double with a stray digit.
        QTest::newRow("no binary drift") << "100.10" << "33.3" << "66.8";
        // A negative outstanding amount is printed as it is; refusing it is left to
        // accountProblem.
        QTest::newRow("negative") << "100" << "120" << "-20";
        QTest::newRow("zero") << "0" << "0" << "0";
    }
    void outstanding()
    {
        QFETCH(QString, receivable);
        QFETCH(QString, received);
        QFETCH(QString, outstanding);
        QCOMPARE(FinanceStore::outstandingText(receivable, received), outstanding);
    }

    // A new account: what is stored, or the message and nothing stored.
    void newAccount_data()
    {
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("stored");
        // One message covers every validation failure found by accountProblem; parse failures
        // carry their own text instead.
        const QString wrong = QStringLiteral("信息填写有误，不能进行添加！");
        QTest::newRow("part received") << "冀F99999" << "挂靠费" << "100" << "30" << "" << "100/30/70";
        QTest::newRow("0 and 0 settled") << "冀F99999" << "挂靠费" << "0" << "0" << "" << "0/0/0";
        QTest::newRow("cents exact") << "冀F99999" << "挂靠费" << "100.10" << "33.30" << "" << "100.1/33.3/66.8";
        // An account may not start overpaid, although a later payment may overshoot (see
        // paymentRules).
        QTest::newRow("outstanding -20 refused") << "冀F99999" << "挂靠费" << "100" << "120" << wrong << "";
        QTest::newRow("received below 0") << "冀F99999" << "挂靠费" << "100" << "-1" << wrong << "";
        // A plate of only a space counts as missing.
        QTest::newRow("no vehicle number") << " " << "挂靠费" << "100" << "0" << wrong << "";
        QTest::newRow("no business item") << "冀F99999" << "" << "100" << "0" << wrong << "";
        // These rows fail inside account(), before the store is involved, and are checked in the
        // catch below.
        QTest::newRow("receivable no number") << "冀F99999" << "挂靠费" << "1百" << "0" << "应收金额：“1百”不是有效的数字" << "";
        QTest::newRow("received no number") << "冀F99999" << "挂靠费" << "100" << "1e3" << "已收金额：“1e3”不是有效的数字" << "";
        QTest::newRow("received empty") << "冀F99999" << "挂靠费" << "100" << "" << "已收金额：“”不能为空" << "";
    }
    void newAccount()
    {
        QFETCH(QString, plate);
        QFETCH(QString, item);
        QFETCH(QString, receivable);
        QFETCH(QString, received);
        QFETCH(QString, problem);
        QFETCH(QString, stored);
        NewAccount a;
        try {
            // The catch compares the parse error to the expected problem and ends the row, since
            // no account could be built.
            a = account(receivable, received);
        } catch (const hb::Error& e) {
            // The window reads the boxes and names the one that holds no amount.
            QCOMPARE(e.text(), problem);
            return;
        }
        // Plate and item are set after account() so rows can blank them out.
        a.plate = plate;
        a.item = item;
        FinanceStore store(fx->dm());
        // An empty problem means the account is valid; addAccount checks again on its own and
        // throws when it is not.
        QCOMPARE(FinanceStore::accountProblem(a), problem);
        if (!problem.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(hb::Error, store.addAccount(a));
            // Six is the seeded count: a refused account inserts no row and writes no log entry.
            QCOMPARE(fx->count(QStringLiteral("DM_CWGL")), 6);
            QVERIFY(fx->logged().isEmpty());
            return;
        }
        // addAccount returns the new serial, twelve uppercase letters.
        const QString serial = store.addAccount(a);
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Z]{12}$")).match(serial).hasMatch());
        QCOMPARE(amounts(serial), stored);
        // The count confirms the fields that are not amounts were stored as given, with 单号 stored
        // as an empty string.
        QCOMPARE(fx->count(QStringLiteral("DM_CWGL"), QStringLiteral("序列号='%1' and 车序列号='S9' and 单号='' and 车号='冀F99999' "
                                                                     "and 姓名='孙七' and 记账时间='2026-01-31' and 收款期限='2026-06-30' "
                                                                     "and 备注='第一行\n第二行' and 经办人='小王'").arg(serial)),
                 1);
        // The log line is built from the stored amounts; "100.1/33.3/66.8" gives 应收金额：100.1
        // 实收金额：33.3 未收金额：66.8.
        QCOMPARE(fx->logged(), QStringList{QStringLiteral("新增还款信息，车号：冀F99999 应收金额：%1 实收金额：%2 未收金额：%3")
                                           .arg(stored.section(QLatin1Char('/'), 0, 0), stored.section(QLatin1Char('/'), 1, 1),
                                                stored.section(QLatin1Char('/'), 2))});
        // Only the 0/0/0 account lists as settled; 100/30/70 still owes 70.
        QCOMPARE(listed(Range::Settled).contains(serial), stored == QLatin1String("0/0/0"));
    }

    // Part payments that add up to the receivable settle the account
    // exactly, also where binary fractions would miss it (0.1 + 0.2).
    void paymentsSettle_data()
    {
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QStringList>("payments");
        // 33.30 + 33.40 + 33.40 must reach 100.10 exactly for the account to settle.
        QTest::newRow("three part payments") << "100.10" << QStringList{"33.30", "33.40", "33.40"};
        QTest::newRow("0.1 and 0.2") << "0.3" << QStringList{"0.1", "0.2"};
        QTest::newRow("0.7 and 0.4") << "1.1" << QStringList{"0.7", "0.4"};
        // Four decimals is the finest unit accepted, so three 0.0001 payments must reach 0.0003
        // exactly.
        QTest::newRow("ten-thousandths") << "0.0003" << QStringList{"0.0001", "0.0001", "0.0001"};
    }
    void paymentsSettle()
    {
        QFETCH(QString, receivable);
        QFETCH(QStringList, payments);
        FinanceStore store(fx->dm());
        // The account starts with nothing received, so it is unsettled until the last payment
        // lands.
        const QString serial = store.addAccount(account(receivable, QStringLiteral("0")));
        QVERIFY(!listed(Range::Settled).contains(serial));
        for (const QString& amount : payments)
            QVERIFY(store.bookPayment(payment(serial, amount)));
        // The equality is tested in SQL on the stored values, so it yields 1 only when received
        // equals receivable and the outstanding amount is exactly 0.
        QCOMPARE(fx->scalar(QStringLiteral("select 应收金额=已收金额 and 未收金额=0 from DM_CWGL where 序列号='%1'").arg(serial)).toInt(), 1);
        QVERIFY(listed(Range::Settled).contains(serial));
        QVERIFY(!listed(Range::Unsettled).contains(serial));
        // Each booked payment adds one DM_CWMX row under its account's serial.
        QCOMPARE(fx->count(QStringLiteral("DM_CWMX"), QStringLiteral("上级序列号='%1' and 收款时间='2026-02-01' and 备注='现金'").arg(serial)),
                 int(payments.size()));
        // The log states the stored amount ("33.4" for a typed "33.40").
        QCOMPARE(fx->logged().last(), QStringLiteral("新增明细信息，收款时间：2026-02-01 本次收款：")
                                          + QString::number(payments.last().toDouble()));
    }

    // Only the exact text "0" is refused; other zeros, negative payments and
    // payments above the outstanding amount are booked.
    void paymentRules_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<bool>("above");
        // Every row starts from A2 as seeded, 100/30/70; the stored column is what remains after
        // the row.
        QTest::addColumn<QString>("stored");
        QTest::newRow("0 refused") << "0" << "本次收款不能为0！" << false << "100/30/70";
        // 0.00 passes the check yet leaves the amounts unchanged, because only the exact text "0"
        // is refused.
        QTest::newRow("0.00 accepted") << "0.00" << "" << false << "100/30/70";
        QTest::newRow("-10 accepted") << "-10" << "" << false << "100/20/80";
        QTest::newRow("part") << "20" << "" << false << "100/50/50";
        QTest::newRow("the outstanding amount") << "70" << "" << false << "100/100/0";
        // 80 exceeds the 70 outstanding, so exceedsOutstanding is true; the payment is still
        // booked and leaves −10 outstanding.
        QTest::newRow("above, after the warning") << "80" << "" << true << "100/110/-10";
        QTest::newRow("no number") << "八十" << "本次收款：“八十”不是有效的数字" << false << "100/30/70";
        QTest::newRow("empty") << "" << "本次收款：“”不能为空" << false << "100/30/70";
        QTest::newRow("five decimals refused")
            << "0.00001" << "本次收款：“0.00001”最多只能有四位小数（金额精确到 0.0001）" << false << "100/30/70";
        // The smallest accepted unit moves both columns: 30 + 0.0001 and 70 − 0.0001.
        QTest::newRow("four decimals booked") << "0.0001" << "" << false << "100/30.0001/69.9999";
    }
    void paymentRules()
    {
        QFETCH(QString, amount);
        QFETCH(QString, problem);
        QFETCH(bool, above);
        QFETCH(QString, stored);
        FinanceStore store(fx->dm());
        qint64 units = -1;
        // paymentProblem returns the message, empty when accepted, and writes the parsed amount
        // into units, which the booking below takes directly.
        QCOMPARE(FinanceStore::paymentProblem(amount, &units), problem);
        // exceedsOutstanding is checked on every row, including texts that are refused, where it
        // gives false.
        QCOMPARE(FinanceStore::exceedsOutstanding(QStringLiteral("70"), amount), above);
        if (problem.isEmpty()) {
            QVERIFY(store.bookPayment({QStringLiteral("A2"), QDate(2026, 2, 1), units, QStringLiteral("现金")}));
            // The log states the amount stored, not the text typed.
            QCOMPARE(fx->logged().last(), QStringLiteral("新增明细信息，收款时间：2026-02-01 本次收款：")
                                              + data::display::text(fx->scalar(QStringLiteral(
                                                  "select 本次收款金额 from DM_CWMX where 上级序列号='A2' order by rowid desc limit 1"))));
        }
        QCOMPARE(amounts(QStringLiteral("A2")), stored);
        // A2 is seeded with two payments; an accepted amount adds a third.
        QCOMPARE(fx->count(QStringLiteral("DM_CWMX"), QStringLiteral("上级序列号='A2'")), problem.isEmpty() ? 3 : 2);
        // Each booking writes exactly one log entry and a refused one writes none.
        QCOMPARE(fx->logged().size(), problem.isEmpty() ? 1 : 0);
    }

    // A failure anywhere leaves neither the payment nor a change of its account.
    void paymentKeptWhole_data()
    {
        QTest::addColumn<QString>("refused");
        // Each row names, in SQLite trigger-event form, the write that refuseWrites makes fail:
        // one of the two account updates or the log insert.
        QTest::newRow("second update fails") << "before update of 未收金额 on DM_CWGL";
        QTest::newRow("first update fails") << "before update of 已收金额 on DM_CWGL";
        QTest::newRow("log entry fails") << "before insert on LOG";
    }
    void paymentKeptWhole()
    {
        QFETCH(QString, refused);
        // The failing write raises the message 磁盘已满, which must reach the caller inside hb::Error.
        fx->refuseWrites(QStringLiteral("boom"), refused, QStringLiteral("磁盘已满"));
        FinanceStore store(fx->dm());
        try {
            store.bookPayment(payment(QStringLiteral("A2"), QStringLiteral("20")));
            QFAIL("no error");
        } catch (const hb::Error& e) {
            QVERIFY(e.text().contains(QStringLiteral("磁盘已满")));
        }
        // After the failure A2 still reads 100/30/70, DM_CWMX still holds the three seeded
        // payments and nothing is logged, so no partial step survived.
        QCOMPARE(amounts(QStringLiteral("A2")), QStringLiteral("100/30/70"));
        QCOMPARE(fx->count(QStringLiteral("DM_CWMX")), 3);
        QVERIFY(fx->logged().isEmpty());
    }

    // A payment that would carry 已收金额 or 未收金额 beyond 10^11 is refused
    // in words naming the box, before anything is written (the engine would
    // only say "CHECK constraint failed").
    void paymentBeyondTheMoneyRange_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::newRow("received too large")
            << "99999999999.99" << "本次收款：已收金额将为 100000000029.99，超出范围（绝对值不能大于 100000000000）";
        QTest::newRow("outstanding too large")
            << "-99999999999.99" << "本次收款：未收金额将为 100000000069.99，超出范围（绝对值不能大于 100000000000）";
    }
    void paymentBeyondTheMoneyRange()
    {
        QFETCH(QString, amount);
        QFETCH(QString, message);
        FinanceStore store(fx->dm());
        try {
            store.bookPayment(payment(QStringLiteral("A2"), amount));
            QFAIL("no error");
        } catch (const hb::Error& e) {
            QCOMPARE(e.text(), message);
        }
        // The refusal happens before any write, so A2 and the payment count are as seeded.
        QCOMPARE(amounts(QStringLiteral("A2")), QStringLiteral("100/30/70"));
        QCOMPARE(fx->count(QStringLiteral("DM_CWMX")), 3);
        QVERIFY(fx->logged().isEmpty());
    }

    // A payment for an account voided meanwhile is not stored.
    void paymentForAVoidedAccount()
    {
        FinanceStore store(fx->dm());
        // The account is deleted behind the store's back, as another user voiding it would do.
        fx->exec(QStringLiteral("delete from DM_CWGL where 序列号='A2'"));
        // A missing account makes bookPayment return false instead of throwing, and so does an
        // empty serial.
        QVERIFY(!store.bookPayment(payment(QStringLiteral("A2"), QStringLiteral("20"))));
        QVERIFY(!store.bookPayment(payment(QString(), QStringLiteral("20"))));
        QCOMPARE(fx->count(QStringLiteral("DM_CWMX")), 3);
        QVERIFY(fx->logged().isEmpty());
    }

    void voidKeepsPayments()
    {
        FinanceStore store(fx->dm());
        // CurrentAccount holds the amounts as text, which voidQuestion and the log line use as
        // given.
        const CurrentAccount a{QStringLiteral("A2"), QStringLiteral("S2"), QStringLiteral("冀B22222"), QStringLiteral("李四"),
                               QStringLiteral("保险费"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("70")};
        QCOMPARE(FinanceStore::voidQuestion(a), QStringLiteral("是否要作废此账目信息吗？\n车号：冀B22222 姓名：李四\n业务项目：保险费 应收金额：100"));
        // Voiding deletes the account row but keeps its two payments in DM_CWMX.
        QVERIFY(store.voidAccount(a));
        QCOMPARE(amounts(QStringLiteral("A2")), QStringLiteral("none"));
        QCOMPARE(fx->count(QStringLiteral("DM_CWGL")), 5);
        QCOMPARE(fx->count(QStringLiteral("DM_CWMX"), QStringLiteral("上级序列号='A2'")), 2);
        QCOMPARE(fx->logged(), QStringList{QStringLiteral("作废账目，车号：冀B22222 应收金额：100 已收金额：30 未收金额：70")});
        // Voided already: nothing more happens.
        QVERIFY(!store.voidAccount(a));
        QCOMPARE(fx->logged().size(), 1);
        QCOMPARE(fx->count(QStringLiteral("DM_CWGL")), 5);
    }

    void voidKeptWholeWhenTheLogFails()
    {
        // Only the log insert fails, so the deletion must be undone along with it.
        fx->refuseWrites(QStringLiteral("boom"), QStringLiteral("before insert on LOG"), QStringLiteral("磁盘已满"));
        FinanceStore store(fx->dm());
        // Only the serial is filled; after the throw A3 still holds its seeded amounts.
        CurrentAccount a;
        a.serial = QStringLiteral("A3");
        QVERIFY_THROWS_EXCEPTION(hb::Error, store.voidAccount(a));
        QCOMPARE(amounts(QStringLiteral("A3")), QStringLiteral("100/120/-20"));
    }

    // An edit stores the outstanding amount computed from the amounts saved.
    void editRecomputesOutstanding()
    {
        FinanceStore store(fx->dm());
        data::Query record(fx->dm().DataBase);
        // openRecord positions the query on A6; saveEdit runs the edit and then stores the
        // outstanding amount recomputed from the saved amounts.
        FinanceStore::openRecord(record, QStringLiteral("A6"));
        QCOMPARE(record.text(QStringLiteral("业务项目")), QStringLiteral("100%定金"));
        store.saveEdit(record, [&] {
            record.edit();
            record.setField(QStringLiteral("应收金额"), 0.3);
            record.setField(QStringLiteral("已收金额"), 0.1);
            record.post();
        });
        // 0.3 − 0.1 is stored as exactly 0.2, which the SQL comparison below confirms, although
        // plain double subtraction would not give it.
        QCOMPARE(amounts(QStringLiteral("A6")), QStringLiteral("0.3/0.1/0.2"));
        QCOMPARE(fx->scalar(QStringLiteral("select 未收金额=0.2 from DM_CWGL where 序列号='A6'")).toInt(), 1);
        // An edit writes no log entry.
        QVERIFY(fx->logged().isEmpty());
    }

    void exactSums()
    {
        data::money::Sum sum;
        // Adding 0.1 ten times as plain doubles gives 0.9999999999999999; Sum must reach exactly
        // 1.0.
        for (int i = 0; i < 10; ++i)
            sum.add(0.1);
        QCOMPARE(sum.value(), 1.0);
        data::money::Sum half;
        half.add(1.0);
        half.add(0.005); // the total 1.005 is rounded up to the cent
        QCOMPARE(QString::number(half.rounded(2), 'f', 2), QStringLiteral("1.01"));
        // 1.005 − 2.01 = −1.005, which rounds away from zero to −1.01.
        half.add(-2.01);
        QCOMPARE(QString::number(half.rounded(2), 'f', 2), QStringLiteral("-1.01"));
        sum.add(1e15); // beyond money: added as it is
        QCOMPARE(sum.value(), 1e15 + 1.0);
    }
};

// QTEST_MAIN supplies main and runs each private slot with its data rows; the moc include is
// needed because TestStore is a Q_OBJECT declared in this .cpp file.
QTEST_MAIN(TestStore)
#include "test_store.moc"
