// The user list with its editor and rights editor: the admin row protected,
// delete, edit of a user deleted meanwhile, clearing a password as the
// built-in administrator and as a normal user, and the rights of the user
// highlighted shown and saved onto that same user, named by the captions.
#include "admin/right_fr.h"
#include "admin/useraed_fr.h"
#include "admin/users_fr.h"
#include "controls.h"
#include "data/query.h"
#include "fixture.h"
#include "rows.h"
#include "widgets/datagrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace hb;

// Each slot gets a fresh ProgramDirFixture from init, holding the admin row plus the two users
// inserted there. ModalDriver records the message texts and dialogs the windows raise and answers
// them, so the tests run without a person clicking.
class TestUsers : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;
    // Counts calls to the list's password-window callback. init resets it, so each slot starts at
    // zero; nothingChosen expects it to stay 0.
    int passwordWindows = 0;

    std::unique_ptr<Tusers_form> list()
    {
        // The callback only counts, so no real password window opens and a test can still see
        // whether the list tried to open one.
        auto w = std::make_unique<Tusers_form>(fx->ctx(), [this](QWidget*) { ++passwordWindows; });
        w->show();
        return w;
    }
    // Clicks the row of a user code.
    void click(Tusers_form& w, const char* code)
    {
        // Scans every record of the grid's query for the given 助记码 and clicks that row by its 序列号.
        // A code with no row clicks nothing.
        auto* grid = child<DataGrid>(w, "cxGrid1");
        data::Query* q = grid->query();
        for (int r = 0; r < q->recordCount(); ++r)
            if (q->value(r, q->columnIndex(QStringLiteral("助记码"))).toString() == QLatin1String(code))
                clickRow(grid, q->value(r, q->columnIndex(QStringLiteral("序列号"))).toString());
    }
    // Moves the highlight with the arrow keys: "up", "down" in order.
    void move(Tusers_form& w, const QString& moves)
    {
        QTableView* view = child<DataGrid>(w, "cxGrid1")->view();
        // SkipEmptyParts makes an empty string mean no moves. Any word other than "up" counts as
        // down. For example, "down up up" from wang goes to li, back to wang, then to admin.
        for (const QString& m : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            QTest::keyClick(view, m == QLatin1String("up") ? Qt::Key_Up : Qt::Key_Down);
    }
    void press(Tusers_form& w, const char* button) { child<QToolButton>(w, button)->click(); }
    QString cell(const char* column, const char* code)
    {
        // Reads one column of one user straight from the database. Both column and code are
        // spliced into the SQL text, so they must be plain identifiers and codes without quotes.
        return fx->scalar(QStringLiteral("select %1 from USERS where 助记码='%2'").arg(QString::fromUtf8(column), QLatin1String(code))).toString();
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        passwordWindows = 0;
        // Together with admin this gives three users, which failedSave's count of 3 relies on. The
        // stored rights '011' and '0001' are what rightsOfTheHighlightedUser and failedSave
        // compare against.
        fx->exec(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令,权限) values "
                                "('U1','wang','小王','abc','011'),('U2','li','小李','xyz','0001')"));
    }
    void cleanup() { fx.reset(); }

    // With no row chosen, the four buttons together raise only two copies of the prompt, open no
    // modal window and never reach the password callback.
    void nothingChosen()
    {
        ModalDriver driver;
        auto w = list();
        press(*w, "SpeedButton18");
        press(*w, "SpeedButton1");
        press(*w, "SpeedButton2");
        press(*w, "SpeedButton5");
        // The braced list sits in parentheses so its comma is not read as a separator of the
        // QCOMPARE macro's arguments.
        QCOMPARE(driver.texts(), (QStringList{"请先选择一个要授权的用户！", "请先选择一个要授权的用户！"}));
        QVERIFY(driver.modalsOpened.isEmpty());
        QCOMPARE(passwordWindows, 0);
    }

    void adminRowProtected()
    {
        ModalDriver driver;
        auto w = list();
        click(*w, "admin");
        press(*w, "SpeedButton2");
        press(*w, "SpeedButton5");
        QCOMPARE(driver.texts(), (QStringList{"超级管理员不允许修改！", "超级管理员不允许删除！"}));
        // The count of 1 shows that the refused delete left admin in place.
        QCOMPARE(fx->count(QStringLiteral("USERS"), QStringLiteral("助记码='admin'")), 1);
    }

    // The list shows admin (管理员 by code "admin"), 小王 (wang), 小李 (li).
    // The rights editor shows and saves the rights of the user highlighted,
    // whom both captions name.
    void rightsOfTheHighlightedUser_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // The editor shows li's stored '0001' as "0101" padded with 41 zeros to 45 characters.
        // Admin's row shows 45 ones.
        QTest::newRow("clicked") << "li" << "" << "li" << "小李" << QStringLiteral("0101") + QString(41, QLatin1Char('0'));
        QTest::newRow("down to the next user")
            << "wang" << "down" << "li" << "小李" << QStringLiteral("0101") + QString(41, QLatin1Char('0'));
        QTest::newRow("up to the protected row") << "wang" << "up" << "admin" << "admin" << QString(45, QLatin1Char('1'));
    }
    void rightsOfTheHighlightedUser()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, moves);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const QStringList codes{"admin", "wang", "li"};
        QStringList before;
        // Snapshot every user's rights before any window opens, so that afterwards the user not
        // highlighted can be compared with exactly what they had.
        for (const QString& c : codes)
            before << cell("权限", c.toLatin1().constData());
        ModalDriver driver;
        QString seen, caption;
        // The handler records what the editor shows and its title, clears every box and saves.
        // Afterwards only the highlighted user's row may be 45 zeros.
        driver.onModal([&](QDialog* d) {
            auto* r = qobject_cast<Tright_form*>(d);
            seen = r->rightsString();
            caption = r->windowTitle();
            r->setAll(false);
            child<QPushButton>(r, "suiButton1")->click();
            return r->result();
        });
        auto w = list();
        click(*w, clicked.toLatin1().constData());
        move(*w, moves);
        QCOMPARE(w->windowTitle(), QStringLiteral("用户权限管理      当前用户：") + name);
        // The state's user code follows the highlight, so moving with the arrow keys, not only
        // clicking, changes whom the rights editor targets.
        QCOMPARE(fx->state.userCode, code);
        press(*w, "SpeedButton18");
        // For li this caption reads 更改权限      用户：小李（li）.
        QCOMPARE(caption, QStringLiteral("更改权限      用户：%1（%2）").arg(name, code));
        QCOMPARE(seen, shown);
        QCOMPARE(driver.lastText(), QStringLiteral("保存成功！"));
        for (int i = 0; i < codes.size(); ++i)
            QCOMPARE(cell("权限", codes[i].toLatin1().constData()),
                     codes[i] == code ? QString(45, QLatin1Char('0')) : before[i]);
    }

    // "删除" takes the user highlighted, named in the question; the protected
    // row is refused only when it is the one highlighted.
    void deleteTheHighlightedUser_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("left");
        // left holds the remaining codes, sorted. Its comma count plus one gives the grid's
        // expected row count, so "admin,li" means 2 rows.
        QTest::newRow("clicked") << "wang" << "" << QStringList{"确定要删除此条记录吗？\n用户：小王（wang）"} << "admin,li";
        QTest::newRow("down after the click")
            << "wang" << "down" << QStringList{"确定要删除此条记录吗？\n用户：小李（li）"} << "admin,wang";
        // The click lands on the protected row, but the highlight moves down to wang, so wang is
        // asked about and deleted.
        QTest::newRow("admin clicked, then down")
            << "admin" << "down" << QStringList{"确定要删除此条记录吗？\n用户：小王（wang）"} << "admin,li";
        QTest::newRow("down, then up to admin")
            << "wang" << "down up up" << QStringList{"超级管理员不允许删除！"} << "admin,li,wang";
    }
    void deleteTheHighlightedUser()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, moves);
        QFETCH(QStringList, messages);
        QFETCH(QString, left);
        ModalDriver driver;
        auto w = list();
        click(*w, clicked.toLatin1().constData());
        move(*w, moves);
        press(*w, "SpeedButton5");
        QCOMPARE(driver.texts(), messages);
        // The subquery orders by 助记码, so the joined list compares in a fixed order whatever the
        // insert order was.
        QCOMPARE(fx->scalar(QStringLiteral("select group_concat(助记码) from (select 助记码 from USERS order by 助记码)")).toString(),
                 left);
        // The grid must show as many rows as remain in the table, so the list's query has to be
        // refreshed after a delete.
        QCOMPARE(child<DataGrid>(*w, "cxGrid1")->query()->recordCount(), int(left.count(QLatin1Char(',')) + 1));
    }

    void deleteThenEditAUserDeletedMeanwhile()
    {
        ModalDriver driver;
        // Confirms the delete question. The modal handler then fills in the edit window opened
        // later for li and saves it.
        driver.answer(true);
        driver.onModal([&](QDialog* d) {
            auto* e = qobject_cast<Tuseraed_form*>(d);
            child<QLineEdit>(e, "suiEdit1")->setText(QStringLiteral("new"));
            child<QPushButton>(e, "suiButton1")->click();
            return e->result();
        });
        auto w = list();
        click(*w, "wang");
        press(*w, "SpeedButton5");
        QCOMPARE(fx->count(QStringLiteral("USERS"), QStringLiteral("助记码='wang'")), 0);
        click(*w, "li");
        // The row vanishes while the grid still shows li. The edit window still opens, but saving
        // must report the deletion and write nothing.
        fx->exec(QStringLiteral("delete from USERS where 助记码='li'")); // by another workstation
        press(*w, "SpeedButton2");
        QCOMPARE(driver.modalsOpened, QStringList{"Tuseraed_form"});
        QCOMPARE(driver.lastText(), QStringLiteral("该用户已被删除，没有保存！"));
        QCOMPARE(fx->count(QStringLiteral("USERS"), QStringLiteral("助记码='new'")), 0);
    }

    // Ticking a box in the tree cascades as the rights tree does.
    void tickingInTheTree()
    {
        ModalDriver driver;
        Tright_form r(fx->ctx(), QStringLiteral("wang"), QStringLiteral("小王（wang）"), QString());
        auto* tree = child<QTreeWidget>(r, "RzCheckTree1");
        // Item 0 is the menu root and has no check box, so the first group with boxes is item 1.
        QTreeWidgetItem* basic = tree->topLevelItem(1);
        QCOMPARE(basic->text(0), QStringLiteral("基本参数(&B)"));
        QVERIFY(tree->topLevelItem(0)->data(0, Qt::CheckStateRole).isNull()); // 权限菜单 without a box
        // Ticking one child leaves the parent partly checked. Ticking the parent ticks every
        // child, including child 12. Unticking it and then ticking child 0 leaves only that one
        // child ticked.
        basic->child(0)->setCheckState(0, Qt::Checked); // 参数设定
        QCOMPARE(basic->checkState(0), Qt::PartiallyChecked);
        basic->setCheckState(0, Qt::Checked);
        QCOMPARE(basic->child(12)->checkState(0), Qt::Checked);
        basic->setCheckState(0, Qt::Unchecked);
        basic->child(0)->setCheckState(0, Qt::Checked);
        child<QPushButton>(r, "suiButton1")->click();
        // The saved string has 45 characters, with only the second and third set.
        QCOMPARE(cell("权限", "wang"), QStringLiteral("011") + QString(42, QLatin1Char('0')));
        QCOMPARE(driver.lastText(), QStringLiteral("保存成功！"));
    }

    // A save the database refuses: the failure is reported, the window stays
    // open with what was typed, and the user table is as it was.
    void failedSave_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("user editor, add") << "增加";
        QTest::newRow("user editor, edit") << "修改";
        QTest::newRow("rights editor") << "权限";
    }
    void failedSave()
    {
        QFETCH(QString, window);
        // Installs refusals named refuse_insert and refuse_update, which fire before each insert
        // and update on USERS with "disk full". Both the add and the edit path therefore fail.
        for (const char* when : {"insert", "update"})
            fx->refuseWrites(QStringLiteral("refuse_%1").arg(QLatin1String(when)),
                             QStringLiteral("before %1 on USERS").arg(QLatin1String(when)), QStringLiteral("disk full"));
        ModalDriver driver;
        std::unique_ptr<QDialog> w;
        // The rights editor ticks every box and the user editor gets an "x" typed in, so each
        // window has a change that its save would write.
        if (window == QLatin1String("权限")) {
            auto r = std::make_unique<Tright_form>(fx->ctx(), QStringLiteral("wang"), QStringLiteral("小王（wang）"), QString());
            r->setAll(true);
            w = std::move(r);
        } else {
            w = std::make_unique<Tuseraed_form>(fx->ctx(), window, QStringLiteral("U1"));
            QTest::keyClicks(child<QLineEdit>(w.get(), "suiEdit1"), QStringLiteral("x"));
        }
        w->show();
        child<QPushButton>(w.get(), "suiButton1")->click();
        QCOMPARE(driver.texts(), QStringList{"数据保存失败，请检查网络后重试！"});
        QCOMPARE(driver.shown.first().caption, QStringLiteral("错误"));
        QVERIFY(w->isVisible());
        // Three rows and wang's unchanged '011' show that nothing reached the table.
        QCOMPARE(fx->count(QStringLiteral("USERS")), 3);
        QCOMPARE(cell("权限", "wang"), QStringLiteral("011"));
    }

    void clearPassword_data()
    {
        QTest::addColumn<QString>("loggedIn");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("built-in administrator") << "管理员" << "wang" << "密码清空成功！" << true;
        QTest::newRow("normal user, other user") << "小李" << "wang" << "是否要清空 wang 的口令？" << false;
        QTest::newRow("normal user, admin") << "小李" << "admin" << "不能对管理员执行此操作！" << false;
    }
    void clearPassword()
    {
        QFETCH(QString, loggedIn);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, cleared);
        // Giving admin a password first lets the "normal user, admin" row check that the refusal
        // left it set.
        fx->exec(QStringLiteral("update USERS set 口令='p' where 助记码='admin'"));
        // Whether clearing goes through without a question depends on this logged-in name.
        fx->state.userName = loggedIn;
        ModalDriver driver;
        auto w = list();
        click(*w, code.toLatin1().constData());
        press(*w, "SpeedButton3");
        QCOMPARE(driver.lastText(), message);
        QCOMPARE(cell("口令", code.toLatin1().constData()).isEmpty(), cleared);
    }
};

QTEST_MAIN(TestUsers)
#include "test_users.moc"
