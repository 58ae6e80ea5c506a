// The two ways an office's Access file comes in from the program: the
// question at start-up when DB.mdb is an Access file, and "数据恢复" given an
// Access file. Both run the import tool as a child process; a damaged file
// leaves the data as it was. On a database server the restore fills the
// server's tables.
#include "admin/adminstore.h"
#include "fixture.h"
#include "testserver.h"
#include "jetwriter.h"
#include "legacy/runner.h"
#include "shell/accessimport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace hb;
using namespace hb::test::jet;

namespace {

// Two layout tables with one row each: a carinfo row and the admin user. The restore reads them
// back, money 12345678 as 1234.5678 (ten-thousandths) and the day number as 2026-12-20.
std::vector<Table> officeFile()
{
    return {{QStringLiteral("carinfo"),
             {{QStringLiteral("序列号"), Type::Text, 20}, {QStringLiteral("编号"), Type::Long},
              {QStringLiteral("姓名"), Type::Text, 20}, {QStringLiteral("车号"), Type::Text, 20},
              {QStringLiteral("到期时间"), Type::DateTime}, {QStringLiteral("挂靠费"), Type::Money}},
             {{QStringLiteral("200101AAAA"), qint64(10007), QStringLiteral("王海"), QStringLiteral("冀A12345"),
               dayNumber(2026, 12, 20), qint64(12345678)}}},
            {QStringLiteral("USERS"),
             {{QStringLiteral("序列号"), Type::Text, 10}, {QStringLiteral("助记码"), Type::Text, 20},
              {QStringLiteral("姓名"), Type::Text, 20}, {QStringLiteral("口令"), Type::Text, 20},
              {QStringLiteral("权限"), Type::Text, 44}},
             {{QStringLiteral("ADM"), QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("pw"),
               QString(44, QLatin1Char('1'))}}}};
}

QByteArray bytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

bool isSqlite(const QString& path)
{
    // A restored or imported database is a SQLite file, recognised by the SQLite header string at
    // its start.
    return bytes(path).startsWith("SQLite format 3");
}

} // namespace

class TestAccessIn : public QObject {
    Q_OBJECT

    QTemporaryDir files;

private slots:
    // The restore must replace the fixture's own carinfo row with the file's row, keep the chosen
    // Access file as it was and leave no DB.mdb.tmp-* file behind.
    void restoreTakesAnAccessFile()
    {
        const QString access = files.filePath(QStringLiteral("旧数据.mdb"));
        QVERIFY(writeFile(access, officeFile()));
        ProgramDirFixture fx;
        // A row the restore must drop. The single-value query below reads only the file's car, so
        // the old row must be gone.
        fx.exec(QStringLiteral("insert into carinfo (序列号,编号,选择,车号) values ('X',1,0,'旧车')"));
        AdminStore store(fx.dm());
        store.setImportTool(QStringLiteral(HB_IMPORT_TOOL));
        // The returned path names a backup of the data taken before the restore; only its
        // existence is checked.
        const QString backup = store.restore(access);
        QVERIFY(QFile::exists(backup));
        QCOMPARE(fx.scalar(QStringLiteral("select 车号 || '|' || 编号 || '|' || 到期时间 || '|' || 挂靠费 from carinfo")).toString(),
                 QStringLiteral("冀A12345|10007|2026-12-20|1234.5678"));
        QCOMPARE(fx.scalar(QStringLiteral("select 口令 from USERS where 助记码='admin'")).toString(), QStringLiteral("pw"));
        QVERIFY(bytes(access).contains("Standard Jet DB")); // the chosen file is left as it was
        QVERIFY(QDir(fx.dir()).entryList({QStringLiteral("DB.mdb.tmp-*")}).isEmpty());
    }

    void damagedAccessFileLeavesTheData_data()
    {
        QTest::addColumn<int>("keep"); // bytes of a good file kept
        // 4096 bytes is exactly one page.
        QTest::newRow("cut after the header page") << 4096;
        // 9000 bytes is two whole 4096-byte pages and 808 bytes of the third.
        QTest::newRow("cut in the catalog") << 9000;
    }

