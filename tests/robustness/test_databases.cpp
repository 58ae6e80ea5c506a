// Start-up on a DB.mdb that is damaged, not a database, another program's, of
// a newer version or read-only: nothing crashes or hangs, the user is told
// what is wrong, and the file stays byte for byte as it was. A database that
// cannot be used stays closed, so only the built-in administrator can log in
// and no log entry is written into it.
#include "app/appstate.h"
#include "app/dmp.h"
#include "data/database.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

using namespace hb;

namespace {

enum class Damage { Truncated, RandomBytes, ZeroedPage, TextFile, EmptyFile, Foreign, Newer, ReadOnly };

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

} // namespace

Q_DECLARE_METATYPE(Damage)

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
        QTest::newRow("zeroed page in the middle") << Damage::ZeroedPage << false << "已经损坏";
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
};

QTEST_GUILESS_MAIN(TestDatabases)
#include "test_databases.moc"
