// The user table as the login reads it, without a window: the list of
// names, the check of name and password and the rights look-up.
#include "app/appstate.h"
#include "app/users.h"
#include "fixture.h"
#include "util/error.h"

#include <QTest>

using namespace hb;

// Each test starts from a new ProgramDirFixture holding the seeded admin row plus seven inserted
// rows, and cleanup drops it, so no test sees changes made by another.
class TestUsers : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // A new Users is built on the fixture's database for each call.
    Users users() { return Users(fx->dm().DataBase); }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        // Rows after the seeded admin: 助记码, 姓名, 口令, 部门, 权限, 修改档案.
        const char* rows[][6] = {
            {"zs", "张三", "123", "运输部", "10", "允许"},
            {"ls1", "李四", "1", "财务部", "", ""},
            {"ls2", "李四", "1", "财务部", "", ""},
            {"ww1", "王五", "a", "一队", "110", "不允许"},
            {"ww2", "王五", "b", "二队", "111", ""},
            {"bob", "Bob", "x", "", "1", ""},
            {"q", "O'Neil", "it's", "", "1111", ""},
        };
        // Single quotes in names and passwords are doubled so that O'Neil and it's go into the SQL
        // literal intact. 序列号 is S followed by the code, for example Szs.
        for (const auto& r : rows)
            fx->exec(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令,部门,权限,修改档案) values "
                                    "('S%1','%1','%2','%3','%4','%5','%6')")
                         .arg(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]).replace(QLatin1String("'"), QLatin1String("''")),
                              QString::fromUtf8(r[2]).replace(QLatin1String("'"), QLatin1String("''")),
                              QString::fromUtf8(r[3]), QString::fromUtf8(r[4]), QString::fromUtf8(r[5])));
    }
    void cleanup() { fx.reset(); }

    void namesInTableOrder()
    {
        // names() lists every row, duplicates included, in insertion order with the seeded admin
        // first. An empty table gives an empty list.
        QCOMPARE(users().names(), (QStringList{"admin", "张三", "李四", "李四", "王五", "王五", "Bob", "O'Neil"}));
        fx->exec(QStringLiteral("delete from USERS"));
        QCOMPARE(users().names(), QStringList());
    }

    // Only the exact pair counts: case and blanks on either value are not ignored, and empty input
    // is refused.
    void builtInAdministrator_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("builtIn");
        QTest::newRow("exact") << "ADMIN" << "plumox" << true;
        QTest::newRow("lower-case name") << "admin" << "plumox" << false;
        QTest::newRow("mixed-case name") << "Admin" << "plumox" << false;
        QTest::newRow("upper-case password") << "ADMIN" << "PLUMOX" << false;
        QTest::newRow("blank after the name") << "ADMIN " << "plumox" << false;
        QTest::newRow("blank before the password") << "ADMIN" << " plumox" << false;
        QTest::newRow("empty") << "" << "" << false;
    }
    void builtInAdministrator()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QTEST(Users::isBuiltInAdministrator(name, password), "builtIn");
        AppState s;
        s.userCode = QStringLiteral("old");
        Users::fillBuiltInAdministrator(s);
        QCOMPARE(s.userName, QStringLiteral("管理员"));
        QCOMPARE(s.userCode, QStringLiteral("old")); // the other values are left as they are
    }

    // check trims both values and compares them case-sensitively as plain text. It accepts only
    // when exactly one row matches, so two identical 李四 rows are refused, while the two 王五 rows
    // each match through their own password.
    void check_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code"); // empty: refused
        QTest::newRow("seeded admin, empty password") << "admin" << "" << "admin";
        QTest::newRow("normal user") << "张三" << "123" << "zs";
        QTest::newRow("blanks removed") << " 张三 " << "\t123 " << "zs";
        QTest::newRow("wrong password") << "张三" << "124" << "";
        QTest::newRow("empty password for a user who has one") << "张三" << "" << "";
        QTest::newRow("no such user") << "赵六" << "" << "";
        QTest::newRow("two rows with the same name and password") << "李四" << "1" << "";
        QTest::newRow("same name, own password 1") << "王五" << "a" << "ww1";
        QTest::newRow("same name, own password 2") << "王五" << "b" << "ww2";
        QTest::newRow("case of the name matters") << "bob" << "x" << "";
        QTest::newRow("case of the password matters") << "Bob" << "X" << "";
        QTest::newRow("quotes are plain text") << "O'Neil" << "it's" << "q";
        QTest::newRow("a wildcard is no wildcard") << "王%" << "a" << "";
        // Through check, ADMIN is looked up in the table like any other name and fails. Only
        // isBuiltInAdministrator recognises the built-in pair.
        QTest::newRow("built-in name is a table name here") << "ADMIN" << "plumox" << "";
    }
    void check()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, code);
        const std::optional<LoginUser> u = users().check(name, password);
        QCOMPARE(u.has_value(), !code.isEmpty());
        if (u)
            QCOMPARE(u->userCode, code);
    }

    // Assigning to the LoginUser base of AppState copies every login value, and readOnly() is true
    // for this user, whose 修改档案 is 不允许. Fields outside the base, such as companyName, keep their
    // value.
    void checkCopiesTheLoginValues()
    {
        const std::optional<LoginUser> u = users().check(QStringLiteral("王五"), QStringLiteral("a"));
        QVERIFY(u);
        AppState s;
        s.companyName = QStringLiteral("公司");
        static_cast<LoginUser&>(s) = *u;
        QCOMPARE(s.userCode, QStringLiteral("ww1"));
        QCOMPARE(s.userName, QStringLiteral("王五"));
        QCOMPARE(s.department, QStringLiteral("一队"));
        QCOMPARE(s.password, QStringLiteral("a"));
        QCOMPARE(s.mayEdit, QStringLiteral("不允许"));
        QVERIFY(s.readOnly());
        QCOMPARE(s.companyName, QStringLiteral("公司"));
    }

    // rights returns the 权限 of the first row with the trimmed name. It gives an empty string both
    // for an empty value and for a missing user, so the two cases cannot be told apart.
    void rights_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rights");
        QTest::newRow("one row") << "张三" << "10";
        QTest::newRow("first of two rows") << "王五" << "110";
        QTest::newRow("name trimmed as the check trims it") << " 张三 " << "10";
        QTest::newRow("empty rights") << "李四" << "";
        QTest::newRow("no such user") << "赵六" << "";
        QTest::newRow("case matters") << "BOB" << "";
        QTest::newRow("quote in the name") << "O'Neil" << "1111";
    }
    void rights()
    {
        QFETCH(QString, name);
        QTEST(users().rights(name), "rights");
    }

    // A user table from before the upgrade (no 修改档案): the check reports
    // the data layer's error instead of logging in half.
    void oldTableIsAnError()
    {
        // With the column gone, check throws hb::Error, while rights, which reads only 权限, still
        // answers 10.
        fx->exec(QStringLiteral("alter table USERS drop column 修改档案"));
        QVERIFY_THROWS_EXCEPTION(hb::Error, users().check(QStringLiteral("张三"), QStringLiteral("123")));
        QCOMPARE(users().rights(QStringLiteral("张三")), QStringLiteral("10"));
    }
};

QTEST_MAIN(TestUsers)
#include "test_users.moc"
