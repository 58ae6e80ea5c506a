// The upgrade window and the SQL console: the upgrade on an old database and
// twice, the login's upgrade with the console and the photo clearing off, the
// photo clearing answered both ways, and statements run in the console.
#include "admin/sql_fr.h"
#include "admin/up_fr.h"
#include "controls.h"
#include "data/query.h"
#include "fixture.h"
#include "app/appstate.h"
#include "widgets/datagrid.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace hb;

class TestUpSql : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->exec(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令) values ('U1','wang','小王','abc')"));
    }
    void cleanup() { fx.reset(); }

    void upgradeFromTheLoginThenAgain()
    {
        fx->exec(QStringLiteral("alter table USERS drop column 修改档案"));
        fx->dm().DataBase.forgetSchema();
        ModalDriver driver;
        Tup_form w(fx->ctx()); // nobody logged in
        QVERIFY(!child<QPushButton>(w, "suiButton4")->isEnabled());
        QVERIFY(!child<QPushButton>(w, "suiButton5")->isEnabled());
        auto* run = child<QPushButton>(w, "suiButton1");
        QVERIFY(run->isEnabled());
        run->click();
        QCOMPARE(driver.lastText(), QStringLiteral("数据库升级成功！"));
        QCOMPARE(fx->scalar(QStringLiteral("select 修改档案 from USERS where 助记码='wang'")).toString(), QStringLiteral("不允许"));
        QCOMPARE(fx->scalar(QStringLiteral("select 修改档案 from USERS where 助记码='admin'")).toString(), QStringLiteral("允许"));
        run->click();
        QCOMPARE(driver.lastText(), QStringLiteral("数据库已经级过了，不能重复操作！！"));
    }

    void clearPhotos_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("确定") << true;
        QTest::newRow("取消") << false;
    }
    void clearPhotos()
    {
        QFETCH(bool, confirm);
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("insert into carinfo (序列号,编号,照片2) values ('S1',10000,:p)"));
        q.setParam(QStringLiteral("p"), QByteArray(1000, 'x'));
        q.execute();
        fx->state.userName = QStringLiteral("管理员");
        ModalDriver driver;
        driver.answer(confirm);
        Tup_form w(fx->ctx());
        child<QPushButton>(w, "suiButton5")->click();
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("照片2 is null")), confirm ? 1 : 0);
        QCOMPARE(driver.lastText(), confirm ? QStringLiteral("照片清除完成！") : QStringLiteral("确定要清空所有照片吗，清空后不可复原！"));
        // asked with the warning icon: it cannot be undone
        QCOMPARE(driver.shown.first().kind, msg::Kind::Question);
        QVERIFY(driver.shown.first().warningIcon);
    }

    void console_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("rows"); // -1: no grid
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("users");
        QTest::newRow("select") << "select * from USERS" << 2 << "执行完毕！" << 2;
        QTest::newRow("dialect") << "select top 1 len(姓名) as n from USERS" << 1 << "执行完毕！" << 2;
        QTest::newRow("delete") << "delete from USERS where 助记码='wang'" << -1 << "执行完毕！" << 1;
        QTest::newRow("syntax error") << "delet from USERS" << -1 << "syntax error" << 2;
        QTest::newRow("failing part undone") << "delete from USERS; insert into NOSUCH values (1)" << -1 << "NOSUCH" << 2;
        QTest::newRow("vacuum") << "VACUUM" << -1 << "执行完毕！" << 2;
        QTest::newRow("delete, then vacuum") << "delete from USERS where 助记码='wang'; vacuum" << -1 << "执行完毕！" << 1;
        // The console speaks the engine's own language: the server has no
        // such trigger and says so in its words.
        QTest::newRow("trigger with inner statements")
            << "create trigger t1 after delete on LOG begin delete from DM_DXB; end; drop trigger t1" << -1
            << (test::onServer() ? "syntax error" : "执行完毕！") << 2;
        QTest::newRow("rows beyond the bound")
            << "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x < 12345) SELECT x FROM c" << 10000
            << "共 12345 行，只显示前 10000 行" << 2;
    }
    void console()
    {
        QFETCH(QString, sql);
        QFETCH(int, rows);
        QFETCH(QString, message);
        QFETCH(int, users);
        ModalDriver driver;
        Tsql_form w(fx->ctx());
        auto* memo = child<QPlainTextEdit>(w, "suiMemo1");
        memo->setPlainText(sql);
        QTest::keyClick(memo, Qt::Key_Return); // no line break from Enter
        QCOMPARE(memo->toPlainText(), sql);
        child<QPushButton>(w, "suiButton1")->click();
        QVERIFY2(driver.lastText().contains(message), qPrintable(driver.lastText()));
        auto* grid = child<DataGrid>(w, "DBGrid1");
        QCOMPARE(grid->query()->isActive() ? grid->query()->recordCount() : -1, rows);
        QCOMPARE(fx->count(QStringLiteral("USERS")), users);
    }

    // A table dropped in the console is made again, empty, at the next
    // start, which says which; the other tables keep their rows.
    void droppedTableMadeAgainAtTheNextStart()
    {
        ModalDriver driver;
        {
            Tsql_form w(fx->ctx());
            child<QPlainTextEdit>(w, "suiMemo1")->setPlainText(QStringLiteral("drop table DM_RY"));
            child<QPushButton>(w, "suiButton1")->click();
            QCOMPARE(driver.lastText(), QStringLiteral("执行完毕！"));
        }
        fx->dm().DataBase.close();
        AppState state;
        TDM next(fx->dir(), state);
        const StartupReport report = next.DataModuleCreate();
        QVERIFY(next.DataBase.isOpen());
        QCOMPARE(report.errors.size(), 1);
        QVERIFY2(report.errors.first().contains(QStringLiteral("DM_RY")) && report.errors.first().contains(QStringLiteral("空表")),
                 qPrintable(report.errors.first()));
        QCOMPARE(next.DataBase.columns(QStringLiteral("DM_RY")).size(), 4);
        data::Query users(next.DataBase);
        users.setSql(QStringLiteral("select * from USERS"));
        users.open();
        QCOMPARE(users.recordCount(), 2);
        next.DataBase.close();
        AppState again;
        TDM third(fx->dir(), again);
        QVERIFY(third.DataModuleCreate().errors.isEmpty()); // said once
    }

    // An endless statement: "停止" stops it, the window answers again, the
    // grid holds at most the bound of rows and the note says how many were read.
    void endlessStatementStopped_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("rowForm");
        QTest::newRow("count") << "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c" << false;
        QTest::newRow("rows") << "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT x FROM c" << true;
        QTest::newRow("insert") << "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) INSERT INTO DM_DXB (类别) SELECT x FROM c" << false;
    }
    void endlessStatementStopped()
    {
        QFETCH(QString, sql);
        QFETCH(bool, rowForm);
        ModalDriver driver;
        Tsql_form w(fx->ctx());
        w.show();
        child<QPlainTextEdit>(w, "suiMemo1")->setPlainText(sql);
        auto* run = child<QPushButton>(w, "suiButton1");
        auto* stop = child<QPushButton>(w, "suiButton3");
        auto* close = child<QPushButton>(w, "suiButton2");
        QVERIFY(!stop->isEnabled());
        bool seenRunning = false;
        // Pressed while the statement runs (the window lets events through).
        QTimer::singleShot(300, &w, [&] {
            seenRunning = stop->isEnabled() && !run->isEnabled() && !close->isEnabled();
            QTest::keyClick(&w, Qt::Key_Escape); // does not close a running console
            QTest::mouseClick(stop, Qt::LeftButton);
        });
        QTest::mouseClick(run, Qt::LeftButton);
        QVERIFY(seenRunning);
        QVERIFY(w.isVisible());
        QVERIFY(run->isEnabled() && !stop->isEnabled());
        QVERIFY2(driver.lastText().contains(QStringLiteral("已停止")), qPrintable(driver.lastText()));
        auto* grid = child<DataGrid>(w, "DBGrid1");
        if (rowForm && !test::onServer()) { // the server gives its rows whole: a stopped select shows none
            QVERIFY(grid->query()->isActive());
            QVERIFY(grid->query()->recordCount() <= 10000);
            QVERIFY(grid->query()->recordCount() > 0);
        }
        QCOMPARE(fx->count(QStringLiteral("DM_DXB")), 0); // a stopped insert is undone
    }
};

QTEST_MAIN(TestUpSql)
#include "test_upsql.moc"
