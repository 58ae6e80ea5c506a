// The settings dialog: what it shows, the save of every key in one write with
// the other lines kept, the balance query through the fake gateway, the skin
// and picture files copied into the program folder, and the database server's
// settings with their connection test (against the test server when one is
// named).
#include "app/inifile.h"
#include "controls.h"
#include "fakegateway.h"
#include "fixture.h"
#include "shell/config_fr.h"
#include "shell/main.h"
#include "testserver.h"
#include "util/pub.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <sys/stat.h>

using namespace hb;

namespace {

QString scrambled(const QString& plain)
{
    return pub::ScrambleText(plain, pub::CipherKey);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Replaces a box's text as a user does: select all, delete, type (Latin-1
// as key presses, other text as an input method delivers it).
void retype(QLineEdit* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    bool latin1 = true;
    for (const QChar c : text)
        latin1 = latin1 && c.unicode() < 0x100;
    if (latin1)
        QTest::keyClicks(box, text);
    else
        type(box, text);
}

const char* const ServerBoxes[] = {"suiEdit23", "suiEdit24", "suiEdit25", "suiEdit26"};
const char* const ServerKeys[] = {"server", "database", "user", "pass"};

// Types the four values of the database server into the dialog's boxes.
void typeServer(QWidget& w, const QStringList& values)
{
    for (int i = 0; i < 4; ++i)
        retype(child<QLineEdit>(w, ServerBoxes[i]), values.value(i));
}

} // namespace

class TestConfig : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;
    IniFile& ini() { return fx->dm().settings(); }
    QString plain(const char* key) { return pub::UnscrambleText(ini().read("ShortMsg", key), pub::CipherKey); }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        ini().write(QList<IniFile::Entry>{{"UserInfo", "gs", "宏达物流"},
                                          {"UserInfo", "Skin", "blue.ssk"},
                                          {"ShortMsg", "dzh", scrambled("老账号")},
                                          {"ShortMsg", "dmm", scrambled("oldpw")}});
    }
    void cleanup() { fx.reset(); }

    void opening_data()
    {
        QTest::addColumn<QString>("balance"); // "-": none stored
        QTest::addColumn<QString>("label");
        QTest::newRow("stored") << "3.2" << "余额:3.2元";
        QTest::newRow("none") << "-" << "余额:元";
    }
    void opening()
    {
        QFETCH(QString, balance);
        QFETCH(QString, label);
        ini().write("ShortMsg", "IfMsgbal", balance == "-" ? QString() : scrambled(balance));
        Tconfig_form w(fx->ctx());
        QCOMPARE(w.windowTitle(), QStringLiteral("参数设定"));
        QCOMPARE(child<QLineEdit>(w, "suiEdit2")->text(), QStringLiteral("宏达物流"));
        QCOMPARE(child<QLineEdit>(w, "suiEdit8")->text(), QStringLiteral("blue.ssk"));
        QCOMPARE(child<QLineEdit>(w, "suiEdit20")->text(), QStringLiteral("老账号"));
        QCOMPARE(child<QLineEdit>(w, "suiEdit21")->text(), QStringLiteral("oldpw"));
        QCOMPARE(child<QLabel>(w, "Label37")->text(), label);
    }

    void save()
    {
        writeFile(fx->file("config.ini"), readAll(fx->file("config.ini")) + "; kept comment\r\n[Mine]\r\nx=1\r\n");
        ModalDriver driver;
        Tconfig_form w(fx->ctx());
        w.show();
        auto* account = child<QLineEdit>(w, "suiEdit20");
        account->clear();
        QTest::keyClicks(account, "new acc");
        auto* password = child<QLineEdit>(w, "suiEdit21");
        password->clear();
        QTest::keyClicks(password, "p&w");
        child<QLineEdit>(w, "suiEdit2")->clear();
        QTest::keyClicks(child<QLineEdit>(w, "suiEdit22"), "http://127.0.0.1:9");
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.texts(), QStringList{QStringLiteral("配置信息保存成功！")});
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(ini().read("UserInfo", "gs"), QString());
        QCOMPARE(ini().read("ShortMsg", "dzh"), scrambled("new acc"));
        QCOMPARE(plain("dmm"), QStringLiteral("p&w"));
        QCOMPARE(ini().read("ShortMsg", "url"), QStringLiteral("http://127.0.0.1:9"));
        QVERIFY(readAll(fx->file("config.ini")).contains("; kept comment\r\n[Mine]\r\nx=1"));
        // The running program uses what was saved.
        QCOMPARE(fx->state.gatewayAccount, QStringLiteral("new acc"));
        QCOMPARE(fx->state.gatewayPassword, QStringLiteral("p&w"));
    }

    // A save that cannot be written changes nothing and says so.
    void saveFails()
    {
        const QByteArray before = readAll(fx->file("config.ini"));
        ini().setIo({[](const char*, std::int64_t) -> std::int64_t {
                         errno = ENOSPC;
                         return -1;
                     },
                     {}});
        ModalDriver driver;
        Tconfig_form w(fx->ctx());
        w.show();
        QTest::keyClicks(child<QLineEdit>(w, "suiEdit20"), "x");
        child<QPushButton>(w, "suiButton1")->click();
        ini().setIo({});
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown[0].kind, msg::Kind::Error);
        QVERIFY(w.isVisible());
        QCOMPARE(readAll(fx->file("config.ini")), before);
    }

    void balanceQuery()
    {
        FakeGateway gw;
        QVERIFY(gw.listen());
        ini().write("ShortMsg", "url", gw.url());
        ModalDriver driver;
        Tconfig_form w(fx->ctx());
        auto* account = child<QLineEdit>(w, "suiEdit20");
        account->setText(QStringLiteral("typed"));
        child<QPushButton>(w, "suiButton37")->click();
        QVERIFY(driver.shown.isEmpty());
        QCOMPARE(FakeGateway::query(gw.requests.value(0)).value("id"), QStringLiteral("typed"));
        QCOMPARE(child<QLabel>(w, "Label37")->text(), QStringLiteral("余额：10.00元"));
        QCOMPARE(plain("IfMsgbal"), QStringLiteral("10.00"));
        QVERIFY(!child<QPushButton>(w, "suiButton37")->isEnabled());
        // The account was not saved.
        QCOMPARE(plain("dzh"), QStringLiteral("老账号"));
    }

    void balanceQueryFails()
    {
        FakeGateway gw;
        QVERIFY(gw.listen());
        gw.setMode(FakeGateway::Mode::NotFound);
        ini().write("ShortMsg", "url", gw.url());
        ini().write("ShortMsg", "IfMsgbal", scrambled("3"));
        ModalDriver driver;
        Tconfig_form w(fx->ctx());
        child<QPushButton>(w, "suiButton37")->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(child<QLabel>(w, "Label37")->text(), QStringLiteral("余额:3元"));
        QCOMPARE(plain("IfMsgbal"), QStringLiteral("3"));
        QVERIFY(!child<QPushButton>(w, "suiButton37")->isEnabled());
    }

    // With no address nothing goes out; the user can type one and ask again.
    void balanceQueryWithoutAddress()
    {
        FakeGateway gw;
        QVERIFY(gw.listen());
        ModalDriver driver;
        Tconfig_form w(fx->ctx());
        auto* button = child<QPushButton>(w, "suiButton37");
        button->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown[0].kind, msg::Kind::Warning);
        QVERIFY(driver.lastText().contains(QStringLiteral("网关地址")));
        QVERIFY(button->isEnabled());
        child<QLineEdit>(w, "suiEdit22")->setText(gw.url());
        button->click();
        QCOMPARE(gw.requests.size(), 1);
        QCOMPARE(child<QLabel>(w, "Label37")->text(), QStringLiteral("余额：10.00元"));
    }

    // A skin picked elsewhere is copied into Style/ and named in the box (the
    // file is written at save); a picture is copied into the program folder
    // and named in bj at once, also when the dialog is then left with 退出.
    void copies()
    {
        QTemporaryDir elsewhere;
        writeFile(elsewhere.filePath("green.ssk"), "QWidget { color: green; }");
        writeFile(elsewhere.filePath("back.jpg"), "jpeg bytes");
        ModalDriver driver;
        driver.answer(elsewhere.filePath("green.ssk"));
        driver.answer(elsewhere.filePath("back.jpg"));
        Tconfig_form w(fx->ctx());
        child<QPushButton>(w, "SpeedButton4")->click();
        QCOMPARE(child<QLineEdit>(w, "suiEdit8")->text(), QStringLiteral("green.ssk"));
        QCOMPARE(readAll(fx->file("Style/green.ssk")), QByteArray("QWidget { color: green; }"));
        QCOMPARE(ini().read("UserInfo", "Skin"), QStringLiteral("blue.ssk"));
        child<QToolButton>(w, "SpeedButton1")->click();
        QCOMPARE(child<QLineEdit>(w, "suiEdit10")->text(), QStringLiteral("back.jpg"));
        QCOMPARE(readAll(fx->file("back.jpg")), QByteArray("jpeg bytes"));
        QCOMPARE(ini().read("UserInfo", "bj"), QStringLiteral("back.jpg"));
        child<QPushButton>(w, "suiButton2")->click();
        QCOMPARE(ini().read("UserInfo", "bj"), QStringLiteral("back.jpg"));
        QCOMPARE(ini().read("UserInfo", "Skin"), QStringLiteral("blue.ssk"));
        QCOMPARE(driver.shown.size(), 2); // the two file dialogs
    }

    // A different file of the same name is replaced only on "确定".
    void copyOverSameName_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("replace") << true;
        QTest::newRow("keep") << false;
    }
    void copyOverSameName()
    {
        QFETCH(bool, confirm);
        QTemporaryDir elsewhere;
        writeFile(elsewhere.filePath("back.jpg"), "new picture");
        writeFile(fx->file("back.jpg"), "old picture");
        ini().write("UserInfo", "bj", "old.jpg");
        ModalDriver driver;
        driver.answer(elsewhere.filePath("back.jpg"));
        driver.answer(confirm);
        Tconfig_form w(fx->ctx());
        child<QToolButton>(w, "SpeedButton1")->click();
        QCOMPARE(driver.shown.size(), 2);
        QCOMPARE(driver.shown[1].kind, msg::Kind::Question);
        QCOMPARE(readAll(fx->file("back.jpg")), QByteArray(confirm ? "new picture" : "old picture"));
        QCOMPARE(ini().read("UserInfo", "bj"), QString(confirm ? "back.jpg" : "old.jpg"));
    }

    // A picked path that is no regular file (here a FIFO, which a plain
    // read would wait on for ever) is refused with a message; nothing is
    // copied and the setting stays.
    void pickedFifoRefused()
    {
        QTemporaryDir elsewhere;
        const QString fifo = elsewhere.filePath("back.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        ini().write("UserInfo", "bj", "old.jpg");
        ModalDriver driver;
        driver.answer(fifo);
        Tconfig_form w(fx->ctx());
        child<QToolButton>(w, "SpeedButton1")->click();
        QCOMPARE(driver.shown.size(), 2);
        QCOMPARE(driver.shown[1].kind, msg::Kind::Error);
        QVERIFY2(driver.shown[1].text.contains(QStringLiteral("不是普通文件")), qPrintable(driver.shown[1].text));
        QVERIFY(!QFile::exists(fx->file("back.jpg")));
        QCOMPARE(ini().read("UserInfo", "bj"), QStringLiteral("old.jpg"));
        QCOMPARE(QDir(fx->dir()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // The four values are written scrambled like the gateway account and
    // read back when the dialog opens again; the user learns that a setting
    // naming another database takes effect at the next start. An empty
    // server is the local DB.mdb.
    void serverSaved_data()
    {
        QTest::addColumn<QStringList>("values"); // server, database, user, password
        QTest::newRow("server") << QStringList{"db.example.cn:5433", "haulbook", "clerk", "p&s w:rd"};
        QTest::newRow("chinese") << QStringList{"192.168.1.10", "货运", "调度员", "密码1"};
        QTest::newRow("no port") << QStringList{"db.example.cn", "hb", "hb", ""};
        QTest::newRow("embedded") << QStringList{"", "", "", ""};
    }
    void serverSaved()
    {
        QFETCH(QStringList, values);
        ModalDriver driver;
        {
            Tconfig_form w(fx->ctx());
            w.show();
            QCOMPARE(child<QLineEdit>(w, "suiEdit26")->echoMode(), QLineEdit::Password);
            typeServer(w, values);
            child<QPushButton>(w, "suiButton1")->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        for (int i = 0; i < 4; ++i)
            QCOMPARE(ini().read("ServerInfo", ServerKeys[i]), scrambled(values[i]));
        // The program keeps the database it started with.
        const bool otherDatabase = !values[0].isEmpty() || fx->dm().server().isSet();
        QStringList said{QStringLiteral("配置信息保存成功！")};
        if (otherDatabase)
            said << QStringLiteral("数据库服务器的设置在下次启动程序时生效。");
        QCOMPARE(driver.texts(), said);

        Tconfig_form again(fx->ctx());
        for (int i = 0; i < 4; ++i)
            QCOMPARE(child<QLineEdit>(again, ServerBoxes[i])->text(), values[i]);
    }

    // A scrambled value damaged since the start shows as empty, with a
    // message naming it; the save writes a new value.
    void damagedServerValue()
    {
        ini().write(QList<IniFile::Entry>{{"ServerInfo", "server", scrambled("db.example.cn")},
                                          {"ServerInfo", "pass", "ZZ"}});
        ModalDriver driver;
        Tconfig_form w(fx->ctx());
        w.show();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown[0].kind, msg::Kind::Error);
        QVERIFY2(driver.lastText().contains(QStringLiteral("[ServerInfo] 的 pass")), qPrintable(driver.lastText()));
        QCOMPARE(child<QLineEdit>(w, "suiEdit23")->text(), QStringLiteral("db.example.cn"));
        QCOMPARE(child<QLineEdit>(w, "suiEdit26")->text(), QString());
        QTest::keyClicks(child<QLineEdit>(w, "suiEdit26"), "new");
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(ini().read("ServerInfo", "pass"), scrambled("new"));
    }

    // A port that is no port number is refused before anything is saved or
    // connected; the user can mend it.
    void badPortRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("保存") << "suiButton1";
        QTest::newRow("测试连接") << "suiButton38";
    }
    void badPortRefused()
    {
        QFETCH(QString, button);
        const QByteArray before = readAll(fx->file("config.ini"));
        ModalDriver driver;
        Tconfig_form w(fx->ctx());
        w.show();
        typeServer(w, {"db.example.cn:70000", "hb", "hb", "pw"});
        child<QPushButton>(w, button)->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown[0].kind, msg::Kind::Warning);
        QVERIFY2(driver.lastText().contains(QStringLiteral("db.example.cn:70000"))
                     && driver.lastText().contains(QStringLiteral("端口号无效")),
                 qPrintable(driver.lastText()));
        QVERIFY(w.isVisible());
        QCOMPARE(readAll(fx->file("config.ini")), before);
        retype(child<QLineEdit>(w, "suiEdit23"), "db.example.cn:7000");
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(ini().read("ServerInfo", "server"), scrambled("db.example.cn:7000"));
    }

    // With no server there is nothing to test: the local DB.mdb is used.
    void testConnectionWithoutServer()
    {
        ModalDriver driver;
        Tconfig_form w(fx->ctx());
        w.show();
        typeServer(w, {"", "hb", "hb", "pw"});
        child<QPushButton>(w, "suiButton38")->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown[0].kind, msg::Kind::Warning);
        QVERIFY2(driver.lastText().contains(QStringLiteral("请填写服务器")), qPrintable(driver.lastText()));
        QVERIFY(child<QPushButton>(w, "suiButton38")->isEnabled());
    }

    // A server that cannot be reached gives an error naming it; the dialog
    // stays as it was (the button and the cursor back, the boxes as typed,
    // nothing saved) and goes on working.
    void testConnectionFails_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("why");
        QTest::newRow("wrong port") << "127.0.0.1:1" << "127.0.0.1:1/hb" << "拒绝连接";
        QTest::newRow("unknown host") << "no-such-host.invalid" << "no-such-host.invalid:5432/hb" << "找不到服务器";
    }
    void testConnectionFails()
    {
        QFETCH(QString, server);
        QFETCH(QString, named);
        QFETCH(QString, why);
        const QByteArray before = readAll(fx->file("config.ini"));
        ModalDriver driver;
        Tconfig_form w(fx->ctx());
        w.show();
        typeServer(w, {server, "hb", "hb", "pw"});
        auto* test = child<QPushButton>(w, "suiButton38");
        test->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown[0].kind, msg::Kind::Error);
        const QString text = driver.lastText();
        QVERIFY2(text.contains(QStringLiteral("无法连接数据库服务器 ") + named) && text.contains(why), qPrintable(text));
        QVERIFY(test->isEnabled());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(w.isVisible());
        QCOMPARE(child<QLineEdit>(w, "suiEdit23")->text(), server);
        QCOMPARE(readAll(fx->file("config.ini")), before);

        test->click(); // again, the same answer
        QCOMPARE(driver.shown.size(), 2);
        QCOMPARE(driver.lastText(), text);
        retype(child<QLineEdit>(w, "suiEdit24"), "other");
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(ini().read("ServerInfo", "database"), scrambled("other"));
    }

    // Against the test server: the right values connect, a wrong password
    // or database is named as such.
    void testConnectionToServer_data()
    {
        QTest::addColumn<QString>("database"); // "-": the test server's
        QTest::addColumn<QString>("pass");     // "-": the test server's
        QTest::addColumn<QString>("answer");   // "": success
        QTest::newRow("right") << "-" << "-" << "";
        QTest::newRow("wrong password") << "-" << "wrong" << "用户名或密码错误";
        QTest::newRow("no such database") << "hb_no_such_db" << "-" << "数据库不存在";
    }
    void testConnectionToServer()
    {
        if (!test::serverAvailable())
            QSKIP("no test server named (HB_TEST_PG_SERVER); scripts/test starts one");
        QFETCH(QString, database);
        QFETCH(QString, pass);
        QFETCH(QString, answer);
        data::ServerInfo server = test::testServer(database == "-" ? QString() : database);
        if (pass != "-")
            server.pass = pass;
        ModalDriver driver;
        Tconfig_form w(fx->ctx());
        w.show();
        typeServer(w, {server.server, server.database, server.user, server.pass});
        child<QPushButton>(w, "suiButton38")->click();
        QCOMPARE(driver.shown.size(), 1);
        const QString text = driver.lastText();
        QVERIFY2(text.contains(server.label()), qPrintable(text));
        if (answer.isEmpty()) {
            QCOMPARE(driver.shown[0].kind, msg::Kind::Info);
            QVERIFY2(text.startsWith(QStringLiteral("连接成功")) && text.contains(QStringLiteral("PostgreSQL")),
                     qPrintable(text));
        } else {
            QCOMPARE(driver.shown[0].kind, msg::Kind::Error);
            QVERIFY2(text.contains(QStringLiteral("无法连接数据库服务器")) && text.contains(answer), qPrintable(text));
        }
        QVERIFY(child<QPushButton>(w, "suiButton38")->isEnabled());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void openedByItsCommand()
    {
        TMain_form w(fx->ctx());
        ModalDriver driver;
        w.menuAction(QStringLiteral("N2"))->trigger();
        QCOMPARE(driver.modalsOpened, QStringList{"Tconfig_form"});
    }
};

QTEST_MAIN(TestConfig)
#include "test_config.moc"