    void damagedAccessFileLeavesTheData()
    {
        QFETCH(int, keep);
        const QString access = files.filePath(QStringLiteral("坏.mdb"));
        QFile f(access);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(write(officeFile()).left(keep));
        f.close();
        ProgramDirFixture fx;
        fx.exec(QStringLiteral("insert into carinfo (序列号,编号,选择,车号) values ('X',1,0,'旧车')"));
        // Only an embedded database has a DB.mdb whose bytes can be compared. On a database
        // server, only the query below checks that the data stayed.
        const bool embedded = !test::onServer();
        QByteArray before;
        if (embedded) {
            // The database is closed so its file is complete on disk while its bytes are read,
            // then reopened for the restore.
            fx.dm().DataBase.close();
            before = bytes(fx.file(QStringLiteral("DB.mdb")));
            fx.dm().DataBase.open(fx.file(QStringLiteral("DB.mdb")));
        }
        AdminStore store(fx.dm());
        store.setImportTool(QStringLiteral(HB_IMPORT_TOOL));
        try {
            // The restore must throw; reaching QFAIL means the cut file was taken.
            store.restore(access);
            QFAIL("a damaged Access file was restored");
        } catch (const Error& e) {
            // The message must say the file cannot be imported and that the current data stays as
            // it was.
            QVERIFY2(e.text().contains(QStringLiteral("不能导入")), qPrintable(e.text()));
            QVERIFY(e.text().contains(QStringLiteral("当前数据保持原样")));
        }
        QCOMPARE(fx.scalar(QStringLiteral("select 车号 from carinfo")).toString(), QStringLiteral("旧车"));
        QVERIFY(QDir(fx.dir()).entryList({QStringLiteral("DB.mdb.tmp-*")}).isEmpty());
        if (embedded) {
            // Closed again so the file is read as it stands after the failed restore; its size
            // must equal the size taken before.
            fx.dm().DataBase.close();
            QCOMPARE(bytes(fx.file(QStringLiteral("DB.mdb"))).size(), before.size());
        }
    }

    void startUpAsksToImport_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("确定") << true;
        QTest::newRow("取消") << false;
    }

    void startUpAsksToImport()
    {
        QFETCH(bool, yes);
        QTemporaryDir folder;
        const QString db = QDir(folder.path()).filePath(QStringLiteral("DB.mdb"));
        QVERIFY(writeFile(db, officeFile()));
        ModalDriver driver;
        // The driver answers the next modal question with yes or no. offerAccessImport must return
        // that same answer.
        driver.answer(yes);
        QCOMPARE(offerAccessImport(folder.path(), nullptr, QStringLiteral(HB_IMPORT_TOOL)), yes);
        QCOMPARE(driver.shown.first().text,
                 QStringLiteral("发现旧版 Access 数据库，是否导入为本程序的数据库？原文件将保存在备份文件夹中。"));
        const QStringList kept = QDir(QDir(folder.path()).filePath(QStringLiteral("备份"))).entryList(QDir::Files);
        if (yes) {
            QVERIFY(isSqlite(db));
            QCOMPARE(kept.size(), 1);
            QVERIFY(kept.first().startsWith(QStringLiteral("旧版Access数据库-")));
            // Yes replaces DB.mdb with a SQLite file, keeps the Access original under 备份 with the
            // 旧版Access数据库- prefix and shows a second message saying it was imported.
            QVERIFY(legacy::isAccessFile(QDir(folder.path()).filePath(QStringLiteral("备份/")) + kept.first()));
            QVERIFY(driver.lastText().contains(QStringLiteral("已导入")));
        } else {
            // No leaves DB.mdb an Access file, 备份 without files and only the one question shown.
            QVERIFY(legacy::isAccessFile(db));
            QVERIFY(kept.isEmpty());
            QCOMPARE(driver.shown.size(), 1);
        }
    }

    void aDatabaseOfTheProgramIsNotAsked()
    {
        ProgramDirFixture fx;
        ModalDriver driver;
        // The fixture's folder holds the program's own database, so no question is shown and false
        // comes back.
        QVERIFY(!offerAccessImport(fx.dir(), nullptr, QStringLiteral(HB_IMPORT_TOOL)));
        QVERIFY(driver.shown.isEmpty());
    }
};

QTEST_MAIN(TestAccessIn)
#include "test_accessin.moc"
