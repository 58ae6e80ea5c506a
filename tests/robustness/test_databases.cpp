// Start-up on a DB.mdb that is damaged, not a database, another program's, of
// a newer version or read-only: nothing crashes or hangs, the user is told
// what is wrong, and the file stays byte for byte as it was. A database that
// cannot be used stays closed, so only the built-in administrator can log in
// and no log entry is written into it. Damage that start-up cannot see
// without reading the whole file is found by the background check; a journal
// a killed save left is rolled back only into the file it belongs to.
#include "app/appstate.h"
#include "app/datacheck.h"
#include "app/dmp.h"
#include "data/database.h"
#include "data/dbfile.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace hb;

namespace {

enum class Damage { Truncated, RandomBytes, ZeroedPage, StaleIndexPage, TextFile, EmptyFile, Foreign, Newer, ReadOnly };

QByteArray fileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A database file made with the engine alone from the statements.
QByteArray rawDatabase(const QStringList& statements)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("raw.db"));
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    for (const QString& sql : statements)
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return fileBytes(file);
}

// A real database of the program with some hundred vehicles, so that it
// spans many pages.
QByteArray realDatabase()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DB.mdb"));
    {
        data::Database db;
        db.open(file);
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                               "INSERT INTO carinfo (序列号, 编号, 姓名, 车号, 到期时间, 备注) "
                               "SELECT printf('261212%04d', i), 10000 + i, '车主' || i, '冀A' || i, '2026-12-31', "
                               "substr(hex(randomblob(200)), 1, 300) FROM n"));
    }
    return fileBytes(file);
}

QByteArray damagedBytes(Damage damage)
{
    switch (damage) {
    case Damage::Truncated: {
        const QByteArray real = realDatabase();
        return real.left(real.size() / 2 + 100);
    }
    case Damage::RandomBytes: {
        QByteArray bytes(8192, '\0');
        QRandomGenerator random(20261212);
        for (char& b : bytes)
            b = char(random.bounded(256));
        return bytes;
    }
    case Damage::ZeroedPage: {
        QByteArray real = realDatabase();
        const int pageSize = 4096;
        const int middle = int(real.size() / pageSize / 2);
        real.replace(middle * pageSize, pageSize, QByteArray(pageSize, '\0'));
        return real;
    }
    case Damage::StaleIndexPage: {
        // One lost write: the index of the tank inspection date keeps the page
        // it had before five vehicles got a date in December.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        {
            data::Database db;
            db.open(file);
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                                   "INSERT INTO carinfo (序列号, 编号, 车号, 罐体下次检验日期) "
                                   "SELECT printf('261212%04d', i), 10000 + i, '冀A' || i, CASE i WHEN 1 THEN '2026-12-20' ELSE '2027-06-01' END FROM n"));
        }
        const QByteArray before = fileBytes(file);
        int root = 0;
        {
            data::Database db;
            db.open(file);
            db.exec(QStringLiteral("UPDATE carinfo SET 罐体下次检验日期 = '2026-12-20' WHERE 编号 BETWEEN 10002 AND 10006"));
            data::Statement st(db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'ix_carinfo_罐体下次检验日期'"));
            root = st.step() ? int(st.int64(0)) : 0;
        }
        QByteArray after = fileBytes(file);
        const int pageSize = 4096;
        after.replace((root - 1) * pageSize, pageSize, before.mid((root - 1) * pageSize, pageSize));
        return after;
    }
    case Damage::TextFile:
        return QStringLiteral("车号,姓名\r\n冀A12345,张三\r\n").toUtf8();
    case Damage::EmptyFile:
        return QByteArray();
    case Damage::Foreign:
        return rawDatabase({QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"),
                            QStringLiteral("INSERT INTO notes (text) VALUES ('not ours')")});
    case Damage::Newer:
    case Damage::ReadOnly:
        return realDatabase();
    }
    return QByteArray();
}

void execRaw(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    QVERIFY2(rc == SQLITE_OK, err);
}

// What a kill in the middle of a large save leaves in the program folder:
// the database with some pages of the save written, its hot journal and the
// run marker. The save upper-cases every vehicle's remark; with firstPage it
// also touches page 1 first, so that the journal holds it.
struct KilledSave {
    QByteArray db;
    QByteArray journal;
    QByteArray marker;
};

