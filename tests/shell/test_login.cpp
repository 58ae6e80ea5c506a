// The login dialog against a small user table, and the log entries written
// after a normal and after the built-in login.
#include "controls.h"
#include "data/query.h"
#include "fixture.h"
#include "shell/login_fr.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace hb;

namespace {
// R1 is a 44-character rights string with only its first position set, and R2 is 45 ones. The two
// differ in content and in length, so the rights() checks can tell which row a user's rights came
// from.
const QString R1 = QStringLiteral("1") + QString(43, QLatin1Char('0'));
const QString R2 = QString(45, QLatin1Char('1'));

// Sets the user box and the password box directly instead of typing into them, then clicks 确定
// (suiButton1). Afterwards, dlg.result() tells whether the login was accepted.
void login(Tlogin_Form& dlg, const QString& name, const QString& password)
{
    dlg.findChild<QComboBox*>(QStringLiteral("suiComboBox1"))->setCurrentText(name);
    dlg.findChild<QLineEdit*>(QStringLiteral("suiEdit1"))->setText(password);
    dlg.findChild<QPushButton*>(QStringLiteral("suiButton1"))->click();
}

// The control of the login that holds the focus (the user box for its text field).
QString focused(QWidget& dlg)
{
    // Walks up from the focus widget towards the dialog and returns the first name starting with
    // "sui" or "Speed". The line edit inside the editable user box therefore reports as
    // suiComboBox1. The walk stops before the dialog itself.
    for (QWidget* w = QApplication::focusWidget(); w && w != &dlg; w = w->parentWidget())
        if (w->objectName().startsWith(QLatin1String("sui")) || w->objectName().startsWith(QLatin1String("Speed")))
            return w->objectName();
    // Returned when nothing has the focus, when the focus is outside the dialog, or when no named
    // control lies between the focus and the dialog.
    return QString();
}

// The dialog shown and active, with the focus in the user box.
bool showActive(Tlogin_Form& dlg)
{
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    // Waiting for activation comes first: before the window is active, the focus check would
    // compare against whatever widget last had the focus.
    return QTest::qWaitForWindowActive(&dlg) && focused(dlg) == QLatin1String("suiComboBox1");
}
} // namespace

