// The data clear and restore commands of the main window as the user works
// them: the code or password box, the question, the file dialog, and what is
// left in the database, config.ini and the backup folder.
#include "admin/adminstore.h"
#include "fixture.h"
#include "testserver.h"
#include "shell/commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace hb;

// Lets a QList<QVariant> be a QTest data column, which clear_data uses to hold the scripted
// answers that each row hands to the modal driver.
Q_DECLARE_METATYPE(QList<QVariant>)

namespace {
// Counts every file in the backup folder, not only .mdb files, so a journal or any other file left
// there also counts. A folder that does not exist gives an empty list, so the count is 0.
int backupCount(ProgramDirFixture& fx)
{
    return int(QDir(fx.file(QStringLiteral("备份"))).entryList(QDir::Files).size());
}
} // namespace

// init gives each test a fresh ProgramDirFixture, and cleanup drops it, so the database,
// config.ini and backup folder never carry over between rows. init leaves one carinfo row 'OLD'
// numbered 10005 and sets the next number to 10006. The tests measure against both values.
class TestDataCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // Reads the bh value in config.ini's UserInfo section. clear expects it reset to 10000 after a
    // clear and left at 10006 otherwise.
    QString bh() { return fx->dm().settings().read(QStringLiteral("UserInfo"), QStringLiteral("bh")); }

    // The message names the one backup, says how long backups are kept and
    // how to restore from one.
    void verifyAnnounced(const QString& text)
    {
        // Only .mdb files are taken, so a journal beside the backup does not change the count of
        // one.
        const QStringList files = QDir(fx->file(QStringLiteral("备份"))).entryList({QStringLiteral("*.mdb")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // Native separators are used because the message is matched by plain substring. A path
        // written with the other separator would not be found in the text.
        const QString path = QDir::toNativeSeparators(fx->file(QStringLiteral("备份/") + files.first()));
        // Each part is checked on its own, and the failure text names both the message and the
        // part it lacks.
        for (const QString& part : {path, QStringLiteral("10 份"), QStringLiteral("30 天"), QStringLiteral("“数据恢复”")})
            QVERIFY2(text.contains(part), qPrintable(text + QStringLiteral(" / ") + part));
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        // The password that the restore command asks for. The clear command's code is checked
        // separately and does not use it.
        fx->state.password = QStringLiteral("pw");
        // This row is the data a clear must remove and a restore must bring back.
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号) values ('OLD',10005)"));
        fx->dm().settings().write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10006"));
    }
    void cleanup() { fx.reset(); }

    void clear_data()
    {
        // Answers are listed in the order the dialogs appear: first the code box, then the yes/no
        // question, which comes only after a right code. A null QVariant stands for a cancelled
        // box.
        QTest::addColumn<QList<QVariant>>("answers");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QString>("message");
        // The code is compared exactly. A changed letter case, a trailing blank and a cancelled
        // box all give the same failure text.
        QTest::newRow("wrong code") << QList<QVariant>{QStringLiteral("Quokka")} << false << "口令不对，历史信息清除失败！";
        QTest::newRow("code with a blank") << QList<QVariant>{QStringLiteral("quokka ")} << false << "口令不对，历史信息清除失败！";
        QTest::newRow("cancelled") << QList<QVariant>{QVariant()} << false << "口令不对，历史信息清除失败！";
        // Declining the question leaves the question as the last text shown. Nothing is cleared,
        // bh keeps 10006 and no backup is made.
        QTest::newRow("question cancelled") << QList<QVariant>{QStringLiteral("quokka"), false} << false
                                            << "是否要清空车辆、业户记录和历史短信数据？";
        QTest::newRow("cleared") << QList<QVariant>{QStringLiteral("quokka"), true} << true << "历史记录清空完毕！";
    }
    void clear()
    {
        QFETCH(QList<QVariant>, answers);
        QFETCH(bool, cleared);
        QFETCH(QString, message);
        // The driver must exist before the command runs. It answers each modal prompt from its
        // queue in order and records what was shown.
        ModalDriver driver;
        for (const QVariant& a : answers)
            driver.answer(a);
        // Runs menu command N13 as the main window would, here with no parent widget.
        commands::run(QStringLiteral("N13"), nullptr, fx->ctx());
        QVERIFY2(driver.lastText().startsWith(message), qPrintable(driver.lastText()));
        QCOMPARE(fx->count(QStringLiteral("carinfo")), cleared ? 0 : 1);
        QCOMPARE(bh(), cleared ? QStringLiteral("10000") : QStringLiteral("10006"));
        // A completed clear leaves exactly one backup. A refused or declined clear leaves none.
        QCOMPARE(backupCount(*fx), cleared ? 1 : 0);
        if (cleared)
            verifyAnnounced(driver.lastText());
    }

    void restore_data()
    {
        QTest::addColumn<QString>("password");
        // The file column picks how day.mdb is prepared below. It is 0 when the dialog is
        // cancelled, so then no file is written at all.
        QTest::addColumn<int>("file"); // 0 cancelled, 1 good, 2 not a database
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("message");
        // The password is not trimmed here. "pw " is refused even though the stored password is
        // "pw".
        QTest::newRow("wrong password") << "pw " << 1 << true << "口令不对，数据恢复失败！";
        // An empty message means the test checks only that the file dialog was the last prompt, so
        // nothing followed the cancel.
        QTest::newRow("file cancelled") << "pw" << 0 << true << "";
        QTest::newRow("question cancelled") << "pw" << 1 << false << "这天的数据吗？";
        QTest::newRow("not a database") << "pw" << 2 << true << "不是本程序的数据库";
        QTest::newRow("good file") << "pw" << 1 << true << "数据恢复成功！";
    }
    void restore()
    {
        QFETCH(QString, password);
        QFETCH(int, file);
        QFETCH(bool, confirm);
        QFETCH(QString, message);
        QString path = fx->file(QStringLiteral("day.mdb"));
        // For a good file, a backup of the current data, which still holds 'OLD', is copied to
        // day.mdb. The backup folder is then removed, so the later count sees only the backup that
        // the restore itself makes.
        if (file == 1) {
            QVERIFY(QFile::copy(AdminStore(fx->dm()).backup(), path));
            QDir(fx->file(QStringLiteral("备份"))).removeRecursively();
        } else if (file == 2) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 5000 bytes of 'z' give a file that has no database structure at all.
            f.write(QByteArray(5000, 'z'));
        }
        // The live data is changed after day.mdb was made. Whether 'OLD' or 'NEW' is found
        // afterwards then shows which data is in use.
        fx->exec(QStringLiteral("update carinfo set 序列号='NEW'"));
        ModalDriver driver;
        driver.answer(password);
        // A null QVariant cancels the file dialog; otherwise the dialog returns the prepared path.
        driver.answer(file == 0 ? QVariant() : QVariant(path));
        driver.answer(confirm);
        commands::run(QStringLiteral("N14"), nullptr, fx->ctx());
        const bool restored = message == QStringLiteral("数据恢复成功！");
        for (const msg::Prompt& p : driver.shown) // the question has the warning icon
            QCOMPARE(p.warningIcon, p.text.contains(QStringLiteral("这天的数据吗？")));
        // A successful restore's text goes on after a line break. The newline is added so the
        // break is checked too.
        if (restored)
            message = QStringLiteral("数据恢复成功！\n");
        if (message.isEmpty())
            QCOMPARE(driver.shown.last().kind, msg::Kind::OpenFile);
        else
            QVERIFY2(driver.lastText().contains(message), qPrintable(driver.lastText()));
        // The database must be open in every case, including after a refused or cancelled restore.
        QVERIFY(fx->dm().DataBase.isOpen());
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='OLD'")), restored ? 1 : 0);
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='NEW'")), restored ? 0 : 1);
        // A restore keeps the data it replaced as one backup. Refused or cancelled restores keep
        // none, because the folder was emptied above.
        QCOMPARE(backupCount(*fx), restored ? 1 : 0);
        if (restored)
            verifyAnnounced(driver.lastText());
        if (file == 2) // the chosen file is named, and the current data said to be unchanged
            QVERIFY2(driver.lastText().contains(path) && driver.lastText().contains(QStringLiteral("当前数据保持原样")),
                     qPrintable(driver.lastText()));
        // the log goes on writing on the connection in use
        const int logged = fx->count(QStringLiteral("LOG"));
        // Writing through the data module after the restore must add a row to the LOG table now in
        // use. A log left on the old connection would not raise this count.
        fx->dm().writeLog(QStringLiteral("恢复之后"));
        QCOMPARE(fx->count(QStringLiteral("LOG")), logged + 1);
    }

    // Start-up could not open DB.mdb: the restore still works, keeping the
    // refused file (and a journal beside it) as the backup.
    void restoreWhenStartupRefusedTheDatabase_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<QByteArray>("journal"); // empty: none
        // The text repeated 400 times is about 6800 bytes with no database structure.
        QTest::newRow("not a database") << QByteArray("no database here\n").repeated(400) << QByteArray();
        // The file starts with the 16-byte SQLite header string followed by 8000 bytes of 0x7f, so
        // it is recognised as SQLite but its content is damaged. The journal is 512 zero bytes
        // plus "rest", 516 bytes in all.
        QTest::newRow("damaged, a journal beside it")
            << QByteArray("SQLite format 3\0", 16) + QByteArray(8000, '\x7f') << QByteArray(512, '\0') + QByteArray("rest", 4);
    }
    void restoreWhenStartupRefusedTheDatabase()
    {
        QFETCH(QByteArray, damaged);
        QFETCH(QByteArray, journal);
        if (test::onServer())
            QSKIP("a damaged database file is a matter of the embedded engine");
        const QString day = fx->file(QStringLiteral("day.mdb"));
        // day.mdb gets a good copy holding 'OLD'. The folder is then emptied, so the only .mdb
        // left later is the one the restore keeps.
        QVERIFY(QFile::copy(AdminStore(fx->dm()).backup(), day));
        QDir(fx->file(QStringLiteral("备份"))).removeRecursively();
        // The connection is closed before DB.mdb is overwritten, so the rerun start-up below reads
        // only the bytes written here.
        fx->dm().DataBase.close();
        // A failing QVERIFY inside the lambda returns only from the lambda. The failure is still
        // recorded, but the test body goes on.
        const auto write = [](const QString& file, const QByteArray& bytes) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        };
        write(fx->file(QStringLiteral("DB.mdb")), damaged);
        if (!journal.isEmpty())
            write(fx->file(QStringLiteral("DB.mdb-journal")), journal);
        // Reruns start-up against the damaged file. It must report errors and leave DataBase
        // closed, the state the restore command is tested from.
        QVERIFY(!fx->dm().DataModuleCreate().errors.isEmpty());
        QVERIFY(!fx->dm().DataBase.isOpen());

        // With an empty password, the empty answer to the password box is accepted.
        fx->state.password.clear(); // only the built-in administrator logs in
        ModalDriver driver;
        driver.answer(QString());
        driver.answer(day);
        driver.answer(true);
        commands::run(QStringLiteral("N14"), nullptr, fx->ctx());
        QVERIFY2(driver.lastText().startsWith(QStringLiteral("数据恢复成功！")), qPrintable(driver.lastText()));
        verifyAnnounced(driver.lastText());
        QVERIFY(fx->dm().DataBase.isOpen());
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='OLD'")), 1);
        const QDir folder(fx->file(QStringLiteral("备份")));
        // If no .mdb is found, value(0) gives an empty name and filePath names the folder itself.
        // read then returns empty and the comparison below fails.
        const QString copy = folder.filePath(folder.entryList({QStringLiteral("*.mdb")}, QDir::Files).value(0));
        const auto read = [](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The refused file is kept byte for byte as the backup, with its journal beside it under
        // the same name plus "-journal". When no journal was written, reading the missing file
        // gives empty, which equals the empty column.
        QCOMPARE(read(copy), damaged);
        QCOMPARE(read(copy + QStringLiteral("-journal")), journal);
        // After the restore, no journal is left beside the restored DB.mdb.
        QVERIFY(!QFileInfo::exists(fx->file(QStringLiteral("DB.mdb-journal"))));
    }
};

QTEST_MAIN(TestDataCommands)
#include "test_datacommands.moc"
