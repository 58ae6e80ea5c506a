// The upgrade window and the SQL console: the upgrade on an old database and
// twice, the login's upgrade with the console and the photo clearing off, the
// photo clearing answered both ways, and statements run in the console.
#include "admin/sql_fr.h"
#include "admin/up_fr.h"
#include "controls.h"
#include "data/query.h"
#include "fixture.h"
#include "widgets/datagrid.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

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
};

QTEST_MAIN(TestUpSql)
#include "test_upsql.moc"
