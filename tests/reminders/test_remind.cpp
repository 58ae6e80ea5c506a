// The scheduled reminder command: which due dates it texts (the lead window
// at its edges, overdue by a year and by a year and a day, a renewed date),
// that each due date is texted once through time-outs, kills and a second
// run at the same time, the balance rule, the dry run, kinds switched off,
// and settings it cannot use.
#include "data/query.h"
#include "fakegateway.h"
#include "fixture.h"
#include "testserver.h"
#include "reminders/noticestore.h"
#include "reminders/reminderkinds.h"
#include "reminders/remindrun.h"
#include "reminders/remindsettings.h"
#include "util/pub.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace hb;

namespace {

const QDate Today(2024, 3, 1); // a leap year: today − 365 days is 2023-03-02
// 10:00 is after the hour 8 set in init, so runs at Now are not held back by the hour.
const QDateTime Now(Today, QTime(10, 0));

// Writes a value in scrambled form, the way it is stored in config.ini, using pub::ScrambleText
// with pub::CipherKey.
QString scrambled(const QString& plain)
{
    return pub::ScrambleText(plain, QLatin1String(pub::CipherKey));
}

// SHA-256 of a file's bytes, so a test can prove the file did not change. A file that cannot be
// opened hashes as empty data.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Each test gets a fresh fixture and a FakeGateway listening locally. config.ini points ShortMsg's
// url at the gateway, stores a scrambled balance of 5.0 and the company name, and turns reminders
// on from hour 8.
class TestRemind : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;
    std::unique_ptr<FakeGateway> gw;

    // The fixture's settings file; values written here are read by the next run.
    IniFile& ini() { return fx->dm().settings(); }

