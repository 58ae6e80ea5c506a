// The administration store without any window: the rights tree and its
// strings, the user table, the password change, the schema upgrade, the
// photo clearing, the SQL console, and the data clear and restore.
#include "admin/adminstore.h"
#include "admin/rightstree.h"
#include "app/menutable.h"
#include "data/query.h"
#include "fixture.h"
#include "util/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>
#include <QFile>
#include <QTest>

using namespace hb;

namespace {

// Gives the rights position of a menu item, looked up by its code in the menu table. The code is
// expected to be in the table.
int node(const char* item)
{
    return menuTable()[size_t(menuIndex(QString::fromLatin1(item)))].position;
}

// The node of the rights tree that a rights position belongs to.
int nodeAt(int position)
{
    // Scans every node of a fresh tree for the one whose position matches, and returns -1 when
    // none does.
    const RightsTree tree;
    for (int n = 0; n < tree.count(); ++n)
        if (RightsTree::position(n) == position)
            return n;
    return -1;
}

// Builds a string of rightsNodeCount() zeros with a '1' at each 1-based position. For example, {2,
// 3} gives "0110" followed by zeros.
QString withOnes(const QList<int>& positions)
{
    QString s(rightsNodeCount(), QLatin1Char('0'));
    for (int p : positions)
        s[p - 1] = QLatin1Char('1');
    return s;
}

// Lists the names of all files in the backup folder. The list is empty when the folder does not
// exist.
QStringList backups(const ProgramDirFixture& fx)
{
    return QDir(fx.file(QStringLiteral("备份"))).entryList(QDir::Files);
}

} // namespace

