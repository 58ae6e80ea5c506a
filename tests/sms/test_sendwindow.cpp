// The two send windows: the send list and the vehicle owners, their
// statements, the commands of their buttons, a send through the fake gateway
// with its history row, the refused and failed sends, and a window that
// cannot be closed while a send waits for the gateway.
#include "app/inifile.h"
#include "controls.h"
#include "fakegateway.h"
#include "fixture.h"
#include "sendhelpers.h"
#include "sms/sdsms2_fr.h"
#include "sms/sdsmsnet2_fr.h"
#include "sms/sendlist.h"
#include "util/pub.h"
#include "vehicles/pl_fr.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <QTimer>

using namespace hb;

// Each test slot gets a new program directory fixture and a new listening fake gateway from init,
// and both are dropped in cleanup, so no slot sees the rows, settings or requests of another.
class TestSendWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;
    // The fake gateway records every request it receives, and its mode decides how it answers;
    // init writes its URL into the settings, which is how the send windows reach it.
    std::unique_ptr<FakeGateway> gw;

    // Stores the balance scrambled with pub::CipherKey under ShortMsg/IfMsgbal, the same form the
    // tests later unscramble with pub::UnscrambleText to read it back.
    void storeBalance(const QString& plain)
    {
        fx->dm().settings().write("ShortMsg", "IfMsgbal", pub::ScrambleText(plain, pub::CipherKey));
    }
    // Lists each row as "phone=mark", ordered by phone as text, so the 10-character "1380000000"
    // sorts before "13800000001" and the 12-character number comes last.
    QStringList marks(const QString& table)
    {
        QStringList out;
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select 手机号, 选择 from %1 order by 手机号").arg(table));
        q.open();
        for (; !q.eof(); q.next())
            out << q.text("手机号") + "=" + q.text("选择");
        return out;
    }
    // Joins the texts of grid column 3 with commas; the comparisons below show that this column
    // holds the phone numbers.
    static QString grid2(QWidget& w) { return columnTexts(child<DataGrid>(w, "cxGrid1"), 3).join(","); }
    static QPlainTextEdit* recipients(QWidget& w) { return child<QPlainTextEdit>(w, "suiMemo1"); }
    static QPlainTextEdit* message(QWidget& w) { return child<QPlainTextEdit>(w, "suiMemo2"); }
    static QPushButton* sendButton(QWidget& w) { return child<QPushButton>(w, "suiButton5"); }
    static QString status(QWidget& w) { return child<QLabel>(w, "Label4")->text(); }