    // Adds one carinfo row. 编号 is the row count plus 10000, so each row gets its own number. Owner
    // name and plate are 车主 and 冀A plus the serial, so AA1 gives plate 冀AAA1. The registration
    // date goes to 行车证年审日期 and the insurance date to 到期时间. The default 1900-01-01 is the empty
    // date, which is never texted.
    void addVehicle(const QString& serial, const QString& mobile, const QDate& registration,
                    const QDate& insurance = QDate(1900, 1, 1))
    {
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("insert into carinfo (序列号,编号,选择,姓名,车号,手机号,行车证年审日期,到期时间) "
                                "values (:s,:n,0,:name,:plate,:m,:d,:i)"));
        q.setParam("s", serial);
        q.setParam("n", fx->count("carinfo") + 10000);
        q.setParam("name", QStringLiteral("车主") + serial);
        q.setParam("plate", QStringLiteral("冀A") + serial);
        q.setParam("m", mobile);
        q.setParam("d", registration);
        q.setParam("i", insurance);
        q.execute();
    }

    // Fills in Now when the caller set no time. A timeout of exactly 30000 ms counts as not chosen
    // and is cut to 2000, so gateway failures do not stall the tests; other values such as 300 are
    // kept.
    remind::Outcome runOnce(remind::Options options = {})
    {
        if (!options.now.isValid())
            options.now = Now;
        options.timeoutMs = options.timeoutMs == 30000 ? 2000 : options.timeoutMs;
        return remind::run(fx->dm(), options);
    }

    // Counts YW_TX notice rows, either all of them or those whose 状态 equals state. The state is
    // pasted into the SQL.
    int notices(const QString& state = QString())
    {
        return fx->count("YW_TX", state.isEmpty() ? QString() : QStringLiteral("状态='%1'").arg(state));
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        gw = std::make_unique<FakeGateway>();
        QVERIFY(gw->listen());
        ini().write(QList<IniFile::Entry>{{"ShortMsg", "url", gw->url()},
                                          {"ShortMsg", "IfMsgbal", scrambled("5.0")},
                                          {"UserInfo", "gs", QStringLiteral("顺达物流")},
                                          {"Remind", "enabled", "1"},
                                          {"Remind", "hour", "8"}});
        fx->state.companyName = QStringLiteral("顺达物流");
    }
    void cleanup()
    {
        gw.reset();
        fx.reset();
    }

    // The lead window of the registration reminder: today − 365 days to
    // today + the lead days, both included.
    void dueWindow_data()
    {
        QTest::addColumn<int>("leadDays");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<bool>("texted");
        QTest::newRow("due today") << 7 << Today << true;
        QTest::newRow("last day of the lead window") << 7 << Today.addDays(7) << true;
        QTest::newRow("a day past the lead window") << 7 << Today.addDays(8) << false;
        QTest::newRow("lead of 30 days") << 30 << Today.addDays(30) << true;
        QTest::newRow("lead of 0 days, tomorrow") << 0 << Today.addDays(1) << false;
        QTest::newRow("overdue by 365 days") << 7 << QDate(2023, 3, 2) << true;
        QTest::newRow("overdue by a year and a day") << 7 << QDate(2023, 3, 1) << false;
        QTest::newRow("empty date") << 7 << QDate(1900, 1, 1) << false;
    }

    void dueWindow()
    {
        QFETCH(int, leadDays);
        QFETCH(QDate, due);
        QFETCH(bool, texted);
        // cx1_days sets the lead of the kind whose message names the 行车证 date.
        ini().write("Remind", "cx1_days", QString::number(leadDays));
        addVehicle("AA1", "13900000001", due);
        const remind::Outcome out = runOnce();
        QCOMPARE(out.exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), texted ? 1 : 0);
        if (texted) {
            const auto q = FakeGateway::query(gw->requests.front());
            QCOMPARE(q.value("to"), QStringLiteral("13900000001"));
            // The default text fills in owner name, plate, due date as yyyy-MM-dd, and the company
            // name from the settings.
            QCOMPARE(q.value("content"), QStringLiteral("车主AA1您好：冀AAA1的行车证到期日期为%1，请及时办理。顺达物流")
                                             .arg(due.toString("yyyy-MM-dd")));
            // Each texted due date leaves exactly one notice in the sent state.
            QCOMPARE(notices(NoticeStore::sentState()), 1);
        }
    }

    // Each due date is texted once; a renewed date that falls due again is
    // texted again. Owners with two due vehicles get one message each.
    void textsOncePerDueDate()
    {
        addVehicle("AA1", "13900000001", Today.addDays(3));
        // Both vehicles share one mobile, yet each gets its own message: two requests.
        addVehicle("AA2", "13900000001", Today.addDays(5));
        QCOMPARE(runOnce().exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), 2);
        // The second run finds only due dates already texted and sends nothing.
        QCOMPARE(runOnce().exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), 2);

        // Moving AA1's date to Today+6 makes it a new due date, so the third run texts AA1 again
        // with the new date.
        fx->exec(QStringLiteral("update carinfo set 行车证年审日期='%1' where 序列号='AA1'").arg(Today.addDays(6).toString("yyyy-MM-dd")));
        QCOMPARE(runOnce().exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), 3);
        QVERIFY(FakeGateway::query(gw->requests.last()).value("content").contains(Today.addDays(6).toString("yyyy-MM-dd")));
        // One history row per run and kind.
        QCOMPARE(fx->count("YW_SMS"), 2);
        // A run that is not a dry run writes to remind.log.
        QVERIFY(QFile(fx->file("remind.log")).size() > 0);
    }

    // A scheduler starting the command twice a day on three days in a row:
    // every due date is texted once, on the first day it comes within the
    // lead window, naming its vehicle and date; one owner with several
    // vehicles gets one message per vehicle.
    void threeDaysInARow()
    {
        QMap<QString, QDate> dueOf; // plate -> registration due date
        // Fifteen vehicles, D8 to D22, fall due from Today−2 to Today+12. Offsets 0, 3, 6, 9 and
        // 12 share 13900000003 (for −2 and −1, C++ % gives −2 and −1). Every other offset gets
        // 139000001 plus its two-digit serial number, so each number has eleven digits.
        for (int d = -2; d <= 12; ++d) {
            const QString serial = QStringLiteral("D%1").arg(d + 10);
            addVehicle(serial, d % 3 == 0 ? "13900000003" : QStringLiteral("139000001%1").arg(d + 10, 2, 10, QChar(u'0')), Today.addDays(d));
            dueOf.insert(QStringLiteral("冀A") + serial, Today.addDays(d));
        }
        QMap<QString, QList<int>> textedOn; // plate -> the days it was texted
        for (int day = 0; day < 3; ++day) {
            // Two runs a day, at 9:00 and 15:30, on Today, Today+1 and Today+2.
            for (const QTime& at : {QTime(9, 0), QTime(15, 30)}) {
                const qsizetype before = gw->requests.size();
                remind::Options options;
                options.now = QDateTime(Today.addDays(day), at);
                const remind::Outcome out = runOnce(options);
                QCOMPARE(out.exit, int(remind::Done));
                for (qsizetype i = before; i < gw->requests.size(); ++i) {
                    const QString content = FakeGateway::query(gw->requests[i]).value("content");
                    // Takes the plate from between 您好： and the first 的 of the default text, e.g.
                    // 冀AD10 for offset 0.
                    const QString plate = content.section(QStringLiteral("的"), 0, 0).section(QStringLiteral("您好："), 1);
                    QVERIFY2(dueOf.contains(plate), qPrintable(content));
                    QVERIFY2(content.contains(dueOf[plate].toString("yyyy-MM-dd")), qPrintable(content));
                    textedOn[plate] << day;
                }
            }
        }
        for (auto it = dueOf.cbegin(); it != dueOf.cend(); ++it) {
            const int daysAhead = int(Today.daysTo(it.value()));
            // Due within 7 days of the first day, or come within them by the third.
            const QList<int> expected = daysAhead <= 7 ? QList<int>{0} : daysAhead <= 9 ? QList<int>{daysAhead - 7} : QList<int>{};
            QVERIFY2(textedOn.value(it.key()) == expected, qPrintable(it.key()));
        }
        // 12 = ten dates on day 0, plus one on day 1, plus one on day 2.
        QCOMPARE(notices(NoticeStore::sentState()), 12);
    }

    // Two insurance dates due at once go out in one message naming both.
    void severalDatesOfOneKindInOneMessage()
    {
        // The insurance date goes to 到期时间, and 货物险到期 gets a second date of the same kind. Both
        // must appear in one message, joined by 、 in date order.
        addVehicle("AA1", "13900000001", QDate(1900, 1, 1), Today.addDays(2));
        fx->exec(QStringLiteral("update carinfo set 货物险到期='%1'").arg(Today.addDays(4).toString("yyyy-MM-dd")));
        QCOMPARE(runOnce().exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), 1);
        QVERIFY(FakeGateway::query(gw->requests.front()).value("content").contains(
            Today.addDays(2).toString("yyyy-MM-dd") + QStringLiteral("、") + Today.addDays(4).toString("yyyy-MM-dd")));
        // One message but two notices: notices are kept per due date, not per message.
        QCOMPARE(notices(), 2);
    }

    // A second date of a kind that falls due after the first was texted goes
    // out alone: the message names only the new date, and a run after it
    // finds nothing new.
    void laterDateOfOneKindTextedAlone()
    {
        addVehicle("AA1", "13900000001", QDate(1900, 1, 1), Today.addDays(2));
        QCOMPARE(runOnce().exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), 1);
        // 货物险到期 falls due only after the first run has already texted 到期时间.
        fx->exec(QStringLiteral("update carinfo set 货物险到期='%1'").arg(Today.addDays(4).toString("yyyy-MM-dd")));
        QCOMPARE(runOnce().exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), 2);
        const QString content = FakeGateway::query(gw->requests.last()).value("content");
        QVERIFY2(content.contains(Today.addDays(4).toString("yyyy-MM-dd")), qPrintable(content));
        QVERIFY2(!content.contains(Today.addDays(2).toString("yyyy-MM-dd")), qPrintable(content));
        QCOMPARE(notices(NoticeStore::sentState()), 2);
        const remind::Outcome again = runOnce();
        QCOMPARE(gw->requests.size(), 2);
        // The last output line of a run with nothing new starts with 没有需要发送.
        QVERIFY(again.lines.last().startsWith(QStringLiteral("没有需要发送")));
    }

    // Only exactly eleven digits are texted. Each of these is reported as skipped, sent nowhere
    // and leaves no notice.
    void numbersThatAreNotElevenDigitsAreSkipped_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::newRow("empty") << "";
        QTest::newRow("ten digits") << "1390000000";
        QTest::newRow("letters") << "1390000000x";
        QTest::newRow("twelve digits") << "139000000001";
    }

    void numbersThatAreNotElevenDigitsAreSkipped()
    {
        QFETCH(QString, mobile);
        addVehicle("AA1", mobile, Today);
        const remind::Outcome out = runOnce();
        QCOMPARE(out.exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), 0);
        QVERIFY(out.lines.join("\n").contains(QStringLiteral("跳过（手机号不是 11 位数字）")));
        QCOMPARE(notices(), 0);
    }

    void noBalanceSendsNothing_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::newRow("none stored") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-1.5";
    }

    void noBalanceSendsNothing()
    {
        QFETCH(QString, balance);
        // A missing balance is written as an empty value, not scrambled. Zero and negative
        // balances are stored scrambled, as a real balance would be.
        ini().write("ShortMsg", "IfMsgbal", balance.isEmpty() ? QString() : scrambled(balance));
        addVehicle("AA1", "13900000001", Today);
        const remind::Outcome out = runOnce();
        QCOMPARE(out.exit, int(remind::NoBalance));
        QCOMPARE(gw->requests.size(), 0);
        QCOMPARE(notices(), 0);
    }

    // A request without an answer in time may have reached the gateway: it
    // is recorded as unknown and never repeated by itself.
    void silentGatewayIsNotAskedAgain()
    {
        addVehicle("AA1", "13900000001", Today);
        addVehicle("AA2", "13900000002", Today);
        gw->setMode(FakeGateway::Mode::Silent);
        remind::Options options;
        // A 300 ms timeout keeps the silent gateway from holding up the test.
        options.timeoutMs = 300;
        const remind::Outcome out = runOnce(options);
        QCOMPARE(out.exit, int(remind::GatewayFailed));
        QCOMPARE(gw->requests.size(), 1); // stops at the first failure
        QCOMPARE(notices(NoticeStore::unknownState()), 1);

        // With the gateway answering again, AA1's unknown notice keeps it from being texted; only
        // AA2 goes out.
        gw->setMode(FakeGateway::Mode::Answer);
        QCOMPARE(runOnce().exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), 2); // only the other vehicle
        QCOMPARE(FakeGateway::query(gw->requests.last()).value("to"), QStringLiteral("13900000002"));
    }

    // A gateway that refused the request (or could not be reached) sent
    // nothing: the notice is not recorded and goes out with the next run.
    void refusingGatewayIsAskedAgainNextRun_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("404") << int(FakeGateway::Mode::NotFound);
        QTest::newRow("not the gateway's answer") << int(FakeGateway::Mode::Garbage);
    }

    void refusingGatewayIsAskedAgainNextRun()
    {
        QFETCH(int, mode);
        addVehicle("AA1", "13900000001", Today);
        gw->setMode(FakeGateway::Mode(mode));
        // A 404 or an unreadable answer counts as not sent. No notice is kept, so the next run
        // texts AA1 again and records it as sent.
        QCOMPARE(runOnce().exit, int(remind::GatewayFailed));
        QCOMPARE(notices(), 0);
        gw->setMode(FakeGateway::Mode::Answer);
        QCOMPARE(runOnce().exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), 2);
        QCOMPARE(notices(NoticeStore::sentState()), 1);
    }

    void gatewayDownSendsNothing()
    {
        addVehicle("AA1", "13900000001", Today);
        // Destroying the gateway closes its listener, so the request cannot connect. No notice and
        // no history row are left.
        gw.reset(); // nothing listens at the stored address any more
        QCOMPARE(runOnce().exit, int(remind::GatewayFailed));
        QCOMPARE(notices(), 0);
        QCOMPARE(fx->count("YW_SMS"), 0);
    }

    // A run killed between the gateway's answer and its record: the next run
    // finds the notice pending, marks it unknown and does not text it again.
    void killedRunNeverTextsTwice()
    {
        // The command runs on the system's clock.
        const QDate today = QDate::currentDate();
        addVehicle("AA1", "13900000001", today);
        addVehicle("AA2", "13900000002", today);
        // Hour 0 lets the child run at any time of day.
        ini().write("Remind", "hour", "0");
        QProcess child;
        auto env = QProcessEnvironment::systemEnvironment();
        // With this variable set, the command is expected to crash right after its first request,
        // as the checks below require.
        env.insert("HB_REMIND_KILL_AFTER_REQUEST", "1");
        child.setProcessEnvironment(env);
        QSignalSpy finished(&child, &QProcess::finished);
        // HB_REMIND_TOOL is the command's path; the fixture folder is its only argument.
        child.start(QStringLiteral(HB_REMIND_TOOL), {fx->dir()});
        QVERIFY(finished.wait(20000));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, (child.readAllStandardOutput() + child.readAllStandardError()).constData());
        QCOMPARE(gw->requests.size(), 1);
        QCOMPARE(notices(NoticeStore::pendingState()), 1);

        remind::Options options;
        options.now = QDateTime(today, QTime(12, 0));
        // The second run at noon finds AA1's pending notice, marks it interrupted without
        // resending, and texts only AA2 to its own number.
        const remind::Outcome out = runOnce(options);
        QCOMPARE(out.exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), 2);
        QVERIFY(FakeGateway::query(gw->requests[0]).value("to") != FakeGateway::query(gw->requests[1]).value("to"));
        QCOMPARE(notices(NoticeStore::interruptedState()), 1);
        QCOMPARE(notices(NoticeStore::sentState()), 1);
    }

    void secondRunAtOnceStops()
    {
        addVehicle("AA1", "13900000001", Today);
        QLockFile other(fx->file("remind.lock"));
        // tryLock(0) takes remind.lock at once or fails; while it is held, a run ends as Busy and
        // sends nothing.
        QVERIFY(other.tryLock(0));
        const remind::Outcome out = runOnce();
        QCOMPARE(out.exit, int(remind::Busy));
        QCOMPARE(gw->requests.size(), 0);
        other.unlock();
        if (test::onServer()) {
            // a scheduler on another PC, with a folder of its own, runs on
            // the same server
            data::Database otherPc;
            otherPc.openServer(fx->dm().DataBase.serverInfo());
            // On a server, a second database connection holds the Remind run lock. A run then ends
            // Busy and its output names 另一台电脑.
            QVERIFY(otherPc.tryRunLock(data::Database::RunLock::Remind));
            const remind::Outcome busy = runOnce();
            QCOMPARE(busy.exit, int(remind::Busy));
            QVERIFY2(busy.lines.join(u'\n').contains(QStringLiteral("另一台电脑")), qPrintable(busy.lines.join(u'\n')));
            QCOMPARE(gw->requests.size(), 0);
            otherPc.releaseRunLock(data::Database::RunLock::Remind);
            QCOMPARE(runOnce().exit, int(remind::Done));
            // Taking the lock again after a successful run shows that the run released it.
            QVERIFY(otherPc.tryRunLock(data::Database::RunLock::Remind)); // the run let go of it
        } else {
            QCOMPARE(runOnce().exit, int(remind::Done));
        }
        QCOMPARE(gw->requests.size(), 1);
    }

    void dryRunChangesNothing()
    {
        addVehicle("AA1", "13900000001", Today);
        // Hashes taken before the dry run show that it leaves DB.mdb and config.ini byte for byte
        // unchanged.
        const QByteArray db = fileHash(fx->file("DB.mdb"));
        const QByteArray config = fileHash(fx->file("config.ini"));
        remind::Options options;
        options.dryRun = true;
        const remind::Outcome out = runOnce(options);
        QCOMPARE(out.exit, int(remind::Done));
        // A dry run lists each message it would send, by kind and plate, but sends none and writes
        // no remind.log.
        QVERIFY(out.lines.join("\n").contains(QStringLiteral("将发送：行车证到期 冀AAA1")));
        QCOMPARE(gw->requests.size(), 0);
        QCOMPARE(fileHash(fx->file("DB.mdb")), db);
        QCOMPARE(fileHash(fx->file("config.ini")), config);
        QVERIFY(!QFile::exists(fx->file("remind.log")));
    }

    // cx1 turns the registration kind on or off. only fills options.kinds, which restricts the run
    // to the listed kinds; cx4 yields the 保险到期 message. Both of AA1's dates are Today.
    void kindsSwitchedOffOrLeftOut_data()
    {
        QTest::addColumn<QString>("cx1");
        QTest::addColumn<QStringList>("only");
        QTest::addColumn<QStringList>("texted"); // categories
        QTest::newRow("both on") << "1" << QStringList{} << QStringList{"行车证到期", "保险到期"};
        QTest::newRow("registration off") << "0" << QStringList{} << QStringList{"保险到期"};
        QTest::newRow("only insurance") << "1" << QStringList{"cx4"} << QStringList{"保险到期"};
    }

    void kindsSwitchedOffOrLeftOut()
    {
        QFETCH(QString, cx1);
        QFETCH(QStringList, only);
        QFETCH(QStringList, texted);
        ini().write("Remind", "cx1", cx1);
        addVehicle("AA1", "13900000001", Today, Today);
        remind::Options options;
        options.kinds = only;
        QCOMPARE(runOnce(options).exit, int(remind::Done));
        QStringList sent;
        for (const QByteArray& r : std::as_const(gw->requests))
            for (const QString& c : {QStringLiteral("行车证到期"), QStringLiteral("保险到期")})
                if (FakeGateway::query(r).value("content").contains(c))
                    sent << c;
        // sent follows request order, so registration is expected before insurance.
        QCOMPARE(sent, texted);
    }

    void beforeTheHourOrSwitchedOffSendsNothing()
    {
        addVehicle("AA1", "13900000001", Today);
        remind::Options early;
        // At 7:59 the hour 8 has not come: the run ends Done without texting. With enabled=0 the
        // same holds at 10:00.
        early.now = QDateTime(Today, QTime(7, 59));
        QCOMPARE(runOnce(early).exit, int(remind::Done));
        ini().write("Remind", "enabled", "0");
        QCOMPARE(runOnce().exit, int(remind::Done));
        QCOMPARE(gw->requests.size(), 0);
        QCOMPARE(notices(), 0);
    }

    // Each bad value makes the run end Failed before any request. Its output names the key and
    // value, or the unknown field in a text.
    void unusableSettingsAreNamed_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("named");
        QTest::newRow("negative lead days") << "cx1_days" << "-3" << "cx1_days=-3";
        QTest::newRow("lead days not a number") << "cx4_days" << "七" << "cx4_days=七";
        QTest::newRow("unknown field") << "cx1_text" << "{车牌}到期" << "{车牌}";
        QTest::newRow("flag neither 0 nor 1") << "enabled" << "yes" << "enabled=yes";
        QTest::newRow("hour past 23") << "hour" << "24" << "hour=24";
    }

    void unusableSettingsAreNamed()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, named);
        ini().write("Remind", key, value);
        addVehicle("AA1", "13900000001", Today);
        const remind::Outcome out = runOnce();
        QCOMPARE(out.exit, int(remind::Failed));
        QVERIFY2(out.lines.join("\n").contains(named), qPrintable(out.lines.join("\n")));
        QCOMPARE(gw->requests.size(), 0);
    }

    void fieldsAreFilledOnce()
    {
        // The values are plate, name, date, kind and company, as the output shows. Each field is
        // filled once in one pass: the name value {公司} is not filled again, and the unknown {其他}
        // stays as written.
        QCOMPARE(remind::fill("{姓名}:{车号}:{日期}:{种类}:{公司}:{其他}", {"冀A1", "{公司}", "2024-03-01", "保险到期", "顺达"}),
                 QStringLiteral("{公司}:冀A1:2024-03-01:保险到期:顺达:{其他}"));
        // unknownFields lists each unknown field once, though {车牌} appears twice; the known 姓名 and
        // 日期 are not listed.
        QCOMPARE(remind::unknownFields("{姓名}{车牌}{日期}{车牌}"), QStringList{"{车牌}"});
    }

    void settingsRoundTrip()
    {
        QStringList problems;
        // Reading fresh settings reports no problems and yields one entry per kind in
        // reminderKinds().
        RemindSettings s = remind::read(ini(), &problems);
        QVERIFY(problems.isEmpty());
        QCOMPARE(s.kinds.size(), reminderKinds().size());
        s.enabled = true;
        s.hour = 6;
        s.kind("cx5")->on = false;
        s.kind("cx5")->leadDays = 30;
        s.kind("cx7")->text = QStringLiteral("{姓名}的资格证{日期}到期");
        // An empty result from check means the changed settings are usable.
        QVERIFY(remind::check(s).isEmpty());
        remind::write(ini(), s);
        const RemindSettings back = remind::read(ini(), &problems);
        QVERIFY(problems.isEmpty());
        QCOMPARE(back.hour, 6);
        QCOMPARE(back.kind("cx5")->on, false);
        QCOMPARE(back.kind("cx5")->leadDays, 30);
        QCOMPARE(back.kind("cx7")->text, QStringLiteral("{姓名}的资格证{日期}到期"));
        // Writing the reminder settings leaves other sections of the file, such as UserInfo, in
        // place.
        QCOMPARE(ini().read("UserInfo", "gs"), QStringLiteral("顺达物流")); // other sections kept
    }

    // A command line needs exactly one folder. --kinds accepts only known kinds, cx3 is not one,
    // and any unknown option fails. The error text is empty exactly when parsing succeeds.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("ok");
        QTest::newRow("folder") << QStringList{"/x"} << true;
        QTest::newRow("all options") << QStringList{"--dry-run", "--kinds=cx1,cx12", "--query-balance", "/x"} << true;
        QTest::newRow("no folder") << QStringList{"--dry-run"} << false;
        QTest::newRow("unknown kind") << QStringList{"--kinds=cx3", "/x"} << false;
        QTest::newRow("unknown option") << QStringList{"--now", "/x"} << false;
        QTest::newRow("two folders") << QStringList{"/x", "/y"} << false;
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, ok);
        remind::Options options;
        QString folder;
        QString error;
        QCOMPARE(remind::parseArguments(args, &options, &folder, &error), ok);
        QCOMPARE(error.isEmpty(), ok);
    }
};

QTEST_MAIN(TestRemind)
#include "test_remind.moc"
