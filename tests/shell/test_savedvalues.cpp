// What a window reports as saved is what the running program uses from then
// on: a changed password for the screen lock and the restore, a saved
// gateway account for the next send.
#include "admin/users_fr.h"
#include "app/inifile.h"
#include "app/users.h"
#include "controls.h"
#include "fakegateway.h"
#include "fixture.h"
#include "shell/commands.h"
#include "shell/config_fr.h"
#include "shell/lock_fr.h"
#include "shell/psw_fr.h"
#include "sms/sdsms2_fr.h"
#include "util/pub.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <cerrno>

using namespace hb;

class TestSavedValues : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // Types text into the box of a window as the user does.
    static void type(QWidget& w, const char* box, const QString& text)
    {
        auto* edit = child<QLineEdit>(w, box);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

    // Whether the screen lock opens for typed.
    bool unlocks(const QString& typed)
    {
        ModalDriver driver;
        Tlock_form lock(fx->ctx());
        lock.show();
        type(lock, "suiEdit1", typed);
        QTest::mouseClick(child<QPushButton>(lock, "suiButton1"), Qt::LeftButton);
        return !lock.isVisible();
    }

    // Whether 数据恢复 takes typed as the password (it then asks for the file,
    // which is cancelled here).
    bool restoreAccepts(const QString& typed)
    {
        ModalDriver driver;
        driver.answer(typed);
        commands::run(QStringLiteral("N14"), nullptr, fx->ctx());
        return !driver.texts().contains(QStringLiteral("口令不对，数据恢复失败！"))
            && driver.shown.last().kind == msg::Kind::OpenFile;
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->exec(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令) values ('U1','wang','小王','abc'),"
                                "('U2','li','小李','lpw')"));
        const std::optional<LoginUser> user = Users(fx->dm().DataBase).check(QStringLiteral("小王"), QStringLiteral("abc"));
        QVERIFY(user);
        fx->state.login(*user);
    }
    void cleanup() { fx.reset(); }

    // The logged-in user changes their own password: the lock and the
    // restore want the new one at once. A change made for another user
    // (the user list sets the code) leaves the logged-in user's as it was.
    void passwordChange_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("expected"); // what the lock wants afterwards
        QTest::newRow("own password") << "wang" << "abc" << "n1";
        QTest::newRow("another user's password") << "li" << "lpw" << "abc";
    }
    void passwordChange()
    {
        QFETCH(QString, code);
        QFETCH(QString, old);
        QFETCH(QString, expected);
        fx->state.userCode = code;
        {
            ModalDriver driver;
            Tpsw_form w(fx->ctx());
            w.show();
            type(w, "suiEdit1", old);
            type(w, "suiEdit2", QStringLiteral("n1"));
            type(w, "suiEdit3", QStringLiteral("n1"));
            QTest::mouseClick(child<QPushButton>(w, "suiButton1"), Qt::LeftButton);
            QCOMPARE(driver.texts(), QStringList{QStringLiteral("修改口令成功！")});
        }
        const QString other = expected == QStringLiteral("n1") ? QStringLiteral("abc") : QStringLiteral("n1");
        QVERIFY(!unlocks(other));
        QVERIFY(unlocks(expected));
        QVERIFY(!restoreAccepts(other));
        QVERIFY(restoreAccepts(expected));
    }

    // A refused change (wrong old password) changes nothing.
    void refusedChangeKeepsThePassword()
    {
        ModalDriver driver;
        Tpsw_form w(fx->ctx());
        w.show();
        type(w, "suiEdit1", QStringLiteral("bad"));
        type(w, "suiEdit2", QStringLiteral("n1"));
        type(w, "suiEdit3", QStringLiteral("n1"));
        QTest::mouseClick(child<QPushButton>(w, "suiButton1"), Qt::LeftButton);
        QCOMPARE(driver.texts(), QStringList{QStringLiteral("旧口令错误，请重新输入！")});
        QVERIFY(unlocks(QStringLiteral("abc")));
        QVERIFY(!unlocks(QStringLiteral("n1")));
    }

    // The administrator clears their own password in the user list: the lock
    // then opens with an empty box.
    void clearedOwnPassword()
    {
        fx->exec(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令) values ('U3','boss','管理员','bpw')"));
        const std::optional<LoginUser> boss = Users(fx->dm().DataBase).check(QStringLiteral("管理员"), QStringLiteral("bpw"));
        QVERIFY(boss);
        fx->state.login(*boss);
        {
            ModalDriver driver;
            Tusers_form w(fx->ctx(), [](QWidget*) {});
            w.show();
            QTest::mouseClick(child<QToolButton>(w, "SpeedButton3"), Qt::LeftButton);
            QCOMPARE(driver.texts().last(), QStringLiteral("密码清空成功！"));
        }
        QCOMPARE(fx->scalar(QStringLiteral("select 口令 from USERS where 助记码='boss'")).toString(), QString());
        QVERIFY(!unlocks(QStringLiteral("bpw")));
        QVERIFY(unlocks(QString()));
    }

    // A gateway account saved in 参数设定 goes out with the next send; one
    // whose save failed does not.
    void savedGatewayAccountSends_data()
    {
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("saved") << false;
        QTest::newRow("save failed") << true;
    }
    void savedGatewayAccountSends()
    {
        QFETCH(bool, diskFull);
        FakeGateway gw;
        QVERIFY(gw.listen());
        IniFile& ini = fx->dm().settings();
        ini.write("ShortMsg", "url", gw.url());
        ini.write("ShortMsg", "IfMsgbal", pub::ScrambleText(QStringLiteral("5"), pub::CipherKey));
        fx->state.gatewayAccount = QStringLiteral("old");
        fx->state.gatewayPassword = QStringLiteral("oldpw");
        {
            ModalDriver driver;
            Tconfig_form w(fx->ctx());
            w.show();
            type(w, "suiEdit20", QStringLiteral("newacc"));
            type(w, "suiEdit21", QStringLiteral("newpw"));
            if (diskFull)
                ini.setIo({[](const char*, std::int64_t) -> std::int64_t {
                               errno = ENOSPC;
                               return -1;
                           },
                           {}});
            QTest::mouseClick(child<QPushButton>(w, "suiButton1"), Qt::LeftButton);
            ini.setIo({});
            QCOMPARE(driver.shown.size(), 1);
            QCOMPARE(driver.shown[0].kind, diskFull ? msg::Kind::Error : msg::Kind::Info);
        }
        {
            ModalDriver driver;
            Tsdsms2_form w(fx->ctx());
            w.show();
            auto* to = child<QPlainTextEdit>(w, "suiMemo1");
            to->setFocus();
            QTest::keyClicks(to, "13800000001");
            child<QPlainTextEdit>(w, "suiMemo2")->setPlainText(QStringLiteral("hi"));
            QTest::mouseClick(child<QPushButton>(w, "suiButton5"), Qt::LeftButton);
            QCOMPARE(child<QLabel>(w, "Label4")->text(), QStringLiteral("状态：短信提交发送成功！"));
        }
        QCOMPARE(gw.requests.size(), 1);
        const QMap<QString, QString> sent = FakeGateway::query(gw.requests[0]);
        QCOMPARE(sent.value("id"), diskFull ? QStringLiteral("old") : QStringLiteral("newacc"));
        QCOMPARE(sent.value("pwd"), diskFull ? QStringLiteral("oldpw") : QStringLiteral("newpw"));
    }
};

QTEST_MAIN(TestSavedValues)
#include "test_savedvalues.moc"
