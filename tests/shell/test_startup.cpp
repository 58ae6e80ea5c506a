// Start-up on a program directory: a new installation from nothing, damaged
// settings files and a DB.mdb that is no database.
#include "app/appstate.h"
#include "app/dmp.h"
#include "shell/skinsheet.h"
#include "shell/startup.h"
#include "data/query.h"
#include "data/schema.h"
#include "util/gbk.h"
#include "util/pub.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace hb;

namespace {
// Writes the bytes as the whole file content. QVERIFY inside a void helper only returns from the
// helper, so a failed open is recorded as a test failure while the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Each test builds its TDM on a fresh QTemporaryDir, so no two tests share a program directory,
// and the directory is removed when the test returns.
class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // On an empty directory DataModuleCreate must report no errors and no invalid key. It must
    // also give archive number 10000 in both AppState and the settings, and create a database with
    // twelve tables, one seeded user and the schema version.
    void newInstallationFromNothing()
    {
        QTemporaryDir dir;
        AppState state;
        TDM dm(dir.path(), state);
        const StartupReport report = dm.DataModuleCreate();
        // The errors are joined one per line, so a failure message shows every start-up error
        // rather than only that there were some.
        QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
        QVERIFY(!report.invalidKey);
        QCOMPARE(state.archiveNumber, QStringLiteral("10000"));
        QCOMPARE(state.smsPort, qint16(0));
        QCOMPARE(dm.settings().read(QStringLiteral("userinfo"), QStringLiteral("BH")), QStringLiteral("10000"));
        // The company name, bj and skin keys read back as empty strings on a new installation.
        for (const char* key : {"gs", "bj", "skin"})
            QCOMPARE(dm.settings().read(QStringLiteral("UserInfo"), QString::fromLatin1(key)), QString());

        // Lists the user tables from sqlite_master, leaving out SQLite's internal sqlite_ tables.
        // Names are upper-cased and sorted again, so the comparison does not depend on the case
        // the schema used.
        data::Query q(dm.DataBase);
        q.setSql(QStringLiteral("select name from sqlite_master where type='table' and name not like 'sqlite_%' order by name"));
        q.open();
        QStringList tables;
        for (; !q.eof(); q.next())
            tables << q.text(QStringLiteral("name")).toUpper();
        tables.sort();
        QCOMPARE(tables, (QStringList{"CARINFO", "DM_CWGL", "DM_CWMX", "DM_CYRY", "DM_DXB", "DM_RY", "DM_SMS", "DM_ZD", "LOG", "USERS", "YW_SMS", "YW_TX"}));

        // Exactly one seeded user: code admin, a rights string of RightsLength ones, so every
        // right is granted, and 修改档案 set to 允许.
        q.setSql(QStringLiteral("select * from USERS"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text(QStringLiteral("助记码")), QStringLiteral("admin"));
        QCOMPARE(q.text(QStringLiteral("权限")), QString(data::schema::RightsLength, QLatin1Char('1')));
        QCOMPARE(q.text(QStringLiteral("修改档案")), QStringLiteral("允许"));

        // DM_ZD is seeded with rows of exactly three distinct 类别 values.
        q.setSql(QStringLiteral("select distinct 类别 from DM_ZD order by 类别"));
        q.open();
        QCOMPARE(q.recordCount(), 3);
        // user_version must hold data::schema::Version, which start-up stamps on a new database.
        q.setSql(QStringLiteral("PRAGMA user_version"));
        q.open();
        QCOMPARE(q.value(0, 0).toInt(), data::schema::Version);
    }

    // Each row is a config.ini written before start-up, together with what start-up should make of
    // it: the invalid-key flag, account, company, the end of the skin path and the SMS port.
    void settingsFile_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("invalidKey");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("skinSuffix");
        QTest::addColumn<int>("smsPort");

        // The account is scrambled with the program's own ScrambleText and CipherKey, so the row
        // checks that start-up unscrambles it back to 账号01.
        const QByteArray account = pub::ScrambleText(QStringLiteral("账号01"), QString::fromLatin1(pub::CipherKey)).toLatin1();
        // CRLF line ends and a company name in GBK bytes; the company must come back as Unicode
        // text.
        QTest::newRow("scrambled account, GBK company name")
            << QByteArray("[UserInfo]\r\ngs=") + gbk::encode(QStringLiteral("宏达物流")) + "\r\n[ShortMsg]\r\ndzh=" + account + "\r\n"
            << false << "账号01" << "宏达物流" << "" << 0;
        // Section and key are written in other cases than UserInfo and skin, yet the skin is still
        // found and reported under a Style folder.
        QTest::newRow("skin written as Skin") << QByteArray("[userinfo]\nSkin=blue.ssk\n") << false << "" << "" << "Style/blue.ssk" << 0;
        // A port that is no number gives 0 and no error; a number such as 9600 is taken as it
        // stands.
        QTest::newRow("smsport not a number") << QByteArray("[SMSPORT]\nsmsport=abc\n") << false << "" << "" << "" << 0;
        QTest::newRow("smsport") << QByteArray("[SMSPORT]\nsmsport=9600\n") << false << "" << "" << "" << 9600;
        // A scrambled value of odd length, or with a character that is not hexadecimal, sets
        // invalidKey, but start-up still reports no errors.
        QTest::newRow("odd-length account") << QByteArray("[ShortMsg]\ndzh=ABC\n") << true << "" << "" << "" << 0;
        QTest::newRow("non-hexadecimal password") << QByteArray("[ShortMsg]\ndmm=ZZ12\n") << true << "" << "" << "" << 0;
        QTest::newRow("odd-length server value") << QByteArray("[ServerInfo]\nserver=1\n") << true << "" << "" << "" << 0;
        // An empty section is not an invalid key: only a value that is present and cannot be
        // unscrambled sets the flag.
        QTest::newRow("server keys absent") << QByteArray("[ServerInfo]\n") << false << "" << "" << "" << 0;
    }