KilledSave killDuringSave(const QString& file, bool firstPage)
{
    KilledSave k;
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    execRaw(db, "PRAGMA cache_size = 5"); // pages go to the file before the commit
    execRaw(db, "BEGIN");
    if (firstPage)
        execRaw(db, QStringLiteral("PRAGMA user_version = %1").arg(data::schema::Version).toUtf8().constData());
    execRaw(db, "UPDATE carinfo SET 备注 = upper(备注) || 'X'");
    k.db = fileBytes(file);
    k.journal = fileBytes(data::dbfile::journalOf(file));
    k.marker = fileBytes(data::dbfile::markerOf(file));
    execRaw(db, "ROLLBACK");
    sqlite3_close(db);
    return k;
}

QStringList remarks(data::Database& db)
{
    QStringList r;
    data::Statement st(db, QStringLiteral("SELECT 备注 FROM carinfo ORDER BY 编号"));
    while (st.step())
        r << st.text(0);
    return r;
}

QString integrity(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    QString r = sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) : QStringLiteral("?");
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

enum class PutBack { Nothing, CopyFromBefore, ProgramBackup };

} // namespace

Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(PutBack)

class TestDatabases : public QObject {
    Q_OBJECT

private slots:
    void damagedDatabaseAtStartup_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated file") << Damage::Truncated << false << "已经损坏";
        QTest::newRow("random bytes") << Damage::RandomBytes << false << "不是数据库";
        QTest::newRow("text file") << Damage::TextFile << false << "不是数据库";
        QTest::newRow("empty file") << Damage::EmptyFile << false << "文件是空的";
        QTest::newRow("another program's database") << Damage::Foreign << false << "不是本程序的数据库";
        QTest::newRow("newer schema version") << Damage::Newer << false << "较新版本";
        QTest::newRow("read-only file") << Damage::ReadOnly << true << "只读";
    }

    void damagedDatabaseAtStartup()
    {
        QFETCH(Damage, damage);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        QByteArray bytes = damagedBytes(damage);
        if (damage == Damage::Newer) {
            writeFile(file, bytes);
            sqlite3* db = nullptr;
            sqlite3_open(file.toUtf8().constData(), &db);
            sqlite3_exec(db, QStringLiteral("PRAGMA user_version = %1").arg(data::schema::Version + 1).toUtf8().constData(),
                         nullptr, nullptr, nullptr);
            sqlite3_close(db);
            bytes = fileBytes(file);
        }
        writeFile(file, bytes);
        if (damage == Damage::ReadOnly) // marked read-only; root may write it all the same
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

        {
            AppState state;
            TDM dm(dir.path(), state);
            const StartupReport report = dm.DataModuleCreate();
            QCOMPARE(report.errors.size(), 1);
            QVERIFY2(report.errors.first().contains(message) && report.errors.first().contains(file),
                     qPrintable(report.errors.first()));
            QCOMPARE(dm.DataBase.isOpen(), opens);
            // Logging a change fails instead of writing into the file.
            state.pendingLog = QStringLiteral("删除车辆信息，车号：冀A12345 挂车号：");
            QVERIFY_THROWS_EXCEPTION(hb::Error, dm.insertlog());
            QCOMPARE(fileBytes(file), bytes);
        }
        QCOMPARE(fileBytes(file), bytes);
        QStringList files = QDir(dir.path()).entryList(QDir::Files);
        files.sort();
        QCOMPARE(files, (QStringList{"DB.mdb", "config.ini"})); // no journal or log left beside it
    }

    // Damage inside the file is not read at start-up: the program opens and
    // the full check in the background finds it, with what to do; a stale
    // index page (which the quick check passes) is repaired by REINDEX.
    void deepDamageFoundInTheBackground_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<int>("outcome");
        QTest::newRow("zeroed page in the middle") << Damage::ZeroedPage << int(data::IntegrityResult::Outcome::Damaged);
        QTest::newRow("stale index page") << Damage::StaleIndexPage << int(data::IntegrityResult::Outcome::IndexOnly);
    }

    void deepDamageFoundInTheBackground()
    {
        QFETCH(Damage, damage);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("DB.mdb")), damagedBytes(damage));
        AppState state;
        TDM dm(dir.path(), state);
        const StartupReport report = dm.DataModuleCreate();
        QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
        QVERIFY(dm.DataBase.isOpen());

        DataCheck check(dm);
        QSignalSpy faults(&check, &DataCheck::faultFound);
        QSignalSpy checked(&check, &DataCheck::checked);
        QVERIFY(check.startIfDue());
        QVERIFY(checked.wait(60000));
        QCOMPARE(faults.size(), 1);
        const auto result = faults.first().first().value<data::IntegrityResult>();
        QCOMPARE(int(result.outcome), outcome);
        QVERIFY(!result.faults.isEmpty());
        // not found whole: no day is recorded, the next start checks again
        QCOMPARE(dm.settings().read(DataCheck::section(), DataCheck::key()), QString());

        if (damage == Damage::StaleIndexPage) {
            const QString due = QStringLiteral("SELECT count(*) FROM carinfo WHERE 罐体下次检验日期 BETWEEN '2026-12-01' AND '2026-12-31'");
            const auto dueNow = [&] {
                data::Statement st(dm.DataBase, due);
                return st.step() ? int(st.int64(0)) : -1;
            };
            QCOMPARE(dueNow(), 1); // the index misses five of the six
            check.repairIndexes();
            QCOMPARE(dueNow(), 6);
            QVERIFY(checked.wait(60000));
            QCOMPARE(faults.size(), 1);
            QCOMPARE(int(checked.last().first().value<data::IntegrityResult>().outcome), int(data::IntegrityResult::Outcome::Whole));
            QCOMPARE(dm.settings().read(DataCheck::section(), DataCheck::key()), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
            QVERIFY(!check.startIfDue()); // once a day
        }
    }

    // A save that has to wait for the file makes the background check give
    // way at once instead of failing after the wait.
    void checkGivesWayToASave()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("DB.mdb")), realDatabase());
        AppState state;
        TDM dm(dir.path(), state);
        dm.DataModuleCreate();
        // A reader holding the file as the check does, and giving way when asked.
        sqlite3* reader = nullptr;
        sqlite3_open_v2(dm.DataBase.fileName().toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr);
        execRaw(reader, "BEGIN");
        execRaw(reader, "SELECT count(*) FROM carinfo");
        bool asked = false;
        dm.DataBase.setGiveWay([&] {
            asked = true;
            execRaw(reader, "COMMIT");
        });
        dm.DataBase.exec(QStringLiteral("DELETE FROM carinfo WHERE 编号 = 10001"));
        QVERIFY(asked);
        sqlite3_close(reader);
        dm.DataBase.setGiveWay(nullptr);
    }

    // A kill during a save leaves a hot journal; the user may put a backup in
    // place of DB.mdb before the next start. The journal is rolled back only
    // into the file it was made for; otherwise it is moved into 备份/ with the
    // run marker, the file keeps its contents and the user is told.
    void journalOfAKilledSave_data()
    {
        QTest::addColumn<bool>("firstPage");
        QTest::addColumn<PutBack>("putBack");
        for (bool first : {false, true}) {
            const char* page = first ? " (journal holds page 1)" : " (journal without page 1)";
            QTest::newRow(qPrintable(QStringLiteral("own journal") + page)) << first << PutBack::Nothing;
            QTest::newRow(qPrintable(QStringLiteral("copy from before the run put back") + page)) << first << PutBack::CopyFromBefore;
            QTest::newRow(qPrintable(QStringLiteral("program's backup of this run put back") + page)) << first << PutBack::ProgramBackup;
        }
    }

    void journalOfAKilledSave()
    {
        QFETCH(bool, firstPage);
        QFETCH(PutBack, putBack);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        writeFile(file, realDatabase());
        const QByteArray beforeRun = fileBytes(file);
        QByteArray backup;
        KilledSave killed;
        QStringList remarksBefore;
        {
            AppState state;
            TDM dm(dir.path(), state);
            QVERIFY(dm.DataModuleCreate().errors.isEmpty());
            QVERIFY(QFile::exists(data::dbfile::markerOf(file)));
            remarksBefore = remarks(dm.DataBase);
            const QString copy = dir.filePath(QStringLiteral("backup.mdb"));
            dm.DataBase.exec(QStringLiteral("VACUUM INTO '%1'").arg(copy));
            backup = fileBytes(copy);
            QFile::remove(copy);
            killed = killDuringSave(file, firstPage);
        }
        QVERIFY2(!killed.journal.isEmpty() && !killed.marker.isEmpty(), "no journal: the save did not reach the file");

        // The folder as the kill left it, then as the user made it.
        QByteArray dbNow = killed.db;
        if (putBack == PutBack::CopyFromBefore)
            dbNow = beforeRun;
        if (putBack == PutBack::ProgramBackup)
            dbNow = backup;
        writeFile(file, dbNow);
        writeFile(data::dbfile::journalOf(file), killed.journal);
        writeFile(data::dbfile::markerOf(file), killed.marker);

        AppState state;
        TDM dm(dir.path(), state);
        const StartupReport report = dm.DataModuleCreate();
        QVERIFY(dm.DataBase.isOpen());
        QVERIFY(dm.DataBase.uncleanEnd());
        QVERIFY(!QFile::exists(data::dbfile::journalOf(file)));
        QCOMPARE(remarks(dm.DataBase), remarksBefore); // the save is undone, or was never in the file put back
        dm.DataBase.close();
        QCOMPARE(integrity(file), QStringLiteral("ok"));
        const QStringList setAside = QDir(dir.filePath(QStringLiteral("备份"))).entryList(QDir::Files);
        if (putBack == PutBack::Nothing) {
            QVERIFY2(report.errors.isEmpty(), qPrintable(report.errors.join(QLatin1Char('\n'))));
            QVERIFY(setAside.isEmpty());
        } else {
            QCOMPARE(report.errors.size(), 1);
            QVERIFY2(report.errors.first().contains(QStringLiteral("没有使用这个日志")), qPrintable(report.errors.first()));
            QCOMPARE(setAside.size(), 2);
            QVERIFY(setAside.filter(QStringLiteral(".mdb-journal")).size() == 1);
            QCOMPARE(fileBytes(dir.filePath(QStringLiteral("备份/") + setAside.filter(QStringLiteral(".mdb-journal")).first())), killed.journal);
        }
        QVERIFY(!QFile::exists(data::dbfile::markerOf(file))); // a clean end leaves no marker
    }

    // Whether a journal belongs to a file, from the headers alone.
    void journalOwnership_data()
    {
        QTest::addColumn<quint32>("journalId");
        QTest::addColumn<quint32>("journalCount"); // 0: the journal lacks page 1
        QTest::addColumn<quint32>("fileId");
        QTest::addColumn<quint32>("fileCount");
        QTest::addColumn<quint32>("markerId"); // 0: no marker
        QTest::addColumn<quint32>("markerCount");
        QTest::addColumn<bool>("belongs");
        QTest::newRow("page 1, untouched file") << 7u << 40u << 7u << 40u << 7u << 30u << true;
        QTest::newRow("page 1, file written") << 7u << 40u << 7u << 41u << 0u << 0u << true;
        QTest::newRow("page 1, identity being renewed") << 5u << 40u << 7u << 41u << 7u << 41u << true;
        QTest::newRow("page 1, older copy") << 7u << 40u << 7u << 35u << 7u << 30u << false;
        QTest::newRow("page 1, other identity") << 7u << 40u << 9u << 40u << 7u << 30u << false;
        QTest::newRow("page 1, fresh backup") << 7u << 40u << 7u << 1u << 7u << 30u << false;
        QTest::newRow("no page 1, marker names file") << 0u << 0u << 7u << 41u << 7u << 30u << true;
        QTest::newRow("no page 1, backup of the run") << 0u << 0u << 7u << 1u << 7u << 30u << false;
        QTest::newRow("no page 1, other identity") << 0u << 0u << 9u << 41u << 7u << 30u << false;
        QTest::newRow("no page 1, no marker") << 0u << 0u << 7u << 41u << 0u << 0u << false;
    }

    void journalOwnership()
    {
        QFETCH(quint32, journalId);
        QFETCH(quint32, journalCount);
        QFETCH(quint32, fileId);
        QFETCH(quint32, fileCount);
        QFETCH(quint32, markerId);
        QFETCH(quint32, markerCount);
        QFETCH(bool, belongs);
        data::dbfile::Journal journal;
        journal.hot = true;
        if (journalCount)
            journal.firstPage = data::dbfile::Header{4096, journalCount, 10, true, journalId};
        const data::dbfile::Header fileHeader{4096, fileCount, 10, true, fileId};
        const data::dbfile::Marker marker{markerId != 0, markerId, markerCount};
        QCOMPARE(data::dbfile::journalBelongs(journal, fileHeader, marker), belongs);
    }
};

QTEST_GUILESS_MAIN(TestDatabases)
#include "test_databases.moc"
