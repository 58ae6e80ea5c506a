// The number rule of every number box: plain decimals with ".", finite and
// within range; money kept to 1/10000. Also applied by the data-bound boxes.
#include "data/query.h"
#include "fixture.h"
#include "util/error.h"
#include "widgets/binder.h"
#include "data/numbers.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace hb;

using numbers::Kind;

// Qt Test runs each private slot as a test; a slot named X_data fills a table of rows for slot X,
// and QFETCH in X reads the current row by the column names declared there.
class TestNumbers : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the text, the kind it is read as, whether it is accepted, and the value
    // expected when it is; refused rows carry 0.0, which parse() never compares.
    void parse_data()
    {
        // The columns must be declared in the same order as the values are streamed into each
        // newRow.
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");

        QTest::newRow("whole") << "30" << Kind::Number << true << 30.0;
        QTest::newRow("decimal") << "12.5" << Kind::Number << true << 12.5;
        QTest::newRow("blanks and sign") << "  -0.25 " << Kind::Number << true << -0.25;
        QTest::newRow("leading point") << ".5" << Kind::Number << true << 0.5;
        QTest::newRow("trailing point") << "7." << Kind::Number << true << 7.0;
        QTest::newRow("plus sign") << "+3" << Kind::Number << true << 3.0;
        // "-0" must come back as positive zero; parse() checks the sign bit as well as the value.
        QTest::newRow("negative zero") << "-0" << Kind::Number << true << 0.0;
        // 1e15 written out in digits is still accepted for a number; the "beyond the limit" row,
        // one more, is refused.
        QTest::newRow("at the limit") << "1000000000000000" << Kind::Number << true << 1e15;
        QTest::newRow("money to 1/10000") << "0.1234" << Kind::Money << true << 0.1234;
        QTest::newRow("money with a fifth decimal") << "0.12345" << Kind::Money << false << 0.0;
        QTest::newRow("money 0.00001") << "0.00001" << Kind::Money << false << 0.0;
        // The same text that money refuses is accepted as a number, so the four-decimal rule
        // belongs to money alone.
        QTest::newRow("a number takes more decimals") << "0.12345" << Kind::Number << true << 0.12345;
        // Money's limit is 1e11, and a minus sign is accepted at that limit.
        QTest::newRow("money at its limit") << "-100000000000" << Kind::Money << true << -1e11;

        // Refused rows: parse() must return false with a non-empty reason, and read() must throw.
        QTest::newRow("empty") << "" << Kind::Number << false << 0.0;
        QTest::newRow("blanks") << "   " << Kind::Number << false << 0.0;
        QTest::newRow("inf") << "inf" << Kind::Number << false << 0.0;
        QTest::newRow("-inf") << "-inf" << Kind::Number << false << 0.0;
        QTest::newRow("nan") << "nan" << Kind::Number << false << 0.0;
        // Both exponent rows are finite values written with an exponent, and both are refused.
        QTest::newRow("exponent") << "1e305" << Kind::Number << false << 0.0;
        QTest::newRow("large exponent") << "-1e308" << Kind::Number << false << 0.0;
        QTest::newRow("beyond the limit") << "1000000000000001" << Kind::Number << false << 0.0;
        // Four hundred nines exceed the largest double, so this text must be refused rather than
        // read as infinity.
        QTest::newRow("400 digits") << QString(400, QLatin1Char('9')) << Kind::Number << false << 0.0;
        QTest::newRow("money beyond its limit") << "100000000000.01" << Kind::Money << false << 0.0;
        // Only "." is a decimal point; a comma is refused.
        QTest::newRow("decimal comma") << "12,5" << Kind::Number << false << 0.0;
        QTest::newRow("hexadecimal") << "0x10" << Kind::Number << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << Kind::Number << false << 0.0;
        QTest::newRow("sign only") << "-" << Kind::Number << false << 0.0;
        QTest::newRow("point only") << "." << Kind::Number << false << 0.0;
        QTest::newRow("text") << "abc" << Kind::Number << false << 0.0;
    }

    // Money read into exact ten-thousandths from the text itself.
    void parseMoney_data()
    {
        // On refusal the exact reason text is compared, not just that some reason is given.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("why");
        // Units are the value times 10000: 100.10 becomes 1001000.
        QTest::newRow("cents") << "100.10" << true << qint64(1001000) << "";
        QTest::newRow("ten-thousandth") << "0.0001" << true << qint64(1) << "";
        // Surrounding blanks are dropped and the sign is kept: -33.3 becomes -333000.
        QTest::newRow("negative") << " -33.3 " << true << qint64(-333000) << "";
        QTest::newRow("leading zeros") << "000000000000012" << true << qint64(120000) << "";
        // The limit 1e11 is 1e15 units, which still fits in qint64.
        QTest::newRow("the limit") << "100000000000.0000" << true << qint64(1000000000000000) << "";
        QTest::newRow("just beyond the limit") << "100000000000.0001" << false << qint64(0)
                                               << "超出范围（绝对值不能大于 100000000000）";
        QTest::newRow("a fifth decimal") << "0.00001" << false << qint64(0) << "最多只能有四位小数（金额精确到 0.0001）";
        // A fifth decimal is refused even when it is zero, so the check counts the digits typed,
        // not the value.
        QTest::newRow("a fifth zero") << "1.00000" << false << qint64(0) << "最多只能有四位小数（金额精确到 0.0001）";
        // Twenty nines would overflow qint64 once scaled by 10000, yet the expected reason is the
        // range message.
        QTest::newRow("twenty digits") << "99999999999999999999" << false << qint64(0) << "超出范围（绝对值不能大于 100000000000）";
        QTest::newRow("exponent") << "1e3" << false << qint64(0) << "不是有效的数字";
        QTest::newRow("empty") << "" << false << qint64(0) << "不能为空";
    }
    void parseMoney()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, units);
        QFETCH(QString, why);
        // -7 is a marker: a result of true that leaves it unwritten fails the comparison against
        // units.
        qint64 got = -7;
        QString reason;
        QCOMPARE(numbers::parseMoney(text, &got, &reason), ok);
        if (ok)
            QCOMPARE(got, units);
        else
            QCOMPARE(reason, why);
    }

    // Each row is checked two ways: parse() reports ok, value and reason; read() returns the same
    // value or throws hb::Error with the field name in its text.
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(Kind, kind);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // -99 is a marker, as in parseMoney().
        double got = -99;
        QString why;
        QCOMPARE(numbers::parse(text, kind, &got, &why), ok);
        if (ok) {
            QCOMPARE(got, value);
            // Fails only for negative zero, since the sign bit is set only for negative values and
            // -0.0.
            QVERIFY(!std::signbit(got) || got != 0.0);
            QCOMPARE(numbers::read(text, QStringLiteral("吨位"), kind), value);
        } else {
            // A refusal must always explain itself.
            QVERIFY(!why.isEmpty());
            try {
                numbers::read(text, QStringLiteral("吨位"), kind);
                // Reached only if read() accepted text that parse() refused.
                QFAIL("no error");
            } catch (const hb::Error& e) {
                // For the text "abc" read as 吨位, the message is 吨位：“abc” followed by the reason
                // from parse().
                QCOMPARE(e.text(), QStringLiteral("吨位：“%1”%2").arg(text, why));
            }
        }
    }

    // A number box of a record: "inf", "1e305" and "nan" are refused with a
    // message naming the box and nothing is stored; an empty box stores no
    // number; money is kept to 1/10000.
    void boundNumberBoxes_data()
    {
        // stored tells whether the typed text should reach the database.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("stored");
        QTest::newRow("inf") << "inf" << false;
        QTest::newRow("1e305") << "1e305" << false;
        QTest::newRow("-1e308") << "-1e308" << false;
        QTest::newRow("nan") << "nan" << false;
        // Sixteen nines are about 1e16, above the 1e15 limit for numbers.
        QTest::newRow("beyond the range") << "9999999999999999" << false;
        QTest::newRow("a number") << "12.5" << true;
    }

    // The name box is edited too, so a refusal can be seen to block the whole post, not just the
    // number.
    void boundNumberBoxes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, stored);
        ProgramDirFixture fx;
        fx.exec(QStringLiteral("insert into carinfo (序列号,姓名,吨位) values ('A','张三',10)"));
        data::Query q(fx.dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo where 序列号='A'"));
        q.open();
        QWidget window;
        auto* label = new QLabel(QStringLiteral("吨位："), &window);
        auto* tons = new QLineEdit(&window);
        auto* name = new QLineEdit(&window);
        label->setBuddy(tons);
        Binder b(&q);
        b.bind(tons, QStringLiteral("吨位"));
        b.bind(name, QStringLiteral("姓名"));
        b.load();
        QTest::keyClicks(name, QStringLiteral("x"));
        // load() filled the box with 10, so it is cleared before typing.
        tons->clear();
        QTest::keyClicks(tons, typed);
        if (stored) {
            QVERIFY(b.isValid());
            QVERIFY(b.post());
            // For "12.5" the stored value must equal the typed text read as a double.
            QCOMPARE(fx.scalar(QStringLiteral("select 吨位 from carinfo")).toDouble(), typed.toDouble());
            return;
        }
        // The problem has the same prefix as read()'s error: field name, full-width colon, quoted
        // text.
        QVERIFY(b.problem().startsWith(QStringLiteral("吨位：“%1”").arg(typed)));
        ModalDriver driver;
        // check() returns false, and the message it shows, as recorded by driver, is the problem
        // text.
        QVERIFY(!b.check(&window));
        QCOMPARE(driver.lastText(), b.problem());
        // post() throws rather than returning false.
        QVERIFY_THROWS_EXCEPTION(hb::Error, b.post());
        QCOMPARE(fx.scalar(QStringLiteral("select 吨位 from carinfo")).toDouble(), 10.0);
        // The name typed earlier is not stored either.
        QCOMPARE(fx.scalar(QStringLiteral("select 姓名 from carinfo")).toString(), QStringLiteral("张三"));
        QCOMPARE(tons->text(), typed); // the input stays for the user to correct
    }

    void boundMoneyAndEmptyNumbers()
    {
        ProgramDirFixture fx;
        fx.exec(QStringLiteral("insert into carinfo (序列号,吨位,还款总金额) values ('A',10,1)"));
        data::Query q(fx.dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo where 序列号='A'"));
        q.open();
        QLineEdit tons, amount;
        Binder b(&q);
        b.bind(&tons, QStringLiteral("吨位"));
        b.bind(&amount, QStringLiteral("还款总金额"));
        b.load();
        tons.clear();
        // 2e11 is within the 1e15 limit for numbers but beyond money's 1e11, so only the money box
        // reports a problem.
        QTest::keyClicks(&tons, QStringLiteral("200000000000"));
        amount.clear();
        QTest::keyClicks(&amount, QStringLiteral("200000000000"));
        QVERIFY(b.problem().startsWith(QStringLiteral("还款总金额：“200000000000”"))); // money only
        // Ctrl+A and then Backspace empty the box by keyboard; an empty number box must store
        // NULL, not 0.
        QTest::keyClick(&tons, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&tons, Qt::Key_Backspace);
        amount.clear();
        // Five decimals, one more than money allows.
        QTest::keyClicks(&amount, QStringLiteral("0.30004"));
        QCOMPARE(b.problem(), QStringLiteral("还款总金额：“0.30004”最多只能有四位小数（金额精确到 0.0001）"));
        // Two Backspaces leave "0.300", which has three decimals and is stored as 0.3.
        QTest::keyClick(&amount, Qt::Key_Backspace);
        QTest::keyClick(&amount, Qt::Key_Backspace);
        QVERIFY(b.isValid());
        QVERIFY(b.post());
        QVERIFY(fx.scalar(QStringLiteral("select 吨位 from carinfo")).isNull());
        QCOMPARE(fx.scalar(QStringLiteral("select 还款总金额 from carinfo")).toDouble(), 0.3);
    }
};

// QTEST_MAIN supplies main(), which runs every test slot.
QTEST_MAIN(TestNumbers)
#include "test_numbers.moc"