    void settingsFile()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, invalidKey);
        QFETCH(QString, account);
        QFETCH(QString, company);
        QFETCH(QString, skinSuffix);
        QFETCH(int, smsPort);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("config.ini")), ini);
        AppState state;
        TDM dm(dir.path(), state);
        const StartupReport report = dm.DataModuleCreate();
        // invalidKey is a flag, not an error: errors must stay empty and the database must still
        // open.
        QCOMPARE(report.invalidKey, invalidKey);
        QVERIFY(report.errors.isEmpty());
        QVERIFY(dm.DataBase.isOpen()); // start-up goes on to the database
        // With an invalid key the account may hold anything, so it is compared only when every
        // scrambled value was readable.
        if (!invalidKey)
            QCOMPARE(state.gatewayAccount, account);
        QCOMPARE(state.companyName, company);
        // An empty suffix means no skin file may be reported at all. Otherwise only the end of the
        // path is compared, because the front is the temporary directory.
        QVERIFY(skinSuffix.isEmpty() ? report.skinFile.isEmpty() : report.skinFile.endsWith(skinSuffix));
        QCOMPARE(int(state.smsPort), smsPort);
        // The comparison is byte for byte, so CRLF line ends and GBK bytes must survive too.
        QCOMPARE(readFile(dir.filePath(QStringLiteral("config.ini"))), ini); // an existing file is not rewritten
    }

    void fileThatIsNoDatabaseIsKept()
    {
        QTemporaryDir dir;
        // The explicit length 55 is needed because the literal holds NUL bytes, and QByteArray
        // would otherwise stop at the first one.
        const QByteArray junk("Standard Jet DB\0\0 not an sqlite file at all, just bytes", 55);
        writeFile(dir.filePath(QStringLiteral("DB.mdb")), junk);
        AppState state;
        TDM dm(dir.path(), state);
        const StartupReport report = dm.DataModuleCreate();
        // There is exactly one error, and it names DB.mdb. The file is neither opened nor
        // overwritten, and config.ini is still created beside it.
        QCOMPARE(report.errors.size(), 1);
        QVERIFY(report.errors.first().contains(QStringLiteral("DB.mdb")));
        QVERIFY(!dm.DataBase.isOpen());
        QCOMPARE(readFile(dir.filePath(QStringLiteral("DB.mdb"))), junk);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("config.ini"))));
    }

    // The files a skin's style sheet names are checked like the skin file
    // before Qt opens them: a FIFO would block the start for ever.
    void styleSheetNames_data()
    {
        QTest::addColumn<QString>("name"); // in the skin folder; "fifo" and "folder" are made so
        QTest::addColumn<bool>("kept");
        // Ordinary files, absent files and Qt resource paths stay in the sheet; a FIFO or a folder
        // is refused, also when its name is quoted.
        QTest::newRow("picture") << "bar.png" << true;
        QTest::newRow("missing picture") << "gone.png" << true;
        QTest::newRow("resource") << ":/icons/a.png" << true;
        QTest::newRow("FIFO") << "pipe.png" << false;
        QTest::newRow("folder") << "sub" << false;
        QTest::newRow("quoted FIFO") << "\"pipe.png\"" << false;
    }
    void styleSheetNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        // Makes the three kinds of entry the rows name: the regular file bar.png, the folder sub
        // and the FIFO pipe.png. mkfifo returns 0 on success.
        writeFile(dir.filePath(QStringLiteral("bar.png")), QByteArray("png"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.png"))).constData(), 0644), 0);
        // The rule under test sits between two rules that must stay untouched, so the checks can
        // see that only its url changes and that the rest of the sheet keeps its order.
        const QString rule = QStringLiteral("QPushButton { border-image: url(%1) 2 2 2 2; }").arg(name);
        const QString sheet = QStringLiteral("QWidget { color: red; }\n") + rule + QStringLiteral("\nQLabel { color: blue; }");
        QStringList problems;
        // checkedStyleSheet returns the sheet with refused urls replaced and adds a description of
        // each refusal to problems.
        const QString checked = checkedStyleSheet(sheet, dir.path(), 1 << 20, &problems);
        QCOMPARE(checked.contains(rule), kept);
        QCOMPARE(problems.isEmpty(), kept);
        QVERIFY(checked.startsWith(QStringLiteral("QWidget { color: red; }")));
        QVERIFY(checked.endsWith(QStringLiteral("QLabel { color: blue; }")));
        if (!kept) {
            // A refused url becomes none while the border widths after it stay, and the first
            // problem must say 不是普通文件.
            QVERIFY(checked.contains(QStringLiteral("border-image: none 2 2 2 2;")));
            QVERIFY2(problems.first().contains(QStringLiteral("不是普通文件")), qPrintable(problems.first()));
        }
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
    // Qt's own dialogs and menus speak Chinese after start-up: the file
    // dialogs and the context menu of every text box.
    void qtsOwnTextsAreChinese()
    {
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
        QVERIFY(loadQtTranslations());
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查看："));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QLineEdit box;
        box.setText(QStringLiteral("冀A12345"));
        box.selectAll();
        std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text().section(QLatin1Char('\t'), 0, 0);
        QVERIFY2(texts.contains(QStringLiteral("复制(&C)")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(texts.contains(QStringLiteral("粘贴(&P)")), qPrintable(texts.join(QLatin1Char('|'))));
    }

