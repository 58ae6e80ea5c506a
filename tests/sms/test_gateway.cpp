// The gateway request as the gateway receives it, the reading of the balance
// from its answers, the stored balance after each, and the sends refused
// before anything goes out.
#include "app/inifile.h"
#include "fakegateway.h"
#include "fixture.h"
#include "sms/gateway.h"
#include "sms/sending.h"
#include "util/pub.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTest>

using namespace hb;

namespace {

// Uses the same scrambling the program applies to stored settings, so values written here read
// back as the program expects.
QString scrambled(const QString& plain)
{
    return pub::ScrambleText(plain, QLatin1String(pub::CipherKey));
}

} // namespace

// Each test gets a fresh program directory and a FakeGateway listening locally. init points the
// url setting at the gateway and stores a balance of 9.9, so any change to the stored balance
// shows against 9.9.
class TestGateway : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;
    std::unique_ptr<FakeGateway> gw;

    IniFile& ini() { return fx->dm().settings(); }
    // The balance is kept scrambled under ShortMsg/IfMsgbal; these helpers unscramble and scramble
    // it so that tests compare plain text.
    QString stored() { return pub::UnscrambleText(ini().read("ShortMsg", "IfMsgbal"), pub::CipherKey); }
    void store(const QString& plain) { ini().write("ShortMsg", "IfMsgbal", scrambled(plain)); }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        gw = std::make_unique<FakeGateway>();
        QVERIFY(gw->listen());
        ini().write("ShortMsg", "url", gw->url());
        store("9.9");
    }
    void cleanup()
    {
        gw.reset();
        fx.reset();
    }

    void sentUrl_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QString>("recipients");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("content");
        // Each case runs twice, once with an empty charset, tagged gbk, and once with utf-8; only
        // the expected bytes of non-ASCII text differ between the two.
        for (const char* cs : {"", "utf-8"}) {
            const bool u = QByteArray(cs) == "utf-8";
            const QByteArray tag = u ? " utf-8" : " gbk";
            // Each line break becomes a comma, so a final break leaves a trailing comma, a lone
            // break gives just a comma and an empty middle line an empty entry. The blanks around
            // a single number are dropped.
            QTest::newRow("two lines, final line break" + tag)
                << cs << "13800000001\n13800000002\n" << "hi" << QByteArray("13800000001,13800000002,")
                << QByteArray("hi");
            QTest::newRow("one line, no line break" + tag)
                << cs << "  13800000001 " << "hi" << QByteArray("13800000001") << QByteArray("hi");
            QTest::newRow("only a line break" + tag) << cs << "\n" << "hi" << QByteArray(",") << QByteArray("hi");
            QTest::newRow("empty line in the middle" + tag)
                << cs << "13800000001\n\n13800000002" << "hi" << QByteArray("13800000001,,13800000002")
                << QByteArray("hi");
            // In content, & = # % and the blank are percent-encoded, and Chinese is encoded in the
            // chosen charset. The next row shows that + is encoded while the other punctuation
            // goes as it stands; tab, DEL and line breaks become %09, %7F and %0A.
            QTest::newRow("&=#% and Chinese" + tag)
                << cs << "13800000001" << QString::fromUtf8("a&b=c#d%e 你好") << QByteArray("13800000001")
                << QByteArray(u ? "a%26b%3Dc%23d%25e%20%E4%BD%A0%E5%A5%BD" : "a%26b%3Dc%23d%25e%20%C4%E3%BA%C3");
            QTest::newRow("+ and the characters that may stand" + tag)
                << cs << "13800000001" << QString("1+1, a:b/c?d;e(f)!*'~_.-@$") << QByteArray("13800000001")
                << QByteArray("1%2B1,%20a:b/c?d;e(f)!*'~_.-@$");
            QTest::newRow("tab and DEL" + tag)
                << cs << "13800000001" << QString("a\tb\x7F") << QByteArray("13800000001") << QByteArray("a%09b%7F");
            QTest::newRow("several lines" + tag)
                << cs << "13800000001" << QString::fromUtf8("第一行\n第二行\n") << QByteArray("13800000001")
                << QByteArray(u ? "%E7%AC%AC%E4%B8%80%E8%A1%8C%0A%E7%AC%AC%E4%BA%8C%E8%A1%8C%0A"
                                : "%B5%DA%D2%BB%D0%D0%0A%B5%DA%B6%FE%D0%D0%0A");
        }
    }
    void sentUrl()
    {
        QFETCH(QString, charset);
        QFETCH(QString, recipients);
        QFETCH(QString, message);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, content);
        ini().write("ShortMsg", "charset", charset);
        // The password p&w shows that pwd is encoded the same way. The URL always ends with an
        // empty time parameter.
        sms::Gateway(ini()).SendSmsRequest("acc", "p&w", recipients, message);
        QCOMPARE(gw->requests.size(), 1);
        QCOMPARE(gw->requests.front(),
                 "/sys_port/gateway/?id=acc&pwd=p%26w&to=" + to + "&content=" + content + "&time=");
        // What the gateway reads back is the text as typed.
        QCOMPARE(FakeGateway::query(gw->requests.front()).value("content"), message);
    }

    // The account appears in id and twice in content around a fixed text, sent to 13800138000. The
    // charset is matched without regard to case: UTF-8 here and utf-8 in sentUrl both select
    // UTF-8, and an empty one gives GBK.
    void balanceQueryUrl_data()
    {
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QByteArray>("target");
        const QByteArray gbkAcc = "%CE%D2%B5%C4%20%D5%CB%BA%C5";
        const QByteArray utfAcc = "%E6%88%91%E7%9A%84%20%E8%B4%A6%E5%8F%B7";
        QTest::newRow("gbk") << "" << "/sys_port/gateway/?id=" + gbkAcc + "&pwd=pw&to=13800138000&content=" + gbkAcc
                + "%A3%BA%B2%E9%D3%E0%B6%EE" + gbkAcc + "&time=";
        QTest::newRow("utf-8") << "UTF-8" << "/sys_port/gateway/?id=" + utfAcc
                + "&pwd=pw&to=13800138000&content=" + utfAcc + "%EF%BC%9A%E6%9F%A5%E4%BD%99%E9%A2%9D" + utfAcc
                + "&time=";
    }
    void balanceQueryUrl()
    {
        QFETCH(QString, charset);
        QFETCH(QByteArray, target);
        ini().write("ShortMsg", "charset", charset);
        // An account with a blank stands twice in content and once in id.
        QCOMPARE(sms::Gateway(ini()).QueryGatewayBalance(QString::fromUtf8("我的 账号"), "pw"), QString("10.00"));
        // Exactly one request went out, and the 10.00 answered by the fake gateway is returned and
        // also stored.
        QCOMPARE(gw->requests, QList<QByteArray>{target});
        QCOMPARE(stored(), QString("10.00"));
    }

    // The balanceto setting replaces the default recipient of the balance query.
    void balanceRecipientFromSettings()
    {
        ini().write("ShortMsg", "balanceto", "10690000");
        sms::Gateway(ini()).QueryGatewayBalance("a", "b");
        QCOMPARE(FakeGateway::query(gw->requests.value(0)).value("to"), QString("10690000"));
    }

    // What a send and a balance query make of each answer. A send counts as
    // submitted whenever the answer has a balance item; it stores that item
    // only when it is a plain number. A gateway that had the whole request
    // and did not answer in time may have sent it. A query stores a number
    // or fails.
    void answers_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("outcome"); // of a send: submitted, unanswered or failed
        QTest::addColumn<QString>("balance"); // stored afterwards; empty: the old one kept
        // An answer is split into items at slashes and at blanks; blanks next to a slash add no
        // items, and double quotes hold one item together. The fourth item must contain a colon,
        // and the balance is the text after it. For example, "0/sent ok/x:7.5/balance:3.2" gives
        // 0, sent, ok, x:7.5, so the balance is 7.5.
        const int answer = int(FakeGateway::Mode::Answer);
        QTest::newRow("well formed") << answer << "0/ok/1/balance:3.2" << "submitted" << "3.2";
        QTest::newRow("Chinese words") << answer << QString::fromUtf8("0/提交成功/1/余额:3.20") << "submitted" << "3.20";
        QTest::newRow("refusal in the first items") << answer << QString::fromUtf8("-1/密码错误/0/余额:5") << "submitted"
                                                    << "5";
        QTest::newRow("fourth item without colon") << answer << "0/ok/1/3.2" << "failed" << "";
        QTest::newRow("blank in the second item") << answer << "0/sent ok/x:7.5/balance:3.2" << "submitted" << "7.5";
        QTest::newRow("blank makes the fourth item wordless") << answer << "0/sent ok/1/balance:3.2" << "failed" << "";
        QTest::newRow("quoted item keeps its slash") << answer << "0/\"a b/c\"/1/balance:4" << "submitted" << "4";
        QTest::newRow("blanks around the delimiters") << answer << " 0 / ok / 1 / balance:6 " << "submitted" << "6";
        QTest::newRow("blank before the colon splits the fourth item") << answer << "0/ok/1/balance : 6" << "failed"
                                                                       << "";
        QTest::newRow("fewer than four items") << answer << "0/ok/balance:3.2" << "failed" << "";
        // A balance that is no plain number still counts the send as submitted but leaves the
        // stored value, and it makes the query fail.
        QTest::newRow("balance is a word") << answer << "0/ok/1/balance:abc" << "submitted" << "";
        QTest::newRow("balance with its unit") << answer << QString::fromUtf8("0/ok/1/balance:3.2元") << "submitted"
                                               << "";
        // A 404 and garbage fail both calls; silence or an answer after the time-out leaves a send
        // unanswered.
        QTest::newRow("404") << int(FakeGateway::Mode::NotFound) << "" << "failed" << "";
        QTest::newRow("garbage") << int(FakeGateway::Mode::Garbage) << "" << "failed" << "";
        QTest::newRow("never answers") << int(FakeGateway::Mode::Silent) << "" << "unanswered" << "";
        QTest::newRow("answers after the time-out") << int(FakeGateway::Mode::Slow) << "0/ok/1/balance:2"
                                                    << "unanswered" << "";
        QTest::newRow("answers late but in time") << int(FakeGateway::Mode::Slow) << "0/ok/1/balance:2"
                                                  << "submitted" << "2";
    }
    void answers()
    {
        QFETCH(int, mode);
        QFETCH(QString, body);
        QFETCH(QString, outcome);
        QFETCH(QString, balance);
        gw->setMode(FakeGateway::Mode(mode));
        gw->setBody(body.toUtf8());
        // Only the row tagged answers late but in time gets a 200 ms delay against a 30 s
        // time-out. Every other row has a 500 ms time-out, which both the silent gateway and a 60
        // s delay exceed.
        const bool inTime = QString(QTest::currentDataTag()) == "answers late but in time";
        gw->setSlowMs(inTime ? 200 : 60000);
        sms::Gateway gateway(ini());
        gateway.setTimeout(inTime ? 30000 : 500);

        // The balance query.
        QString error;
        try {
            QCOMPARE(gateway.QueryGatewayBalance("a", "b"), balance);
        } catch (const sms::Refused& e) {
            QFAIL(qPrintable(e.text()));
        } catch (const Error& e) {
            error = e.text();
        }
        // The query either returns the row's balance or throws Error, never Refused, because
        // address and stored balance are valid here. Its error must not mention 发送.
        QCOMPARE(error.isEmpty(), !balance.isEmpty());
        QVERIFY2(!error.contains(QString::fromUtf8("发送")), qPrintable(error)); // nothing was sent
        QCOMPARE(stored(), balance.isEmpty() ? QString("9.9") : balance);

        // The send.
        store("9.9");
        QString got = "failed";
        sms::SendReport report;
        try {
            // A send that returns is submitted or unanswered according to report.unanswered; one
            // that fails throws Error, and its text must contain 没有记录发送.
            report = sms::sendAndRecord(gateway, nullptr, "a", "b", "13800000001", "hi");
            got = report.unanswered ? "unanswered" : "submitted";
        } catch (const sms::Refused& e) {
            QFAIL(qPrintable(e.text()));
        } catch (const Error& e) {
            QVERIFY2(e.text().contains(QString::fromUtf8("没有记录发送")), qPrintable(e.text()));
        }
        QCOMPARE(got, outcome);
        QCOMPARE(stored(), balance.isEmpty() ? QString("9.9") : balance);
        // A send that went out, or may have, is explained unless all is well.
        QCOMPARE(report.warnings.isEmpty(), outcome == "failed" || (outcome == "submitted" && !balance.isEmpty()));
        if (outcome == "submitted" && balance.isEmpty())
            QVERIFY2(report.warnings.join("").contains(QString::fromUtf8("余额“")), qPrintable(report.warnings.join("")));
        if (outcome == "unanswered")
            QVERIFY2(report.warnings.join("").contains(QString::fromUtf8("可能已经发出")), qPrintable(report.warnings.join("")));
        // In every mode both the query and the send reached the fake gateway, the failing ones
        // included.
        QCOMPARE(gw->requests.size(), 2);
    }

    // No gateway at the address: the request reached nobody, so nothing
    // went out and the send fails.
    void unreachable()
    {
        // The port comes from a server that is closed again at the end of the block, so no server
        // of this test listens there when the send tries it.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        ini().write("ShortMsg", "url", QStringLiteral("http://127.0.0.1:%1").arg(port));
        sms::Gateway gateway(ini());
        try {
            sms::sendAndRecord(gateway, nullptr, "a", "b", "13800000001", "hi");
            QFAIL("counted as sent");
        } catch (const sms::Refused&) {
            QFAIL("refused");
        } catch (const Error& e) {
            // The error must begin with 无法连接短信网关, and the stored balance must stay 9.9.
            QVERIFY2(e.text().startsWith(QString::fromUtf8("无法连接短信网关")), qPrintable(e.text()));
        }
        QCOMPARE(stored(), QString("9.9"));
    }

    void refused_data()
    {
        // A row stores a scrambled balance, an empty value for "-", or a raw value that cannot be
        // unscrambled.
        QTest::addColumn<QString>("storedText"); // "-": nothing stored
        QTest::addColumn<QString>("rawValue");   // written as it stands when not empty
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << "0" << "" << QString::fromUtf8("余额不足，请充值后再发送！");
        QTest::newRow("negative") << "-0.5" << "" << QString::fromUtf8("余额不足，请充值后再发送！");
        QTest::newRow("none stored") << "-" << "" << QString::fromUtf8("参数设定");
        QTest::newRow("not a number") << "abc" << "" << QString::fromUtf8("不是数字");
        QTest::newRow("damaged") << "" << "ABC" << QString::fromUtf8("已损坏");
    }
    // Zero, negative, missing, non-numeric and damaged balances must each throw Refused before any
    // request reaches the gateway, and must leave the IfMsgbal text exactly as it was.
    void refused()
    {
        QFETCH(QString, storedText);
        QFETCH(QString, rawValue);
        QFETCH(QString, message);
        if (!rawValue.isEmpty())
            ini().write("ShortMsg", "IfMsgbal", rawValue);
        else
            ini().write("ShortMsg", "IfMsgbal", storedText == "-" ? QString() : scrambled(storedText));
        const QString before = ini().read("ShortMsg", "IfMsgbal");
        try {
            sms::Gateway(ini()).SendSmsRequest("a", "b", "13800000001", "hi");
            QFAIL("sent");
        } catch (const sms::Refused& e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
        QVERIFY(gw->requests.isEmpty());
        QCOMPARE(ini().read("ShortMsg", "IfMsgbal"), before);
    }

    // With an empty url, both the send and the balance query throw Refused, nothing reaches the
    // gateway, and the stored balance stays 9.9.
    void noAddress()
    {
        ini().write("ShortMsg", "url", "");
        sms::Gateway gateway(ini());
        QVERIFY_THROWS_EXCEPTION(sms::Refused, gateway.SendSmsRequest("a", "b", "13800000001", "hi"));
        QVERIFY_THROWS_EXCEPTION(sms::Refused, gateway.QueryGatewayBalance("a", "b"));
        QVERIFY(gw->requests.isEmpty());
        QCOMPARE(stored(), QString("9.9"));
    }

    // The fake gateway's balance goes down by 0.1 per recipient, and the
    // stored balance follows what it reports.
    void balanceFollowsTheGateway()
    {
        // Starting at 5, three recipients at 0.1 each leave 4.7, which is stored as 4.70.
        gw->setBalance(5);
        sms::Gateway gateway(ini());
        const sms::SendReport report
            = sms::sendAndRecord(gateway, nullptr, "a", "b", "13800000001\n13800000002\n13800000003", "hi");
        QVERIFY(report.warnings.isEmpty());
        QCOMPARE(stored(), QString("4.70"));
    }
};

QTEST_GUILESS_MAIN(TestGateway)
#include "test_gateway.moc"