private slots:
    // Every slot starts with a stored balance of 5, gateway credentials, and five DM_DXB rows
    // whose marks and phone lengths differ.
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        gw = std::make_unique<FakeGateway>();
        // The gateway must listen before its URL is read on the next line; if it cannot, the
        // QVERIFY ends the slot.
        QVERIFY(gw->listen());
        fx->dm().settings().write("ShortMsg", "url", gw->url());
        storeBalance("5");
        fx->state.gatewayAccount = "acc";
        fx->state.gatewayPassword = "pw";
        // Two unmarked 11-character rows, a marked 11-character row with no car number, an
        // unmarked 10-character row and a marked 12-character row; only the three 11-character
        // ones ever appear in the grid.
        for (const char* v : {"0,'保险到期','冀A1','张三','13800000001'", "0,'保险到期','冀A2','李四','13800000002'",
                              "1,'从业人员','','王五','13800000003'", "0,'保险到期','冀A4','十位','1380000000'",
                              "1,'保险到期','冀A5','十二位','138000000055'"})
            fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (%1)").arg(v));
    }
    // Resets in the reverse order of creation.
    void cleanup()
    {
        gw.reset();
        fx.reset();
    }

    // The grid lists the three 11-character numbers whatever their marks, and the manual number
    // box is capped at 11 characters.
    void opening()
    {
        Tsdsms2_form w(fx->ctx());
        QCOMPARE(w.objectName(), QStringLiteral("Tsdsms2_form"));
        QCOMPARE(w.windowTitle(), QStringLiteral("发送短信"));
        QCOMPARE(w.size(), QSize(730, 583));
        QCOMPARE(child<QLabel>(w, "Label1")->text(), QStringLiteral("待发短信"));
        QCOMPARE(status(w), QStringLiteral("状态：待发送"));
        QVERIFY(!child<QCheckBox>(w, "suiCheckBox1")->isChecked());
        QVERIFY(sendButton(w)->isEnabled());
        QCOMPARE(child<QLineEdit>(w, "suiEdit1")->maxLength(), 11);
        auto* grid = child<DataGrid>(w, "cxGrid1");
        QCOMPARE(grid->view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("类别"));
        QCOMPARE(grid2(w), QStringLiteral("13800000001,13800000002,13800000003"));
    }

    // 全选 both ways marks every row, those of 10 and 12 characters too, and
    // then lists the 11-character rows that carry the mark.
    void selectAll()
    {
        Tsdsms2_form w(fx->ctx());
        w.show();
        auto* box = child<QCheckBox>(w, "suiCheckBox1");
        // The click lands 5 pixels in from the left at half height, which puts it on the check
        // box's indicator.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        // The mark is written to every row in DM_DXB, including the 10- and 12-character ones that
        // the grid never shows.
        QCOMPARE(marks("DM_DXB"), (QStringList{"1380000000=1", "13800000001=1", "13800000002=1", "13800000003=1",
                                               "138000000055=1"}));
        // The grid content is unchanged, so ticking alone does not filter the list.
        QCOMPARE(grid2(w), QStringLiteral("13800000001,13800000002,13800000003"));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QCOMPARE(marks("DM_DXB"), (QStringList{"1380000000=0", "13800000001=0", "13800000002=0", "13800000003=0",
                                               "138000000055=0"}));
        QCOMPARE(grid2(w), QStringLiteral("13800000001,13800000002,13800000003"));
        // Nothing selected: 导入 leaves the box and the grid empty.
        child<QPushButton>(w, "suiButton1")->click();
        // After an import the grid shows only the imported rows; here none are marked, so both the
        // box and the grid end up empty.
        QCOMPARE(recipients(w)->toPlainText(), QString());
        QCOMPARE(grid2(w), QString());
    }

    // A tick made right before 导入 is imported; the 12-character row that
    // is ticked is not.
    void importRightAfterTick()
    {
        Tsdsms2_form w(fx->ctx());
        w.show();
        // Waits until the window is active, so that the simulated row toggle and mouse click reach
        // it.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Toggles row 0 (13800000001) from 0 to 1; 13800000003 was already marked in init.
        toggleRow(child<DataGrid>(w, "cxGrid1"), 0);
        QTest::mouseClick(child<QPushButton>(w, "suiButton1"), Qt::LeftButton);
        // The marked 12-character row 138000000055 is left out, because only 11-character numbers
        // are imported.
        QCOMPARE(recipients(w)->toPlainText(), QStringLiteral("13800000001\n13800000003"));
        QCOMPARE(grid2(w), QStringLiteral("13800000001,13800000003"));
    }

    void addAndClear()
    {
        Tsdsms2_form w(fx->ctx());
        w.show();
        auto* manual = child<QLineEdit>(w, "suiEdit1");
        auto* add = child<QPushButton>(w, "suiButton4");
        // Sixteen characters are typed, but maxLength 11 keeps only the first eleven, giving
        // "13900000000".
        QTest::keyClicks(manual, "1390000000012345");
        QCOMPARE(manual->text(), QStringLiteral("13900000000"));
        add->click();
        QVERIFY(manual->text().isEmpty());
        // The second click finds the box empty and adds a blank line, which shows up as the "\n\n"
        // in the expected text.
        add->click(); // an empty box adds an empty line
        QTest::keyClicks(manual, "13900000001");
        add->click();
        QCOMPARE(recipients(w)->toPlainText(), QStringLiteral("13900000000\n\n13900000001"));
        // The clear button (suiButton2) empties the recipient box.
        child<QPushButton>(w, "suiButton2")->click();
        QVERIFY(recipients(w)->toPlainText().isEmpty());
    }

    void emptyBoxes_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("text");
        QTest::newRow("no recipients") << "" << "hi";
        QTest::newRow("no message") << "13800000001" << "";
    }
    // Either empty box stops the send before any request is made: one message is shown, the
    // gateway sees nothing, and the button stays enabled.
    void emptyBoxes()
    {
        QFETCH(QString, to);
        QFETCH(QString, text);
        // The driver is created before the window, so it catches the message box that the click
        // raises.
        ModalDriver driver;
        Tsdsms2_form w(fx->ctx());
        recipients(w)->setPlainText(to);
        message(w)->setPlainText(text);
        sendButton(w)->click();
        QCOMPARE(driver.texts(), QStringList{QStringLiteral("待发人员或者短信内容为空，请检查！")});
        QVERIFY(gw->requests.isEmpty());
        QVERIFY(sendButton(w)->isEnabled());
    }

    void send()
    {
        ModalDriver driver;
        Tsdsms2_form w(fx->ctx());
        w.show();
        // Waits for activation so that the focus and key clicks below reach the recipient box.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        recipients(w)->setFocus();
        QTest::keyClicks(recipients(w), "13800000001");
        // Return after each number leaves a trailing line break, so the box holds
        // "13800000001\n13800000002\n".
        QTest::keyClick(recipients(w), Qt::Key_Return);
        QTest::keyClicks(recipients(w), "13800000002");
        QTest::keyClick(recipients(w), Qt::Key_Return);
        message(w)->setPlainText(QStringLiteral("车辆保险到期\n请续保"));
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QTest::mouseClick(sendButton(w), Qt::LeftButton);
        QVERIFY(driver.shown.isEmpty());
        QCOMPARE(gw->requests.size(), 1);
        // Each recipient line is followed by a comma, so the two lines become
        // "13800000001,13800000002," with a trailing comma.
        QCOMPARE(FakeGateway::query(gw->requests[0]).value("to"), QStringLiteral("13800000001,13800000002,"));
        QCOMPARE(status(w), QStringLiteral("状态：短信提交发送成功！"));
        // A successful send disables the button, which prevents the same list from being sent
        // twice.
        QVERIFY(!sendButton(w)->isEnabled());
        QCOMPARE(fx->count("YW_SMS"), 1);
        data::Query q(fx->dm().DataBase);
        q.setSql("select * from YW_SMS");
        q.open();
        QCOMPARE(q.field("选择").toInt(), 0);
        QCOMPARE(q.field("日期").toDate(), QDate::currentDate());
        const QDateTime at = q.field("时间").toDateTime();
        QVERIFY(at >= before && at <= QDateTime::currentDateTime());
        QCOMPARE(at.time().msec(), 0);
        QCOMPARE(q.text("单位"), QString());
        QCOMPARE(q.text("姓名"), QString());
        // The history row keeps the recipient box text exactly as typed, newlines included, rather
        // than the comma list sent to the gateway.
        QCOMPARE(q.text("手机号"), QStringLiteral("13800000001\n13800000002\n"));
        QCOMPARE(q.text("信息"), QStringLiteral("车辆保险到期\n请续保"));
        QCOMPARE(q.text("状态"), QStringLiteral("成功"));

        // One more character in the recipient box makes the window ready again.
        QTest::keyClicks(recipients(w), "1");
        // Any edit to the recipient box re-enables the button and puts the status back to waiting.
        QVERIFY(sendButton(w)->isEnabled());
        QCOMPARE(status(w), QStringLiteral("状态：待发送"));
    }

    // A template inserted right after a send (button disabled) replaces the
    // message and leaves the focus where it was.
    void insertAfterSend()
    {
        // This template is the only DM_SMS row, so row 0 of the template dialog is this row.
        fx->exec(QStringLiteral("insert into DM_SMS (类别,信息) values ('年审','请按时年审')"));
        ModalDriver driver;
        // The handler double-clicks the first template row in the modal template dialog and
        // returns the dialog's result as its outcome.
        driver.onModal([](QDialog* d) {
            doubleClickRow(child<DataGrid>(d, "cxGrid1"), 0);
            return d->result();
        });
        Tsdsms2_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        recipients(w)->setPlainText("13800000001");
        message(w)->setPlainText("hi");
        sendButton(w)->click();
        QCOMPARE(status(w), QStringLiteral("状态：短信提交发送成功！"));
        message(w)->setFocus();
        child<QPushButton>(w, "suiButton3")->click();
        // Inserting replaces the typed "hi" rather than appending to it, and the template text
        // gains a trailing newline.
        QCOMPARE(message(w)->toPlainText(), QStringLiteral("请按时年审\n"));
        QVERIFY(message(w)->hasFocus());
        // The insert does not re-enable sending; only a change to the recipients does.
        QVERIFY(!sendButton(w)->isEnabled());
    }

    // Refused and failed sends record nothing, leave the status and keep the
    // button disabled until the recipients change.
    void notSent_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        // The mode goes into an int column, and notSent casts it back to FakeGateway::Mode.
        const int answer = int(FakeGateway::Mode::Answer);
        // The two refused rows are stopped by the stored balance before any request is made; the
        // two gateway rows make one request each and fail on the answer.
        QTest::newRow("balance 0") << "0" << answer << "余额不足，请充值后再发送！" << 0;
        QTest::newRow("no balance") << "" << answer << "还没有短信余额，请先在“参数设定”中查询余额！" << 0;
        QTest::newRow("gateway 404") << "5" << int(FakeGateway::Mode::NotFound) << "短信网关拒绝了请求" << 1;
        QTest::newRow("gateway garbage") << "5" << int(FakeGateway::Mode::Garbage) << "短信网关的应答中读不到余额" << 1;
    }
    void notSent()
    {
        QFETCH(QString, balance);
        QFETCH(int, mode);
        QFETCH(QString, message);
        QFETCH(int, requests);
        storeBalance(balance);
        gw->setMode(FakeGateway::Mode(mode));
        ModalDriver driver;
        Tsdsms2_form w(fx->ctx());
        // Caps the wait for the gateway at 1000 ms, which the slot passes to setGatewayTimeout.
        w.setGatewayTimeout(1000);
        recipients(w)->setPlainText("13800000001");
        // The qualification is needed because the local QString named message, fetched above,
        // hides the static helper of the same name.
        TestSendWindow::message(w)->setPlainText("hi");
        sendButton(w)->click();
        QCOMPARE(driver.shown.size(), 1);
        // Only the start of the text is compared, since the message may carry more detail after
        // it; on failure QVERIFY2 prints the actual text.
        QVERIFY2(driver.lastText().startsWith(message), qPrintable(driver.lastText()));
        QCOMPARE(gw->requests.size(), requests);
        QCOMPARE(fx->count("YW_SMS"), 0);
        QCOMPARE(status(w), QStringLiteral("状态：待发送"));
        // The button stays disabled after a refusal or failure, even though the status reads
        // waiting again.
        QVERIFY(!sendButton(w)->isEnabled());
    }

    // A send the gateway took, or had whole without answering, is recorded
    // before anything else can go wrong, so that the user does not send it
    // again: an answer later than the time-out is recorded as unknown; a
    // balance that cannot be read or stored keeps the old one and is a
    // warning of its own.
    void recordedSends_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<QString>("state");   // of the history row
        QTest::addColumn<QString>("shown");   // the window's status
        QTest::addColumn<QString>("warning"); // part of the one warning shown
        QTest::addColumn<QString>("balance"); // stored afterwards
        const int answer = int(FakeGateway::Mode::Answer);
        // The gateway waits 60000 ms while the window waits only 300 ms, so the body that carries
        // balance:2 arrives too late and the stored 5 remains.
        QTest::newRow("answer after the time-out")
            << int(FakeGateway::Mode::Slow) << "0/ok/1/balance:2" << false << "未知（网关无应答）"
            << "状态：网关无应答，短信可能已发出！" << "短信可能已经发出" << "5";
        QTest::newRow("no answer at all") << int(FakeGateway::Mode::Silent) << "" << false << "未知（网关无应答）"
                                          << "状态：网关无应答，短信可能已发出！" << "不要直接重发" << "5";
        // The unit after 3.2 makes the balance unreadable; the send still counts as a success, and
        // the old balance of 5 is kept.
        QTest::newRow("balance with a unit") << answer << "0/ok/1/balance:3.2元" << false << "成功"
                                             << "状态：短信提交发送成功！" << "余额“3.2元”无法读出" << "5";
        // The balance 3.2 is read correctly, but the write hook below fails, so 5 stays stored.
        QTest::newRow("config.ini cannot be written") << answer << "0/ok/1/balance:3.2" << true << "成功"
                                                      << "状态：短信提交发送成功！" << "新余额 3.2 元无法保存" << "5";
    }
    void recordedSends()
    {
        QFETCH(int, mode);
        QFETCH(QString, body);
        QFETCH(bool, diskFull);
        QFETCH(QString, state);
        QFETCH(QString, shown);
        QFETCH(QString, warning);
        QFETCH(QString, balance);
        gw->setMode(FakeGateway::Mode(mode));
        gw->setBody(body.toUtf8());
        gw->setSlowMs(60000);
        IniFile& ini = fx->dm().settings();
        if (diskFull)
            ini.setIo({[](const char*, std::int64_t) -> std::int64_t {
                           errno = ENOSPC;
                           return -1;
                       },
                       {}});
        ModalDriver driver;
        Tsdsms2_form w(fx->ctx());
        w.setGatewayTimeout(300);
        w.show();
        recipients(w)->setFocus();
        QTest::keyClicks(recipients(w), "13800000001");
        message(w)->setPlainText("hi");
        QTest::mouseClick(sendButton(w), Qt::LeftButton);
        // Normal writes are restored right after the send, so only the send's own balance save
        // meets the failure.
        ini.setIo({});
        QCOMPARE(gw->requests.size(), 1);
        QCOMPARE(fx->count("YW_SMS"), 1);
        // The history row was written even though the balance save failed or no answer came, which
        // is what keeps the user from sending again.
        QCOMPARE(fx->scalar("select 状态 from YW_SMS").toString(), state);
        QCOMPARE(fx->scalar("select 手机号 from YW_SMS").toString(), QStringLiteral("13800000001"));
        QCOMPARE(status(w), shown);
        QVERIFY(!sendButton(w)->isEnabled());
        QCOMPARE(driver.shown.size(), 1);
        // Each of these four cases shows exactly one message, of kind Warning, not Error.
        QCOMPARE(driver.shown[0].kind, msg::Kind::Warning);
        QVERIFY2(driver.lastText().contains(warning), qPrintable(driver.lastText()));
        // In every row the balance still reads "5", the value stored in init.
        QCOMPARE(pub::UnscrambleText(ini.read("ShortMsg", "IfMsgbal"), pub::CipherKey), balance);
    }

    // The owner window keeps no history: a send without an answer is only a
    // warning, and the next one is not refused.
    void ownerSendWithoutAnswer()
    {
        fx->exec(QStringLiteral("insert into carinfo (序列号,选择,车号,姓名,手机号) values ('A',1,'冀A1','张三','13800000001')"));
        gw->setMode(FakeGateway::Mode::Silent);
        ModalDriver driver;
        Tsdsmsnet2_form w(fx->ctx());
        w.setGatewayTimeout(300);
        child<QPushButton>(w, "suiButton1")->click();
        message(w)->setPlainText("hi");
        sendButton(w)->click();
        QCOMPARE(gw->requests.size(), 1);
        // No YW_SMS row is written by this window, even when the answer is unknown.
        QCOMPARE(fx->count("YW_SMS"), 0);
        QCOMPARE(status(w), QStringLiteral("状态：网关无应答，短信可能已发出！"));
        QCOMPARE(driver.shown.size(), 1);
        QVERIFY2(driver.lastText().contains(QStringLiteral("短信可能已经发出")), qPrintable(driver.lastText()));
        // The warning does not mention the send record (发送记录), since this window keeps none.
        QVERIFY(!driver.lastText().contains(QStringLiteral("发送记录")));
    }

    // A history row that cannot be written after the gateway took the send:
    // the balance is still stored and the database error is shown.
    void historyRowFails()
    {
        // Adds a trigger named "refuse" that runs before each insert on YW_SMS and fails it with
        // "disk full", so the history insert fails after the gateway has answered.
        fx->refuseWrites(QStringLiteral("refuse"), QStringLiteral("before insert on YW_SMS"), QStringLiteral("disk full"));
        ModalDriver driver;
        Tsdsms2_form w(fx->ctx());
        recipients(w)->setPlainText("13800000001");
        message(w)->setPlainText("hi");
        sendButton(w)->click();
        QCOMPARE(status(w), QStringLiteral("状态：短信已提交，但发送记录没有保存！"));
        QCOMPARE(driver.shown.size(), 1);
        // A failed history row is shown as an Error, unlike the Warning used for unknown answers
        // and unstored balances.
        QCOMPARE(driver.shown[0].kind, msg::Kind::Error);
        QVERIFY2(driver.lastText().contains(QStringLiteral("disk full")), qPrintable(driver.lastText()));
        // The balance changes from the 5 stored in init to 9.90, which shows the balance was saved
        // despite the failed insert.
        QCOMPARE(pub::UnscrambleText(fx->dm().settings().read("ShortMsg", "IfMsgbal"), pub::CipherKey),
                 QStringLiteral("9.90"));
    }

    // Esc or 退出 while the send waits does not close the window; the send
    // ends and records its row.
    void noCloseWhileSending()
    {
        gw->setMode(FakeGateway::Mode::Slow);
        // The gateway answers after 300 ms, so the timer below fires while the send is still
        // waiting.
        gw->setSlowMs(300);
        Tsdsms2_form w(fx->ctx());
        w.show();
        recipients(w)->setPlainText("13800000001");
        message(w)->setPlainText("hi");
        QStringList seen;
        // Fires 10 ms after the click; because the click has not returned yet, the send waits
        // inside an event loop that still runs timers. The lambda then tries both Escape and
        // reject.
        QTimer::singleShot(10, &w, [&] {
            seen << status(w) << QString::number(w.isSending());
            QTest::keyClick(&w, Qt::Key_Escape);
            w.reject();
        });
        sendButton(w)->click();
        // The status shows that sending is in progress, and isSending reports true at that moment.
        QCOMPARE(seen, (QStringList{"状态：正在发送，请稍候…", "1"}));
        // The window is still visible after both close attempts.
        QVERIFY(w.isVisible());
        QCOMPARE(fx->count("YW_SMS"), 1);
        QTest::keyClick(&w, Qt::Key_Escape);
        // Once the send has finished, Escape closes the window as usual.
        QVERIFY(!w.isVisible());
    }

    // The fillers' refill replaces the whole list, or leaves it whole when
    // the new rows cannot be read.
    void refill()
    {
        // Only the first expiry date, 2026-01-05, falls on or before the :d value of 2026-06-01
        // bound below.
        fx->exec(QStringLiteral("insert into carinfo (序列号,选择,车号,姓名,手机号,到期时间) values "
                                "('A',0,'冀A1','张三','13900000001','2026-01-05'),"
                                "('B',0,'冀A2','李四','13900000002','2027-01-05')"));
        const QString select = QStringLiteral("select 0,'保险到期',车号,姓名,手机号 from carinfo where 到期时间 <= :d");
        // The refill returns the count of rows inserted (here 1), and the five rows from init are
        // gone, so the list was replaced and not appended to.
        QCOMPARE(refillSendList(fx->dm().DataBase, select, {{"d", QDate(2026, 6, 1)}}), 1);
        QCOMPARE(marks("DM_DXB"), QStringList{"13900000001=0"});
        // The unknown column 没有 makes the select fail with Error, and the list keeps the row from
        // the previous refill.
        QVERIFY_THROWS_EXCEPTION(Error, refillSendList(fx->dm().DataBase, "select 0,'x',没有,姓名,手机号 from carinfo"));
        QCOMPARE(marks("DM_DXB"), QStringList{"13900000001=0"});

        ModalDriver driver;
        QWidget opener;
        openSendList(&opener, fx->ctx());
        // openSendList opens the send list window, Tsdsms2_form, as a modal dialog.
        QCOMPARE(driver.modalsOpened, QStringList{"Tsdsms2_form"});
    }

    // The owner window: statements over carinfo, marks shared with the
    // vehicle list and the batch date window, no history.
    void owners()
    {
        // The rows have marks 0, 1 and 0, and C's phone number has only 10 characters, so the grid
        // shows just A and B.
        for (const char* v : {"'A',0,'冀A1','张三','13800000001'", "'B',1,'冀A2','李四','13800000002'",
                              "'C',0,'冀A3','王五','1380000000'"})
            fx->exec(QStringLiteral("insert into carinfo (序列号,选择,车号,姓名,手机号) values (%1)").arg(v));
        Tsdsmsnet2_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("短信通知"));
        QCOMPARE(child<QLabel>(w, "Label1")->text(), QStringLiteral("待发手机号码"));
        auto* grid = child<DataGrid>(w, "cxGrid1");
        QCOMPARE(grid->view()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("车号"));
        QCOMPARE(grid2(w), QStringLiteral("13800000001,13800000002"));

        // A mark set elsewhere is imported.
        child<QPushButton>(w, "suiButton1")->click();
        // Only B carries a mark in carinfo, set outside this window, so only its number is
        // imported.
        QCOMPARE(recipients(w)->toPlainText(), QStringLiteral("13800000002"));

        auto* box = child<QCheckBox>(w, "suiCheckBox1");
        box->click();
        QCOMPARE(marks("carinfo"), (QStringList{"1380000000=1", "13800000001=1", "13800000002=1"}));
        {
            Tpl_form batch(fx->ctx());
            QCOMPARE(child<QLabel>(batch, "Label5")->text(), QStringLiteral("本次选中3条记录。"));
        }
        box->click();
        QCOMPARE(marks("carinfo"), (QStringList{"1380000000=0", "13800000001=0", "13800000002=0"}));

        message(w)->setPlainText("hi");
        // The recipient box still holds 13800000002 from the import; unticking the marks did not
        // empty it.
        sendButton(w)->click();
        QCOMPARE(gw->requests.size(), 1);
        QCOMPARE(status(w), QStringLiteral("状态：短信提交发送成功！"));
        QCOMPARE(fx->count("YW_SMS"), 0);
        // The owner window's send leaves DM_DXB at its five init rows and writes nothing to
        // YW_SMS.
        QCOMPARE(fx->count("DM_DXB"), 5);
    }
};

QTEST_MAIN(TestSendWindow)
#include "test_sendwindow.moc"
