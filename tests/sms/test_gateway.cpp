// The gateway request as the gateway receives it, the reading of the balance
// from its answers, the stored balance after each, and the sends refused
// before anything goes out.
#include "app/inifile.h"
#include "fakegateway.h"
#include "fixture.h"
#include "sms/gateway.h"
#include "util/pub.h"

#include <QTest>

using namespace hb;

namespace {

QString scrambled(const QString& plain)
{
    return pub::ScrambleText(plain, QLatin1String(pub::CipherKey));
}

} // namespace

class TestGateway : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;
    std::unique_ptr<FakeGateway> gw;

    IniFile& ini() { return fx->dm().settings(); }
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
        for (const char* cs : {"", "utf-8"}) {
            const bool u = QByteArray(cs) == "utf-8";
            const QByteArray tag = u ? " utf-8" : " gbk";
            QTest::newRow("two lines, final line break" + tag)
                << cs << "13800000001\n13800000002\n" << "hi" << QByteArray("13800000001%2C13800000002%2C")
                << QByteArray("hi");
            QTest::newRow("one line, no line break" + tag)
                << cs << "  13800000001 " << "hi" << QByteArray("13800000001") << QByteArray("hi");
            QTest::newRow("only a line break" + tag) << cs << "\n" << "hi" << QByteArray("%2C") << QByteArray("hi");
            QTest::newRow("empty line in the middle" + tag)
                << cs << "13800000001\n\n13800000002" << "hi" << QByteArray("13800000001%2C%2C13800000002")
                << QByteArray("hi");
            QTest::newRow("&=#% and Chinese" + tag)
                << cs << "13800000001" << QString::fromUtf8("a&b=c#d%e 你好") << QByteArray("13800000001")
                << QByteArray(u ? "a%26b%3Dc%23d%25e%20%E4%BD%A0%E5%A5%BD" : "a%26b%3Dc%23d%25e%20%C4%E3%BA%C3");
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
        sms::Gateway(ini()).SendSmsRequest("acc", "p&w", recipients, message);
        QCOMPARE(gw->requests.size(), 1);
        QCOMPARE(gw->requests.front(),
                 "/sys_port/gateway/?id=acc&pwd=p%26w&to=" + to + "&content=" + content + "&time=");
        // What the gateway reads back is the text as typed.
        QCOMPARE(FakeGateway::query(gw->requests.front()).value("content"), message);
    }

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
        QCOMPARE(gw->requests, QList<QByteArray>{target});
        QCOMPARE(stored(), QString("10.00"));
    }

    void balanceRecipientFromSettings()
    {
        ini().write("ShortMsg", "balanceto", "10690000");
        sms::Gateway(ini()).QueryGatewayBalance("a", "b");
        QCOMPARE(FakeGateway::query(gw->requests.value(0)).value("to"), QString("10690000"));
    }

    void answers_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("balance"); // empty: a failure
        const int answer = int(FakeGateway::Mode::Answer);
        QTest::newRow("well formed") << answer << "0/ok/1/balance:3.2" << "3.2";
        QTest::newRow("Chinese words") << answer << QString::fromUtf8("0/提交成功/1/余额:3.20") << "3.20";
        QTest::newRow("fourth item without colon") << answer << "0/ok/1/3.2" << "";
        QTest::newRow("blank in the second item") << answer << "0/sent ok/x:7.5/balance:3.2" << "7.5";
        QTest::newRow("blank makes the fourth item wordless") << answer << "0/sent ok/1/balance:3.2" << "";
        QTest::newRow("quoted item keeps its slash") << answer << "0/\"a b/c\"/1/balance:4" << "4";
        QTest::newRow("blanks around the delimiters") << answer << " 0 / ok / 1 / balance:6 " << "6";
        QTest::newRow("blank before the colon splits the fourth item") << answer << "0/ok/1/balance : 6" << "";
        QTest::newRow("fewer than four items") << answer << "0/ok/balance:3.2" << "";
        QTest::newRow("balance is no number") << answer << "0/ok/1/balance:abc" << "";
        QTest::newRow("404") << int(FakeGateway::Mode::NotFound) << "" << "";
        QTest::newRow("garbage") << int(FakeGateway::Mode::Garbage) << "" << "";
        QTest::newRow("never answers") << int(FakeGateway::Mode::Silent) << "" << "";
        QTest::newRow("answers late but in time") << int(FakeGateway::Mode::Slow) << "0/ok/1/balance:2" << "2";
    }
    void answers()
    {
        QFETCH(int, mode);
        QFETCH(QString, body);
        QFETCH(QString, balance);
        gw->setMode(FakeGateway::Mode(mode));
        gw->setBody(body.toUtf8());
        gw->setSlowMs(200);
        sms::Gateway gateway(ini());
        gateway.setTimeout(mode == int(FakeGateway::Mode::Slow) ? 30000 : 1500);
        for (const bool send : {false, true}) {
            store("9.9");
            QString got;
            QString error;
            try {
                if (send) {
                    gateway.SendSmsRequest("a", "b", "13800000001", "hi");
                    got = stored();
                } else {
                    got = gateway.QueryGatewayBalance("a", "b");
                }
            } catch (const sms::Refused& e) {
                QFAIL(qPrintable(e.text()));
            } catch (const Error& e) {
                error = e.text();
            }
            QCOMPARE(got, balance);
            QCOMPARE(stored(), balance.isEmpty() ? QString("9.9") : balance);
            QCOMPARE(error.isEmpty(), !balance.isEmpty());
        }
        QCOMPARE(gw->requests.size(), 2);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("storedText"); // "-": nothing stored
        QTest::addColumn<QString>("rawValue");   // written as it stands when not empty
        QTest::addColumn<QString>("message");
        QTest::newRow("zero") << "0" << "" << QString::fromUtf8("余额不足，请充值后再发送！");
        QTest::newRow("negative") << "-0.5" << "" << QString::fromUtf8("余额不足，请充值后再发送！");
        QTest::newRow("none stored") << "-" << "" << QString::fromUtf8("参数设定");
        QTest::newRow("not a number") << "abc" << "" << QString::fromUtf8("不是数字");
        QTest::newRow("damaged") << "" << "ABC" << QString::fromUtf8("已损坏");
    }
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
        gw->setBalance(5);
        sms::Gateway(ini()).SendSmsRequest("a", "b", "13800000001\n13800000002\n13800000003", "hi");
        QCOMPARE(stored(), QString("4.70"));
    }
};

QTEST_GUILESS_MAIN(TestGateway)
#include "test_gateway.moc"
