// The backups of the data clear and the restore, and the restore's copy, when
// things go wrong: the program is killed in the middle of a copy, the disk
// fills up, the backup folder cannot be made, the user stops the work, the
// chosen file keeps its last changes in a write-ahead log. A file with a
// backup's name is always whole, leftovers go at the next start, the current
// data stays as it was, and the numbering restart survives a kill.
#include "admin/adminstore.h"
#include "app/appstate.h"
#include "app/dmp.h"
#include "data/backups.h"
#include "data/statement.h"
#include "fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hb;

namespace {

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes of a database file apart from what every opening for writing
// changes in its header: the file change counter, the identity the program
// gives the file at each start (application_id) and the version-valid-for
// number. Equal results mean the same pages, the same data.
QByteArray contentOf(const QString& file)
{
    QByteArray b = bytesOf(file);
    for (const int at : {24, 68, 92})
        if (b.size() >= at + 4)
            b.replace(at, 4, QByteArray(4, '\0'));
    return b;
}

// Where long work stands when its progress callback is called: the restore's
// check (0 of 0), then the backup, then the copy of the chosen file (done of
// total pages); the clear has only the backup.
enum class Stage { Check, Backup, Copy };

// A progress callback that acts once, at the first call inside the stage
// (mid-copy for the copies).
Progress at(Stage stage, std::function<bool()> act)
{
    auto copiesDone = std::make_shared<int>(0);
    auto acted = std::make_shared<bool>(false);
    return [=](qint64 done, qint64 total) {
        Stage now = Stage::Check;
        if (total > 0)
            now = *copiesDone == 0 ? Stage::Backup : Stage::Copy;
        if (total > 0 && done == total)
            ++*copiesDone;
        const bool inside = total == 0 || (done > 0 && done < total);
        if (now != stage || !inside || *acted)
            return true;
        *acted = true;
        return act();
    };
}

// Vehicles with photos, enough for several steps of every copy.
void fill(ProgramDirFixture& fx, const QString& serial)
{
    fx.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1600) "
                           "INSERT INTO carinfo (序列号, 编号, 照片1) SELECT '%1' || i, 10000 + i, randomblob(6000) FROM n")
                .arg(serial));
}

} // namespace

Q_DECLARE_METATYPE(Stage)

