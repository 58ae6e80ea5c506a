// A user added and given rights through the user windows logs in and sees
// exactly the commands ticked for him: the built-in administrator adds the
// user in the user list, ticks two commands in the rights editor and sets a
// password; a new start logs in as that user with the keyboard, and the main
// window shows those two commands (menu and toolbar) and hides every other.
#include "app/menutable.h"
#include "controls.h"
#include "fixture.h"
#include "shell/login_fr.h"
#include "shell/main.h"
#include "widgets/datagrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace hb;

namespace {

// The window shown and active, so that keys go where its focus is.
bool activate(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    return QTest::qWaitForWindowActive(w);
}

QWidget* focused()
{
    QWidget* f = QApplication::focusWidget();
    if (!f)
        qFatal("no control has the focus");
    return f;
}

// Keys as from the keyboard: they go to the control that has the focus.
void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(focused(), k, modifiers);
}
void keys(const QString& text)
{
    QTest::keyClicks(focused(), text);
}

void mouseClick(QWidget* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestUserRights : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // The login typed with the keyboard: the user box (pick = arrow key
    // presses that choose a listed name, else the typed name), Enter, the
    // password, Enter, then space on "确定".
    void login(QDialog* d, int pick, const QString& name, const QString& password)
    {
        QVERIFY(activate(d));
        QCOMPARE(focused()->objectName(), QStringLiteral("suiComboBox1"));
        if (pick > 0) {
            for (int i = 0; i < pick; ++i)
                key(Qt::Key_Down);
        } else {
            key(Qt::Key_A, Qt::ControlModifier);
            keys(name);
        }
        QCOMPARE(child<QComboBox>(d, "suiComboBox1")->currentText(), name);
        key(Qt::Key_Return);
        QCOMPARE(focused()->objectName(), QStringLiteral("suiEdit1"));
        keys(password);
        key(Qt::Key_Return);
        QCOMPARE(focused()->objectName(), QStringLiteral("suiButton1"));
        key(Qt::Key_Space);
    }

    // 增加 in the user editor: code and name typed, the other boxes left at
    // their initial values, "保存".
    void addUser(QDialog* d)
    {
        QVERIFY(activate(d));
        QCOMPARE(d->windowTitle(), QStringLiteral("增加"));
        QCOMPARE(focused()->objectName(), QStringLiteral("suiEdit1"));
        keys(QStringLiteral("zl"));
        key(Qt::Key_Return);
        QCOMPARE(focused()->objectName(), QStringLiteral("suiEdit2"));
        type(focused(), QStringLiteral("赵六"));
        mouseClick(child<QPushButton>(d, "suiButton1"));
    }

    // The rights editor: with the arrow keys to "档案管理(&D)", open it, space
    // on "车辆档案" and on "从业人员", "保存".
    void tickTwoCommands(QDialog* d)
    {
        QVERIFY(activate(d));
        auto* tree = child<QTreeWidget>(d, "RzCheckTree1");
        QCOMPARE(focused(), tree);
        key(Qt::Key_Home);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("档案管理(&D)"));
        key(Qt::Key_Right);
        key(Qt::Key_Down);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("车辆档案"));
        key(Qt::Key_Space);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("从业人员"));
        key(Qt::Key_Space);
        QCOMPARE(tree->currentItem()->checkState(0), Qt::Checked);
        QCOMPARE(tree->currentItem()->parent()->checkState(0), Qt::PartiallyChecked);
        mouseClick(child<QPushButton>(d, "suiButton1"));
    }

    // The password change of the clicked user: old password empty, the new
    // one typed twice, "保存", then Esc.
    void setPassword(QDialog* d)
    {
        QVERIFY(activate(d));
        QCOMPARE(child<QLineEdit>(d, "suiEdit4")->text(), QStringLiteral("zl"));
        child<QLineEdit>(d, "suiEdit2")->setFocus(); // the user clicks the new-password box
        keys(QStringLiteral("k9"));
        key(Qt::Key_Return);
        QCOMPARE(focused()->objectName(), QStringLiteral("suiEdit3"));
        keys(QStringLiteral("k9"));
        mouseClick(child<QPushButton>(d, "suiButton1"));
        key(Qt::Key_Escape);
    }

    // The user list: 增加, click the new user's row, 权限, 口令, 退出.
    void workUserList(QDialog* d)
    {
        QVERIFY(activate(d));
        mouseClick(child<QToolButton>(d, "SpeedButton4"));
        auto* grid = child<DataGrid>(d, "cxGrid1");
        QAbstractItemModel* model = grid->view()->model();
        QModelIndex row;
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString() == QLatin1String("zl"))
                row = model->index(r, 1);
        QVERIFY2(row.isValid(), "the new user is not listed");
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(row).center());
        QCOMPARE(d->windowTitle(), QStringLiteral("用户权限管理      当前用户：赵六"));
        mouseClick(child<QToolButton>(d, "SpeedButton18"));
        mouseClick(child<QToolButton>(d, "SpeedButton1"));
        mouseClick(child<QToolButton>(d, "SpeedButton8"));
    }