// init gives each test a fresh program directory and its own USERS rows, and cleanup destroys it,
// so no test sees rows or state left by another.
class TestLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        // Columns in the order of the insert below: 序列号, 助记码, 姓名, 口令, 部门, 权限, 修改档案. The markers
        // "R1" and "R2" are replaced by the constants above. The two 李四 rows share name and
        // password, while the two 王五 rows share a name but differ in password, department and
        // rights.
        const char* users[][8] = {
            {"ZS", "zs", "张三", "123", "运输部", "R1", "允许"},
            {"LS1", "ls", "李四", "1", "财务部", "R1", ""},
            {"LS2", "ls", "李四", "1", "财务部", "R1", ""},
            {"WW1", "ww1", "王五", "a", "一队", "R1", "不允许"},
            {"WW2", "ww2", "王五", "b", "二队", "R2", ""},
        };
        for (const auto& u : users)
            fx->exec(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令,部门,权限,修改档案) values ('%1','%2','%3','%4','%5','%6','%7')")
                         .arg(QString::fromUtf8(u[0]), QString::fromUtf8(u[1]), QString::fromUtf8(u[2]), QString::fromUtf8(u[3]),
                              QString::fromUtf8(u[4]), QString::fromUtf8(u[5]) == QLatin1String("R1") ? R1 : R2, QString::fromUtf8(u[6])));
    }
    void cleanup() { fx.reset(); }

    // The list keeps duplicates and the table's order, with the "admin" row first, ahead of the
    // rows inserted by init.
    void listsUsersInTableOrder()
    {
        Tlogin_Form dlg(fx->ctx());
        auto* box = dlg.findChild<QComboBox*>(QStringLiteral("suiComboBox1"));
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        QCOMPARE(names, (QStringList{"admin", "张三", "李四", "李四", "王五", "王五"}));
        // With no choice made yet, the first list entry is the current text.
        QCOMPARE(box->currentText(), QStringLiteral("admin"));
    }

    // Rows with accepted false leave every later column empty, because cases() returns after the
    // error check. The remaining columns are compared against AppState and against the dialog's
    // rights.
    void cases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("mayEdit");
        QTest::addColumn<bool>("rightsLoaded");
        QTest::addColumn<QString>("rights");

        // The built-in login gives userName 管理员, empty code, department and mayEdit, and loads no
        // rights string.
        QTest::newRow("built-in administrator") << "ADMIN" << "plumox" << true << "管理员" << "" << "" << "" << false << "";
        // Only the exact upper-case name is the built-in one. "admin" goes to the table check,
        // where the seeded admin row has an empty password, so the built-in password fails.
        QTest::newRow("built-in name in lower case is a table user") << "admin" << "plumox" << false << "" << "" << "" << "" << false << "";
        // The built-in match is made on the name as typed. After trimming, "ADMIN" finds no table
        // row here, so the login is refused.
        QTest::newRow("built-in name with a blank is a table user") << "ADMIN " << "plumox" << false << "" << "" << "" << "" << false << "";
        // The seeded admin row has an empty password, rights R2 and 修改档案 允许.
        QTest::newRow("seeded admin, empty password") << "admin" << "" << true << "admin" << "admin" << "" << "允许" << true << R2;
        QTest::newRow("normal user") << "张三" << "123" << true << "张三" << "zs" << "运输部" << "允许" << true << R1;
        // Blanks around both name and password are trimmed before the check, and the trimmed name
        // is also used to fetch the rights.
        QTest::newRow("blanks trimmed for the check and for the rights")
            << " 张三 " << " 123 " << true << "张三" << "zs" << "运输部" << "允许" << true << R1;
        QTest::newRow("leading blank before a Latin name") << " admin" << "" << true << "admin" << "admin" << "" << "允许" << true << R2;
        QTest::newRow("wrong password") << "张三" << "124" << false << "" << "" << "" << "" << false << "";
        QTest::newRow("empty password for a user who has one") << "张三" << "" << false << "" << "" << "" << "" << false << "";
        // Two rows matching the same name and password are refused rather than choosing one.
        QTest::newRow("two rows with the same name and password") << "李四" << "1" << false << "" << "" << "" << "" << false << "";
        // Code, department and mayEdit come from the matched row WW2. The rights are R1, though,
        // which is the value of WW1, the first row named 王五. So the rights lookup goes by name,
        // not by the matched row.
        QTest::newRow("same name, own password; rights of the first row")
            << "王五" << "b" << true << "王五" << "ww2" << "二队" << "" << true << R1;
        // 不允许 in 修改档案 must make the session read-only; the final check in cases() verifies this.
        QTest::newRow("read-only user") << "王五" << "a" << true << "王五" << "ww1" << "一队" << "不允许" << true << R1;
    }

    void cases()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // Created before the dialog so that it also records any message raised while the dialog is
        // being built.
        ModalDriver driver;
        Tlogin_Form dlg(fx->ctx());
        login(dlg, name, password);
        QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
        if (!accepted) {
            // Every refusal shows the same single error text, whether the name or the password was
            // wrong.
            QCOMPARE(driver.texts(), QStringList{"您的用户名或口令不正确，请重输！"});
            QCOMPARE(driver.shown.first().caption, QStringLiteral("错误"));
            return;
        }
        // An accepted login shows no message at all.
        QVERIFY(driver.shown.isEmpty());
        const AppState& s = fx->state;
        QTEST(s.userName, "userName");
        QTEST(s.userCode, "code");
        QTEST(s.department, "department");
        QTEST(s.mayEdit, "mayEdit");
        QTEST(dlg.rightsLoaded(), "rightsLoaded");
        QTEST(dlg.rights(), "rights");
        // Only the exact value 不允许 makes the session read-only. An empty 修改档案 (the 王五/b row)
        // counts as editable.
        QCOMPARE(s.readOnly(), s.mayEdit == QStringLiteral("不允许"));
    }

    // For the built-in login, insertlog must record 管理员 as operator and an empty department.
    void insertlogRecordsTheOperator_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("operatorName");
        QTest::newRow("normal login") << "张三" << "123" << "运输部" << "张三";
        QTest::newRow("built-in login") << "ADMIN" << "plumox" << "" << "管理员";
    }

    void insertlogRecordsTheOperator()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        Tlogin_Form dlg(fx->ctx());
        login(dlg, name, password);
        // result() returns int, so the enum is cast to int for QCOMPARE.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        fx->state.pendingLog = QStringLiteral("删除车辆信息，车号：冀A12345 挂车号：冀A6789挂");
        fx->dm().insertlog();
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from LOG"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // The row's date is compared with today's date, taken when the check runs.
        QCOMPARE(q.field(QStringLiteral("日期")).toDate(), QDate::currentDate());
        QTEST(q.text(QStringLiteral("部门")), "department");
        QTEST(q.text(QStringLiteral("操作员")), "operatorName");
        QCOMPARE(q.text(QStringLiteral("事件")), fx->state.pendingLog);
        QVERIFY(!q.text(QStringLiteral("IP")).isEmpty());
        // insertlog reads pendingLog but leaves it as it was.
        QCOMPARE(fx->state.pendingLog, QStringLiteral("删除车辆信息，车号：冀A12345 挂车号：冀A6789挂")); // left as it was
    }

    // The built-in login typed as a user types it: the user box keeps the
    // case of what was typed, pasted or picked, whatever names its list holds.
    void userBoxKeepsTheCase_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("typed, Tab") << "type" << "ADMIN" << "plumox" << true;
        QTest::newRow("typed, Enter") << "type-enter" << "ADMIN" << "plumox" << true;
        QTest::newRow("typed, password box clicked") << "type-click" << "ADMIN" << "plumox" << true;
        QTest::newRow("pasted, Tab") << "paste" << "ADMIN" << "plumox" << true;
        QTest::newRow("picked from the list") << "pick" << "ADMIN" << "plumox" << true;
        // Matching is case-sensitive: "Admin" is neither the built-in name nor any table name, so
        // it is refused.
        QTest::newRow("other case typed") << "type" << "Admin" << "" << false;
        QTest::newRow("list name typed") << "type" << "admin" << "" << true;
    }
    void userBoxKeepsTheCase()
    {
        QFETCH(QString, how);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        // A table user spelled like the built-in name, last in the list.
        fx->exec(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令,权限) values ('UP','up','ADMIN','other','')"));
        ModalDriver driver;
        Tlogin_Form dlg(fx->ctx());
        QVERIFY(showActive(dlg));
        auto* box = child<QComboBox>(dlg, "suiComboBox1");
        QWidget* text = QApplication::focusWidget();
        if (how == QLatin1String("pick")) {
            // Starting from the first item, count−1 Down presses reach the last item. With seven
            // entries that is six presses, landing on the ADMIN row.
            for (int i = 1; i < box->count(); ++i)
                QTest::keyClick(text, Qt::Key_Down);
        } else {
            // Ctrl+A then Delete removes the preselected "admin" before the new name is typed or
            // pasted.
            QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(text, Qt::Key_Delete);
            if (how == QLatin1String("paste")) {
                QApplication::clipboard()->setText(name);
                QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
            } else {
                QTest::keyClicks(text, name);
            }
        }
        // Whether the user leaves the box by click, Enter or Tab, the focus must land in the
        // password box.
        if (how == QLatin1String("type-click"))
            QTest::mouseClick(child<QLineEdit>(dlg, "suiEdit1"), Qt::LeftButton);
        else
            QTest::keyClick(QApplication::focusWidget(), how == QLatin1String("type-enter") ? Qt::Key_Return : Qt::Key_Tab);
        QCOMPARE(focused(dlg), QStringLiteral("suiEdit1"));
        QCOMPARE(box->currentText(), name);
        QTest::keyClicks(QApplication::focusWidget(), password);
        QTest::mouseClick(child<QPushButton>(dlg, "suiButton1"), Qt::LeftButton);
        QCOMPARE(box->currentText(), name);
        QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
        // A message is shown exactly when the login is refused.
        QCOMPARE(driver.shown.isEmpty(), accepted);
        if (accepted)
            QCOMPARE(fx->state.userName, name == QLatin1String("ADMIN") ? QStringLiteral("管理员") : name);
    }

    // Esc does nothing in the login (cancelling is "取消"); Tab and Enter walk
    // user box, password box, "确定", "取消"; "升级" is for the mouse only.
    void keysOfTheLogin()
    {
        Tlogin_Form dlg(fx->ctx());
        QVERIFY(showActive(dlg));
        // The chain ends with the user box again, because Tab from 取消 wraps back to it.
        const QStringList chain{"suiComboBox1", "suiEdit1", "suiButton1", "suiButton2", "suiComboBox1"};
        for (int i = 1; i < chain.size(); ++i) {
            // Esc is pressed before every Tab, and the dialog must stay open each time.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(dlg.isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(focused(dlg), chain[i]);
        }
        // The Tab loop leaves the focus in the user box. Enter there moves to the password box,
        // and Enter in the password box moves to 确定 instead of submitting.
        for (int i = 1; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(focused(dlg), chain[i]);
        }
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(dlg.isVisible());
        // With NoFocus, Tab and Enter never reach this button.
        QCOMPARE(child<QWidget>(dlg, "SpeedButton2")->focusPolicy(), Qt::NoFocus);
    }

    void passwordBoxShowsStars()
    {
        Tlogin_Form dlg(fx->ctx());
        QVERIFY(showActive(dlg));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "pass word");
        auto* box = child<QLineEdit>(dlg, "suiEdit1");
        QCOMPARE(box->text(), QStringLiteral("pass word"));
        // All nine characters, the blank included, show as stars. The stored text keeps the blank,
        // since trimming happens only at the check.
        QCOMPARE(box->displayText(), QStringLiteral("*********"));
    }

    void onlyTheBuiltInAdministratorWithoutDatabase()
    {
        QTemporaryDir dir;
        {
            // A DB.mdb file that is not a database, so opening the data module fails.
            QFile f(dir.filePath(QStringLiteral("DB.mdb")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is not a database file, and it must stay as it is");
        }
        AppState state;
        TDM dm(dir.path(), state);
        // Opening the broken file must report exactly one error.
        QCOMPARE(dm.DataModuleCreate().errors.size(), 1);
        AppContext ctx{dm, state};
        ModalDriver driver;
        Tlogin_Form dlg(ctx);
        // Building the dialog shows one message, and the user list stays empty.
        QCOMPARE(driver.shown.size(), 1); // the user list could not be read
        QCOMPARE(dlg.findChild<QComboBox*>(QStringLiteral("suiComboBox1"))->count(), 0);
        // Without a readable user table, any non-built-in login is refused with an error message.
        login(dlg, QStringLiteral("admin"), QString());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(driver.shown.size(), 2);
        QCOMPARE(driver.shown.last().kind, msg::Kind::Error);
        // The built-in login does not need the table, so it still succeeds on the same dialog.
        login(dlg, QStringLiteral("ADMIN"), QStringLiteral("plumox"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(state.userName, QStringLiteral("管理员"));
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