class TestBackups : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;
    QString day; // a good file to restore, with vehicles DAY*

    QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files); }
    QStringList programFiles()
    {
        QStringList files = filesIn(fx->dir());
        files.sort();
        return files;
    }
    QStringList backupFiles() { return filesIn(fx->file(QStringLiteral("备份"))); }
    QString bh() { return fx->dm().settings().read(QStringLiteral("UserInfo"), QStringLiteral("bh")); }

    // A start of the program on the fixture's folder, as after a kill.
    void restart()
    {
        fx->dm().DataBase.close();
        fx->startup = fx->dm().DataModuleCreate();
        QVERIFY2(fx->startup.errors.isEmpty(), qPrintable(fx->startup.errors.join(QLatin1Char('\n'))));
    }

    // Runs work in a child process that is killed where work's progress
    // callback (or a write of config.ini) calls kill(); true when it was.
    bool killedDuring(const std::function<void(TDM&)>& work)
    {
        fx->dm().DataBase.close();
        const pid_t child = fork();
        if (child == 0) {
            AppState state;
            TDM dm(fx->dir(), state);
            dm.DataModuleCreate();
            try {
                work(dm);
            } catch (...) {
            }
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fill(*fx, QStringLiteral("DAY"));
        day = fx->file(QStringLiteral("day.mdb"));
        QVERIFY(QFile::rename(AdminStore(fx->dm()).backup(), day));
        fx->exec(QStringLiteral("delete from carinfo"));
        fill(*fx, QStringLiteral("NOW"));
        fx->dm().settings().write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("11601"));
    }
    void cleanup() { fx.reset(); }

    void killedCopyLeavesNoBackupThatLooksWhole_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::addColumn<Stage>("stage");
        QTest::newRow("clear, during its backup") << true << Stage::Backup;
        QTest::newRow("restore, during the check") << false << Stage::Check;
        QTest::newRow("restore, during its backup") << false << Stage::Backup;
        QTest::newRow("restore, during the copy of the chosen file") << false << Stage::Copy;
    }
    void killedCopyLeavesNoBackupThatLooksWhole()
    {
        QFETCH(bool, clear);
        QFETCH(Stage, stage);
        const QString dbFile = fx->file(QStringLiteral("DB.mdb"));
        const QByteArray before = contentOf(dbFile);
        const QStringList filesBefore = programFiles();
        const Progress kill = at(stage, [] {
            raise(SIGKILL);
            return true;
        });
        QVERIFY(killedDuring([&](TDM& dm) {
            if (clear)
                AdminStore(dm).clearData(kill);
            else
                AdminStore(dm).restore(day, kill);
        }));
        // Whatever the kill left is either nothing or not named as a backup.
        QStringList whole;
        for (const QString& name : backupFiles()) {
            if (name.endsWith(QStringLiteral(".mdb")))
                whole << name;
        }
        restart();
        QCOMPARE(programFiles(), filesBefore);
        QCOMPARE(backupFiles(), whole);
        // only a backup that was finished before the kill carries the name
        QCOMPARE(whole.size(), stage == Stage::Copy ? 1 : 0);
        for (const QString& name : whole) {
            data::Database copy;
            copy.open(fx->file(QStringLiteral("备份/") + name));
            data::Statement count(copy, QStringLiteral("select count(*) from carinfo where 序列号 like 'NOW%'"));
            QVERIFY(count.step());
            QCOMPARE(count.int64(0), 1600);
        }
        QCOMPARE(contentOf(dbFile), before);
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号 like 'NOW%'")), 1600);
        QCOMPARE(bh(), QStringLiteral("11601"));
    }

    // A kill between the clear's commit and its write of config.ini, or a
    // config.ini that cannot be written: the numbering restarts all the same.
    void numberingRestartsAfterAClear_data()
    {
        QTest::addColumn<bool>("kill");
        QTest::newRow("killed before config.ini is written") << true;
        QTest::newRow("config.ini cannot be written") << false;
    }
    void numberingRestartsAfterAClear()
    {
        QFETCH(bool, kill);
        IniFile::Io failing;
        failing.write = [kill](const char*, std::int64_t) -> std::int64_t {
            if (kill)
                raise(SIGKILL);
            errno = ENOSPC;
            return -1;
        };
        if (kill) {
            QVERIFY(killedDuring([&](TDM& dm) {
                dm.settings().setIo(failing);
                AdminStore(dm).clearData();
            }));
        } else {
            fx->dm().settings().setIo(failing);
            const ClearResult result = AdminStore(fx->dm()).clearData();
            QVERIFY2(result.warning.contains(QStringLiteral("下次启动")), qPrintable(result.warning));
            fx->dm().settings().setIo({});
        }
        QCOMPARE(bh(), QStringLiteral("11601"));
        restart();
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 0);
        QCOMPARE(bh(), QStringLiteral("10000"));
        QCOMPARE(fx->state.archiveNumber, QStringLiteral("10000"));
        // once: a later start leaves a number the program went on from
        fx->dm().settings().write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10003"));
        restart();
        QCOMPARE(bh(), QStringLiteral("10003"));
    }

    // Stopped in the progress window: nothing changed, nothing kept.
    void stoppedWorkChangesNothing_data()
    {
        killedCopyLeavesNoBackupThatLooksWhole_data();
    }
    void stoppedWorkChangesNothing()
    {
        QFETCH(bool, clear);
        QFETCH(Stage, stage);
        const QByteArray before = bytesOf(fx->file(QStringLiteral("DB.mdb")));
        const QStringList filesBefore = programFiles();
        const Progress stop = at(stage, [] { return false; });
        QVERIFY_THROWS_EXCEPTION(Cancelled, clear ? void(AdminStore(fx->dm()).clearData(stop))
                                                  : void(AdminStore(fx->dm()).restore(day, stop)));
        QVERIFY(fx->dm().DataBase.isOpen());
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号 like 'NOW%'")), 1600);
        QCOMPARE(programFiles(), filesBefore);
        QCOMPARE(backupFiles(), QStringList());
        QCOMPARE(bh(), QStringLiteral("11601"));
        fx->dm().DataBase.close();
        QCOMPARE(bytesOf(fx->file(QStringLiteral("DB.mdb"))), before);
    }

    // The chosen file keeps its last changes in its write-ahead log: they
    // are restored with it, and the chosen file is not changed.
    void restoreTakesTheWriteAheadLogAlong()
    {
        const QString source = fx->file(QStringLiteral("wal-source.mdb"));
        QVERIFY(QFile::copy(day, source));
        sqlite3* writer = nullptr;
        QCOMPARE(sqlite3_open(source.toUtf8().constData(), &writer), SQLITE_OK);
        QCOMPARE(sqlite3_exec(writer, "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                      "INSERT INTO carinfo (序列号, 编号) VALUES ('LAST', 20000);",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        const QString chosen = fx->file(QStringLiteral("wal.mdb"));
        // the file and its log as a copy of the folder would carry them
        QVERIFY(QFile::copy(source, chosen));
        QVERIFY(QFile::copy(source + QStringLiteral("-wal"), chosen + QStringLiteral("-wal")));
        sqlite3_close(writer);
        const QByteArray chosenBytes = bytesOf(chosen), logBytes = bytesOf(chosen + QStringLiteral("-wal"));
        QVERIFY(logBytes.size() > 0);

        AdminStore(fx->dm()).restore(chosen);
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='LAST'")), 1);
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号 like 'DAY%'")), 1600);
        QCOMPARE(int(bytesOf(fx->file(QStringLiteral("DB.mdb"))).at(18)), 1); // rollback-journal mode
        QVERIFY(!QFileInfo::exists(fx->file(QStringLiteral("DB.mdb-wal"))));
        QCOMPARE(bytesOf(chosen), chosenBytes);
        QCOMPARE(bytesOf(chosen + QStringLiteral("-wal")), logBytes);
        QVERIFY(!QFileInfo::exists(chosen + QStringLiteral("-shm")));
    }

    // The copy cannot be written: the message says what is wrong, the
    // current data is unchanged, and nothing is left behind.
    void restoreCannotWrite_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("file too large for the disk") << "full" << "磁盘放不下";
        QTest::newRow("backup folder blocked by a file") << "blocked" << "无法建立备份文件夹";
    }
    void restoreCannotWrite()
    {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        const QByteArray before = bytesOf(fx->file(QStringLiteral("DB.mdb")));
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        if (cause == QLatin1String("blocked")) {
            QVERIFY(QDir(fx->file(QStringLiteral("备份"))).removeRecursively());
            QFile blocker(fx->file(QStringLiteral("备份")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            // Room for the backup of the (smaller) current data, not for the
            // copy of the chosen file: writes beyond the limit fail as on a
            // full disk.
            fx->exec(QStringLiteral("delete from carinfo where 编号 > 10100"));
            fx->exec(QStringLiteral("VACUUM"));
            signal(SIGXFSZ, SIG_IGN);
            rlimit small = old;
            small.rlim_cur = rlim_t(QFileInfo(fx->file(QStringLiteral("DB.mdb"))).size() + 3000);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        const QStringList filesBefore = programFiles();
        const QByteArray current = bytesOf(fx->file(QStringLiteral("DB.mdb")));
        QString text;
        try {
            AdminStore(fx->dm()).restore(day);
        } catch (const hb::Error& e) {
            text = e.text();
        }
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY2(text.contains(message) && text.contains(QStringLiteral("当前数据保持原样")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("无法读取")));
        QVERIFY(fx->dm().DataBase.isOpen());
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号 like 'DAY%'")), 0);
        QCOMPARE(programFiles(), filesBefore);
        Q_UNUSED(before);
        QCOMPARE(backupFiles(), QStringList());
        fx->dm().DataBase.close();
        QCOMPARE(bytesOf(fx->file(QStringLiteral("DB.mdb"))), current);
    }

    // A folder that cannot be written (here a path whose parent is a regular
    // file: the tests run as the administrator, who may write anywhere else).
    void copyIntoAnUnwritableFolder()
    {
        const QString blocker = fx->file(QStringLiteral("not-a-folder"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        try {
            data::backups::copyBeside(fx->dm().DataBase.handle(), blocker + QStringLiteral("/DB.mdb"));
            QFAIL("copied");
        } catch (const hb::Error& e) {
            QVERIFY2(e.text().contains(QStringLiteral("不能写入")) && e.text().contains(blocker), qPrintable(e.text()));
        }
        QCOMPARE(bytesOf(blocker), QByteArray());
    }

    // A database start-up could not open is copied as it is, permissions
    // included.
    void backupOfAFileKeepsItsPermissions()
    {
        fx->dm().DataBase.close();
        const QString file = fx->file(QStringLiteral("DB.mdb"));
        const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(file, permissions));
        const QString copy = data::backups::writeFromFile(file, fx->dir());
        QCOMPARE(bytesOf(copy), bytesOf(file));
        QCOMPARE(QFileInfo(copy).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), permissions);
    }

    void pruneKeepsTheNewestTenAndTheLastThirtyDays()
    {
        const QDir folder(data::backups::folderOf(fx->dir()));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QDateTime now(QDate(2026, 12, 13), QTime(12, 0));
        QStringList made;
        // 3 within the last 30 days, 12 older ones (two in one second)
        for (int days : {1, 5, 29, 31, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130})
            made << QStringLiteral("DB-%1.mdb").arg(now.addDays(-days).toString(QStringLiteral("yyyyMMdd-HHmmss")));
        made << QStringLiteral("DB-%1-2.mdb").arg(now.addDays(-40).toString(QStringLiteral("yyyyMMdd-HHmmss")));
        const QStringList others = {QStringLiteral("DB-old.mdb"), QStringLiteral("我的备份.mdb"), QStringLiteral("DB-20200101-000000.txt")};
        for (const QString& name : made + others) {
            QFile f(folder.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        // a journal goes with its backup
        for (const QString& name : {made[13], made.last()}) {
            QFile journal(folder.filePath(name + QStringLiteral("-journal")));
            QVERIFY(journal.open(QIODevice::WriteOnly));
        }
        const QStringList removed = data::backups::prune(fx->dir(), now);
        QCOMPARE(removed.size(), 5);
        QStringList left = folder.entryList(QDir::Files);
        // newest first: 1, 5, 29, 31, 40-2, 40, 50, 60, 70, 80 days stay
        QStringList expected = others;
        for (int i : {0, 1, 2, 3, 14, 4, 5, 6, 7, 8})
            expected << made[i];
        expected << made.last() + QStringLiteral("-journal");
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
    }
};

QTEST_GUILESS_MAIN(TestBackups)
#include "test_backups.moc"