private slots:
    void init() { fx = std::make_unique<ProgramDirFixture>(); }
    void cleanup() { fx.reset(); }

    void addedUserSeesOnlyTheTickedCommands()
    {
        ModalDriver driver;
        auto run = [this](auto work) {
            return [this, work](QDialog* d) {
                (this->*work)(d);
                return d->result();
            };
        };
        driver.onModal([this](QDialog* d) {
            login(d, 0, QStringLiteral("ADMIN"), QStringLiteral("plumox"));
            return d->result();
        });
        driver.onModal(run(&TestUserRights::workUserList));
        driver.onModal(run(&TestUserRights::addUser));
        driver.onModal(run(&TestUserRights::tickTwoCommands));
        driver.onModal(run(&TestUserRights::setPassword));
        {
            TMain_form admin(fx->ctx());
            QVERIFY(admin.FormShow());
            QCOMPARE(fx->state.userName, QStringLiteral("管理员"));
            admin.menuAction(QStringLiteral("N6"))->trigger();
        }
        QCOMPARE(driver.modalsOpened,
                 (QStringList{"Tlogin_Form", "Tusers_form", "Tuseraed_form", "Tright_form", "Tpsw_form"}));
        QCOMPARE(driver.texts(), (QStringList{"用户增加成功，请给增加的用户赋权限并设定密码后才可正常使用！", "保存成功！",
                                              "修改口令成功！"}));
        QVERIFY(!QTest::currentTestFailed());

        // the next start: 赵六 is the second name of the login's list
        driver.onModal([this](QDialog* d) {
            login(d, 1, QStringLiteral("赵六"), QStringLiteral("k9"));
            return d->result();
        });
        TMain_form main(fx->ctx());
        QVERIFY(main.FormShow());
        QCOMPARE(fx->state.userCode, QStringLiteral("zl"));
        QCOMPARE(fx->state.mayEdit, QStringLiteral("不允许"));

        // 档案管理 shows because one of its commands is granted
        const QStringList shownItems{"N3", "N4", "N34"};
        QStringList shown;
        for (const MenuEntry& e : menuTable())
            if (main.menuAction(e.item)->isVisible())
                shown << e.item;
        QCOMPARE(shown, shownItems);
        QStringList buttons;
        for (const ToolbarEntry& t : toolbarTable()) {
            QToolButton* b = main.toolButton(t.button);
            if (b->isVisibleTo(b->parentWidget()))
                buttons << t.button;
        }
        QCOMPARE(buttons, (QStringList{"SpeedButton2", "SpeedButton3", "SpeedButton16"}));
    }
};

QTEST_MAIN(TestUserRights)
#include "test_userrights.moc"
