// The screen lock (trimmed passwords, the built-in administrator's empty
// password, every way of closing refused) and the password change (every
// step, the empty password, a second save).
#include "controls.h"
#include "fixture.h"
#include "shell/lock_fr.h"
#include "shell/psw_fr.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace hb;

// Each test gets a fresh fixture in which user wang has the password abc. The lock form checks
// what is typed against fx->state.password, while the password form checks against the USERS
// table.
class TestLockPsw : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // Reads the stored password of the user with the given mnemonic code. The code is spliced into
    // the SQL text, so it must not contain a quote.
    QString stored(const char* code)
    {
        return fx->scalar(QStringLiteral("select 口令 from USERS where 助记码='%1'").arg(QString::fromLatin1(code))).toString();
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->exec(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令) values ('U1','wang','小王','abc')"));
    }
    void cleanup() { fx.reset(); }

    void unlock_data()
    {
        // password is the logged-in user's password, and typed is what goes into the box.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unlocks");
        QTest::newRow("right") << "abc" << "abc" << true;
        // Typed text is trimmed before the comparison, but letter case is kept, so "ABC" fails
        // while " abc" and "abc " unlock.
        QTest::newRow("trailing blank") << "abc" << "abc " << true;
        QTest::newRow("leading blank") << "abc" << " abc" << true;
        QTest::newRow("case differs") << "abc" << "ABC" << false;
        QTest::newRow("wrong") << "abc" << "abd" << false;
        QTest::newRow("empty for a password") << "abc" << "" << false;
        // The built-in administrator's empty password matches an empty box or one holding only
        // blanks. An empty box does not match a real password.
        QTest::newRow("built-in administrator, empty") << "" << "" << true;
        QTest::newRow("built-in administrator, blanks") << "" << "   " << true;
    }
    void unlock()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, unlocks);
        ModalDriver driver;
        fx->state.password = password;
        Tlock_form w(fx->ctx());
        w.show();
        auto* box = child<QLineEdit>(w, "suiEdit1");
        QTest::keyClicks(box, typed);
        child<QPushButton>(w, "suiButton1")->click();
        // On success the form hides itself without a message. On failure it stays and shows
        // exactly one message.
        QCOMPARE(w.isVisible(), !unlocks);
        QCOMPARE(driver.texts(), unlocks ? QStringList() : QStringList{QStringLiteral("口令不对，无法解除锁定！")});
        // A refused entry stays in the box; it is not cleared.
        if (!unlocks)
            QCOMPARE(box->text(), typed);
    }

    void lockCoversTheMainWindow()
    {
        QWidget main;
        main.setGeometry(50, 60, 700, 500);
        main.show();
        // Given the main window as parent, the lock form takes the main window's geometry exactly.
        Tlock_form w(fx->ctx(), &main);
        w.show();
        QCOMPARE(w.geometry(), main.geometry());
    }

    void lockCannotBeClosed()
    {
        ModalDriver driver;
        fx->state.password = QStringLiteral("abc");
        Tlock_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* box = child<QLineEdit>(w, "suiEdit1");
        // Each key that a dialog or window manager could treat as close or accept is tried: Escape
        // on the box and on the form, Alt+F4, Ctrl+W, and Return with an empty box. None may hide
        // the form, and the final check shows none of them produced a message.
        QTest::keyClick(box, Qt::Key_Escape);
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::keyClick(box, Qt::Key_F4, Qt::AltModifier);
        QTest::keyClick(box, Qt::Key_W, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!w.close());
        w.reject();
        QVERIFY(w.isVisible());
        // no frame, so that no window manager adds its buttons
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!(w.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
        QCOMPARE(w.windowTitle(), QStringLiteral("锁定"));
        // The box takes at most six characters and echoes stars, one per character typed.
        QCOMPARE(box->maxLength(), 6);
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("abc"));
        QCOMPARE(box->displayText(), QStringLiteral("***"));
        // Only the right password, followed by the button, closes the form, and it does so
        // silently.
        child<QPushButton>(w, "suiButton1")->click();
        QVERIFY(!w.isVisible());
        QVERIFY(driver.texts().isEmpty());
    }

    // One window goes through every step in order, and each step relies on what the last one left:
    // wrong old password, mismatch, success, then a second save.
    void passwordChange()
    {
        ModalDriver driver;
        fx->state.userCode = QStringLiteral("wang");
        fx->state.userName = QStringLiteral("管理员");
        Tpsw_form w(fx->ctx());
        w.show();
        // Code and name come from the session state, not from USERS. The code box is disabled so
        // the code cannot be edited.
        QCOMPARE(child<QLineEdit>(w, "suiEdit4")->text(), QStringLiteral("wang"));
        QCOMPARE(child<QLineEdit>(w, "suiEdit5")->text(), QStringLiteral("管理员"));
        QVERIFY(!child<QLineEdit>(w, "suiEdit4")->isEnabled());
        auto* old = child<QLineEdit>(w, "suiEdit1");
        auto* fresh = child<QLineEdit>(w, "suiEdit2");
        auto* confirm = child<QLineEdit>(w, "suiEdit3");
        auto* save = child<QPushButton>(w, "suiButton1");

        QTest::keyClicks(old, QStringLiteral("abd"));
        save->click();
        QCOMPARE(driver.lastText(), QStringLiteral("旧口令错误，请重新输入！"));
        // A wrong old password empties the old box so it can be typed again.
        QCOMPARE(old->text(), QString());
        QTest::keyClicks(old, QStringLiteral("abc"));
        QTest::keyClicks(fresh, QStringLiteral("x1"));
        QTest::keyClicks(confirm, QStringLiteral("x2"));
        for (QLineEdit* box : {old, fresh, confirm})
            QCOMPARE(box->maxLength(), 6);
        QCOMPARE(confirm->displayText(), QStringLiteral("**"));
        save->click();
        QCOMPARE(driver.lastText(), QStringLiteral("两次输入的口令不一致，请重新输入！"));
        // A mismatched confirmation saves nothing; the stored password stays abc.
        QCOMPARE(stored("wang"), QStringLiteral("abc"));
        confirm->clear();
        QTest::keyClicks(confirm, QStringLiteral("x1"));
        save->click();
        QCOMPARE(driver.lastText(), QStringLiteral("修改口令成功！"));
        QCOMPARE(stored("wang"), QStringLiteral("x1"));
        // A successful save keeps the window open for further changes.
        QVERIFY(w.isVisible());
        // a second save in the same window works from the new password
        old->clear();
        fresh->clear();
        confirm->clear();
        // The old password is x1, the one just saved, with the new and confirmation boxes left
        // empty. The save succeeds and stores an empty password, so the old password is checked
        // against the stored value, not one read when the window opened.
        QTest::keyClicks(old, QStringLiteral("x1"));
        save->click();
        QCOMPARE(driver.lastText(), QStringLiteral("修改口令成功！"));
        QCOMPARE(stored("wang"), QString());
        // Escape closes this form, unlike the lock form.
        QTest::keyClick(old, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    void failedSaveKeepsTheOldPassword()
    {
        // Makes updates of USERS fail, as the unchanged stored password at the end shows. The
        // failure gives the network message and keeps the window open.
        fx->refuseWrites(QStringLiteral("refuse"), QStringLiteral("before update on USERS"), QStringLiteral("disk full"));
        ModalDriver driver;
        fx->state.userCode = QStringLiteral("wang");
        Tpsw_form w(fx->ctx());
        w.show();
        QTest::keyClicks(child<QLineEdit>(w, "suiEdit1"), QStringLiteral("abc"));
        QTest::keyClicks(child<QLineEdit>(w, "suiEdit2"), QStringLiteral("x1"));
        QTest::keyClicks(child<QLineEdit>(w, "suiEdit3"), QStringLiteral("x1"));
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.texts(), QStringList{"数据保存失败，请检查网络后重试！"});
        QVERIFY(w.isVisible());
        QCOMPARE(stored("wang"), QStringLiteral("abc"));
    }

    // With no user code set, the session is the built-in administrator. Saving shows nothing and
    // writes 'p' into no row.
    void builtInAdministratorChangesNothing()
    {
        ModalDriver driver;
        Tpsw_form w(fx->ctx());
        w.show();
        QTest::keyClicks(child<QLineEdit>(w, "suiEdit2"), QStringLiteral("p"));
        QTest::keyClicks(child<QLineEdit>(w, "suiEdit3"), QStringLiteral("p"));
        child<QPushButton>(w, "suiButton1")->click();
        QVERIFY(driver.texts().isEmpty());
        QCOMPARE(fx->count(QStringLiteral("USERS"), QStringLiteral("口令='p'")), 0);
    }
};

QTEST_MAIN(TestLockPsw)
#include "test_lockpsw.moc"