// init gives each test a fresh fixture, a store on its data module and two users. wang has
// password abc and 修改档案 '不允许'; li has an empty password and '允许'. Together with the admin row this
// makes three USERS rows. cleanup resets the store before the fixture because the store was built
// on the fixture's data module.
class TestStore : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;
    std::unique_ptr<AdminStore> store;

    QString cell(const char* column, const QString& code)
    {
        // Both the column and the code are spliced into the SQL text, so the column must be a real
        // column name. An empty code matches no row.
        return fx->scalar(QStringLiteral("select %1 from USERS where 助记码='%2'").arg(QString::fromUtf8(column), code)).toString();
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        store = std::make_unique<AdminStore>(fx->dm());
        fx->exec(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令,权限,修改档案) values "
                                "('U1','wang','小王','abc','','不允许'),('U2','li','小李','','','允许')"));
    }
    void cleanup()
    {
        store.reset();
        fx.reset();
    }

    void rightsStrings_data()
    {
        // Each row loads stored, then applies all, then ticks each node in tick. saved is the
        // string the tree must give back.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("tick");
        QTest::addColumn<int>("all"); // 0: no, 1: tick all, -1: untick all
        QTest::addColumn<QString>("saved");
        const int n = rightsNodeCount();
        QTest::newRow("new user") << QString() << QList<int>{} << 0 << QString(n, QLatin1Char('0'));
        // Ticking N2 alone also marks its menu, so the saved string has positions 2 and 3.
        QTest::newRow("only 参数设定") << QString() << QList<int>{node("N2")} << 0 << withOnes({2, 3});
        QTest::newRow("全选") << QString() << QList<int>{} << 1 << QString(n, QLatin1Char('1'));
        QTest::newRow("取消") << QString(n, QLatin1Char('1')) << QList<int>{} << -1 << QString(n, QLatin1Char('0'));
        // A parent stored as ticked with no ticked child is dropped when the tree is saved.
        QTest::newRow("parent without children")
            << QStringLiteral("01") + QString(n - 2, QLatin1Char('0')) << QList<int>{} << 0 << QString(n, QLatin1Char('0'));
        // Ticking all three children of a menu also marks the menu, A1.
        QTest::newRow("all children of a menu") << QString() << QList<int>{node("N28"), node("N29"), node("N27")} << 0
                                                << withOnes({node("A1"), node("N28"), node("N29"), node("N27")});
        // Characters past the tree's length are ignored, so the string comes back at n characters.
        QTest::newRow("longer string ignored")
            << QString(n + 5, QLatin1Char('1')) << QList<int>{} << 0 << QString(n, QLatin1Char('1'));
        // The root alone keeps its '1' at position 1, unlike the childless parent in the row
        // above.
        QTest::newRow("root alone") << QStringLiteral("1") << QList<int>{} << 0 << withOnes({1});
        // A string stored before 自动提醒 existed grants it nothing; once
        // saved it says so at its own position, after all the others.
        QTest::newRow("stored before 自动提醒")
            << QString(44, QLatin1Char('1')) << QList<int>{} << 0 << QString(44, QLatin1Char('1')) + QLatin1Char('0');
        QTest::newRow("自动提醒 ticks its menu")
            << QString() << QList<int>{node("N44")} << 0 << withOnes({node("N10"), node("N44")});
    }
    void rightsStrings()
    {
        QFETCH(QString, stored);
        QFETCH(QList<int>, tick);
        QFETCH(int, all);
        QFETCH(QString, saved);
        RightsTree tree;
        // The tree has 45 nodes. The 44-character row above is a string from before the last node.
        QCOMPARE(tree.count(), 45);
        tree.load(stored);
        if (all)
            tree.setAll(all > 0);
        for (int k : tick)
            tree.set(nodeAt(k), true);
        QCOMPARE(tree.rightsString(), saved);
    }

    void treeShowsPartlyTickedParent()
    {
        RightsTree tree;
        // Node 0, the root, has no check box.
        QCOMPARE(tree.state(0), RightsTree::State::NoBox);
        tree.set(nodeAt(node("N2")), true);
        // One ticked child makes N1 partly ticked. Its caption keeps the accelerator marker.
        QCOMPARE(tree.state(nodeAt(node("N1"))), RightsTree::State::Partly);
        QCOMPARE(tree.caption(nodeAt(node("N1"))), QStringLiteral("基本参数(&B)"));
        // Ticking a parent ticks all its children, N9 among them.
        tree.set(nodeAt(node("N1")), true);
        QCOMPARE(tree.state(nodeAt(node("N9"))), RightsTree::State::Ticked);
    }

    // The editor's ticks, saved and read back by the login, show exactly
    // the ticked commands and their menus.
    void rightsRoundTrip()
    {
        RightsTree tree;
        tree.set(nodeAt(node("N6")), true);
        tree.set(nodeAt(node("N19")), true);
        // saveRights returns the number of rows changed, here one for wang.
        QCOMPARE(store->saveRights(QStringLiteral("wang"), tree.rightsString()), 1);
        const auto visible = menuVisibility(store->rightsOf(QStringLiteral("wang")));
        QStringList shown;
        for (size_t i = 0; i < visible.size(); ++i)
            if (visible[i])
                shown << menuTable()[i].item;
        // Only N6 and N19 and their menus N1 and N10 are shown, in menu-table order.
        QCOMPARE(shown, (QStringList{"N1", "N6", "N10", "N19"}));
        RightsTree again;
        again.load(store->rightsOf(QStringLiteral("wang")));
        QCOMPARE(again.rightsString(), tree.rightsString());
    }

    void rightsSavedOnEveryRowOfTheCodeAndNoneForAnUnknownCode()
    {
        fx->exec(QStringLiteral("insert into USERS (序列号,助记码,姓名) values ('U3','wang','王二')"));
        // Every row with the code gets the string, so two rows change. An unknown code changes
        // none and returns 0.
        QCOMPARE(store->saveRights(QStringLiteral("wang"), QStringLiteral("011")), 2);
        QCOMPARE(fx->count(QStringLiteral("USERS"), QStringLiteral("权限='011'")), 2);
        QCOMPARE(store->saveRights(QStringLiteral("gone"), QStringLiteral("011")), 0);
    }

    void usersAddedEditedDeleted()
    {
        const UserFields f{QStringLiteral("zhao"), QStringLiteral("小赵"), QStringLiteral("女"), QStringLiteral("财务"),
                           QStringLiteral("会计"), QStringLiteral("允许")};
        const QString serial = store->addUser(f);
        // The new serial has three characters.
        QCOMPARE(serial.size(), 3);
        QCOMPARE(store->user(serial).name, f.name);
        // A new user starts with no password and no rights.
        QCOMPARE(cell("口令", QStringLiteral("zhao")), QString());
        QCOMPARE(cell("权限", QStringLiteral("zhao")), QString());
        UserFields g = f;
        g.post = QStringLiteral("出纳");
        QVERIFY(store->updateUser(serial, g));
        QCOMPARE(cell("岗位", QStringLiteral("zhao")), QStringLiteral("出纳"));
        QVERIFY(store->deleteUser(serial));
        // a user deleted meanwhile: nothing changes and the caller is told
        QVERIFY(!store->updateUser(serial, g));
        QVERIFY(!store->deleteUser(serial));
        QCOMPARE(store->user(serial).code, QString());
        QCOMPARE(fx->count(QStringLiteral("USERS"), QStringLiteral("助记码='zhao'")), 0);
    }

    void adminRowNeverDeleted()
    {
        const QString serial = fx->scalar(QStringLiteral("select 序列号 from USERS where 助记码='admin'")).toString();
        QVERIFY(!serial.isEmpty());
        // The check compares case-sensitively, so only "admin" is protected.
        QVERIFY(AdminStore::isProtected(QStringLiteral("admin")));
        QVERIFY(!AdminStore::isProtected(QStringLiteral("Admin")));
        QVERIFY(!store->deleteUser(serial));
        QCOMPARE(fx->count(QStringLiteral("USERS"), QStringLiteral("助记码='admin'")), 1);
    }

    void passwordCleared()
    {
        // Returns one changed row, after which the stored password is empty.
        QCOMPARE(store->clearPassword(QStringLiteral("wang")), 1);
        QCOMPARE(cell("口令", QStringLiteral("wang")), QString());
    }

    void passwordChange_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("stored");
        const int changed = int(PasswordChange::Changed);
        QTest::newRow("changed") << "wang" << "abc" << "xyz" << "xyz" << changed << "xyz";
        QTest::newRow("old case differs") << "wang" << "ABC" << "xyz" << "xyz" << int(PasswordChange::WrongOld) << "abc";
        // The old password is compared exactly, with no trimming, unlike the lock screen.
        QTest::newRow("old with blank") << "wang" << "abc " << "xyz" << "xyz" << int(PasswordChange::WrongOld) << "abc";
        QTest::newRow("confirmation differs") << "wang" << "abc" << "xyz" << "xy" << int(PasswordChange::Mismatch) << "abc";
        QTest::newRow("empty new password") << "wang" << "abc" << "" << "" << changed << "";
        // The new password is stored with its leading blank.
        QTest::newRow("blank kept") << "wang" << "abc" << " x" << " x" << changed << " x";
        // li's password is set to NULL before each row, and a NULL old password counts as empty.
        QTest::newRow("null stored is empty") << "li" << "" << "p" << "p" << changed << "p";
        // An empty code gives NoUser and stores nothing. cell then finds no row, and the result is
        // empty.
        QTest::newRow("built-in administrator: no code") << "" << "" << "p" << "p" << int(PasswordChange::NoUser) << "";
    }
    void passwordChange()
    {
        QFETCH(QString, code);
        QFETCH(QString, old);
        QFETCH(QString, fresh);
        QFETCH(QString, confirm);
        QFETCH(int, result);
        QFETCH(QString, stored);
        fx->exec(QStringLiteral("update USERS set 口令=NULL where 助记码='li'"));
        QCOMPARE(int(store->changePassword(code, old, fresh, confirm)), result);
        QCOMPARE(cell("口令", code), stored);
    }

    void secondPasswordChangeInARow()
    {
        QCOMPARE(store->changePassword(QStringLiteral("wang"), QStringLiteral("abc"), QStringLiteral("n1"), QStringLiteral("n1")),
                 PasswordChange::Changed);
        QCOMPARE(store->changePassword(QStringLiteral("wang"), QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n2")),
                 PasswordChange::Changed);
        QCOMPARE(cell("口令", QStringLiteral("wang")), QStringLiteral("n2"));
    }

    void upgradeOnceThenRefused()
    {
        // upgrade returns false when the column already exists.
        QVERIFY(!store->upgrade()); // the current schema has the column
        fx->exec(QStringLiteral("alter table USERS drop column 修改档案"));
        // After the column is dropped directly, forgetSchema lets upgrade see the column as
        // missing.
        fx->dm().DataBase.forgetSchema();
        QVERIFY(store->upgrade());
        // The upgrade sets 允许 for admin and 不允许 for the others, including li, which had 允许 before
        // the drop.
        QCOMPARE(cell("修改档案", QStringLiteral("admin")), QStringLiteral("允许"));
        QCOMPARE(cell("修改档案", QStringLiteral("li")), QStringLiteral("不允许"));
        fx->exec(QStringLiteral("update USERS set 修改档案='允许' where 助记码='wang'"));
        // A second upgrade returns false and keeps a value set since the first one.
        QVERIFY(!store->upgrade());
        QCOMPARE(cell("修改档案", QStringLiteral("wang")), QStringLiteral("允许"));
    }

    void photosCleared()
    {
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("insert into carinfo (序列号,编号,照片1,照片3) values ('S1',10000,:p,:p)"));
        // Both photo columns get the same 200000-byte blob, 400000 bytes in all.
        q.setParam(QStringLiteral("p"), QByteArray(200000, 'x'));
        q.execute();
        const qint64 before = QFileInfo(fx->file(QStringLiteral("DB.mdb"))).size();
        store->clearPhotos();
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("照片1 is null and 照片2 is null and 照片3 is null")), 1);
        if (!test::onServer()) // the file gives the space back at once
            QVERIFY(QFileInfo(fx->file(QStringLiteral("DB.mdb"))).size() < before - 300000);
    }

    void consoleStatements()
    {
        fx->exec(QStringLiteral("insert into LOG (日期,事件) values ('2026-01-01','甲'),('2026-01-02','乙')"));
        // A statement that returns rows gives a row set; here it is the latest entry only.
        auto rows = store->runStatement(QStringLiteral("select top 1 * from LOG order by 日期 desc"));
        QVERIFY(rows);
        QCOMPARE(rows->recordCount(), 1);
        QCOMPARE(rows->text(QStringLiteral("事件")), QStringLiteral("乙"));
        // A statement that returns no rows gives null, but it still takes effect.
        QVERIFY(!store->runStatement(QStringLiteral("delete from LOG where 事件='甲'")));
        QCOMPARE(fx->count(QStringLiteral("LOG")), 1);
        // a failing statement is undone whole and its error reaches the caller
        QVERIFY_THROWS_EXCEPTION(data::DataError, store->runStatement(QStringLiteral("delete from LOG; insert into NOSUCH values (1)")));
        QCOMPARE(fx->count(QStringLiteral("LOG")), 1);
        // A misspelled keyword also throws DataError.
        QVERIFY_THROWS_EXCEPTION(data::DataError, store->runStatement(QStringLiteral("selec * from LOG")));
    }

    void dataClearedAfterABackup()
    {
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号) values ('S1',10005)"));
        fx->exec(QStringLiteral("insert into LOG (日期,事件) values ('2026-01-01','甲')"));
        fx->dm().settings().write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10006"));
        // clearData keeps a backup before emptying the tables and returns its path.
        const QString copy = store->clearData().backup;
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 0);
        QCOMPARE(fx->count(QStringLiteral("LOG")), 0);
        // USERS is kept: admin, wang and li.
        QCOMPARE(fx->count(QStringLiteral("USERS")), 3);
        QCOMPARE(fx->dm().settings().read(QStringLiteral("UserInfo"), QStringLiteral("bh")), QStringLiteral("10000"));
        QCOMPARE(backups(*fx).size(), 1);
        // The backup is named DB-, then eight digits, a dash, six digits and .mdb.
        QVERIFY(QFileInfo(copy).fileName().contains(QRegularExpression(QStringLiteral("^DB-\\d{8}-\\d{6}\\.mdb$"))));
        data::Database old;
        // The backup, opened on its own connection, still holds the one carinfo row.
        old.open(copy);
        data::Query q(old);
        q.setSql(QStringLiteral("select count(*) from carinfo"));
        q.open();
        QCOMPARE(q.value(0, 0).toInt(), 1);
    }

    void failingClearLeavesEverything()
    {
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号) values ('S1',10005)"));
        fx->exec(QStringLiteral("insert into YW_SMS (姓名) values ('M1')"));
        // A table the clear needs is missing, so it throws. The rows and the bh value must all
        // stay as they were.
        fx->exec(QStringLiteral("drop table DM_RY"));
        fx->dm().DataBase.forgetSchema();
        fx->dm().settings().write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10006"));
        QVERIFY_THROWS_EXCEPTION(data::DataError, store->clearData());
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 1);
        QCOMPARE(fx->count(QStringLiteral("YW_SMS")), 1);
        QCOMPARE(fx->dm().settings().read(QStringLiteral("UserInfo"), QStringLiteral("bh")), QStringLiteral("10006"));
    }

    void restoreRefused_data()
    {
        // The content column also drives how the file is made. "-" means no file is written;
        // "other", "no tables" and "newer" build SQLite files; "empty" makes a zero-byte file.
        QTest::addColumn<QByteArray>("content"); // empty: the current DB.mdb itself
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file") << QByteArray("not a database at all, just some text\n").repeated(50) << "不是本程序的数据库";
        // A 20-byte header in the Access style followed by 4000 zero bytes.
        QTest::newRow("Access file") << QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(4000, '\0') << "Access";
        QTest::newRow("current file") << QByteArray() << "当前使用的数据库";
        QTest::newRow("missing file") << QByteArray("-") << "找不到文件";
        QTest::newRow("other program") << QByteArray("other") << "不是本程序的数据库";
        QTest::newRow("empty file") << QByteArray("empty") << "文件是空的";
        QTest::newRow("database without tables") << QByteArray("no tables") << "没有任何数据表";
        QTest::newRow("newer version") << QByteArray("newer") << "较新版本";
    }
    void restoreRefused()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        // Skips only the row that restores the current DB.mdb itself.
        if (test::onServer() && content.isEmpty())
            QSKIP("on the server the folder's DB.mdb is not the database in use");
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号) values ('KEEP',10005)"));
        QString file = fx->file(QStringLiteral("old.mdb"));
        if (content.isEmpty()) {
            file = fx->file(QStringLiteral("DB.mdb"));
        } else if (content == "other" || content == "no tables" || content == "newer") {
            // "newer" starts from a real backup and raises user_version to 99. "other" adds a
            // foreign table, and "no tables" creates a table and drops it, which leaves a valid
            // file with no tables.
            if (content == "newer")
                QVERIFY(QFile::copy(store->backup(), file));
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open(file.toUtf8().constData(), &raw), SQLITE_OK);
            const char* sql = content == "other" ? "create table foo (a); insert into foo values (1);"
                            : content == "newer" ? "pragma user_version = 99;"
                                                 : "create table foo (a); drop table foo;";
            QCOMPARE(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(raw);
        } else if (content == "empty") {
            QFile f(file);
            // Opening the file for writing alone creates a zero-byte file.
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (content != "-") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        try {
            store->restore(file);
            // Any restore that returns counts as a failure.
            QFAIL("restored");
        } catch (const data::DataError& e) {
            QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
            // the message names the chosen file, never an internal one
            if (content != "-" && !content.isEmpty())
                QVERIFY2(e.text().contains(QDir::toNativeSeparators(file)) || reason == QStringLiteral("Access"), qPrintable(e.text()));
            QVERIFY(!e.text().contains(QStringLiteral("DB.mdb")));
        }
        const QByteArray chosen = content.isEmpty() || content == "-" ? QByteArray() : [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(fx->dm().DataBase.isOpen());
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='KEEP'")), 1);
        // No DB.mdb.restore file may be left in the folder.
        QVERIFY(!QFileInfo::exists(fx->file(QStringLiteral("DB.mdb.restore"))));
        // nothing is created in or beside the chosen file, and no backup is kept
        if (!chosen.isEmpty() || content == "empty") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), chosen);
        }
        // filter matches by substring, so a file made beside old.mdb, such as old.mdb-journal,
        // would lengthen the list.
        QCOMPARE(QDir(fx->dir()).entryList(QDir::Files).filter(QStringLiteral("old.mdb")),
                 content.isEmpty() || content == "-" ? QStringList() : QStringList{QStringLiteral("old.mdb")});
        // Only the "newer" row has a backup, the one store->backup() made to build the file, not
        // one made by the restore.
        QCOMPARE(backups(*fx).size(), content == "newer" ? 1 : 0);
    }

    void restoreGoodFile()
    {
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号) values ('OLD',10005)"));
        // backup returns the path of a copy that holds 'OLD'.
        const QString day = store->backup();
        fx->exec(QStringLiteral("delete from carinfo"));
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号) values ('NEW',10006)"));
        // restore returns the path of the backup it kept of the data it replaced, which is not the
        // chosen file.
        const QString copy = store->restore(day);
        QVERIFY(fx->dm().DataBase.isOpen());
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='OLD'")), 1);
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='NEW'")), 0);
        QVERIFY(copy != day);
        data::Database before;
        before.open(copy);
        data::Query q(before);
        q.setSql(QStringLiteral("select 序列号 from carinfo"));
        q.open();
        // That kept backup holds the replaced 'NEW' row.
        QCOMPARE(q.text(QStringLiteral("序列号")), QStringLiteral("NEW"));
    }
};

QTEST_MAIN(TestStore)
#include "test_store.moc"
