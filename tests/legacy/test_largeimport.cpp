// A large office file (its tables' pages further apart than one usage map
// page reaches): read by mdbtools' own programs and by the import, and the
// import tool killed at random moments of an import into a program folder.
#include "data/backups.h"
#include "data/schema.h"
#include "legacy/runner.h"
#include "officefile.h"
#include "sqlrows.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sqlite3.h>

using namespace hb;
using namespace hb::test::jet;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString serial(const char* prefix, qint64 i)
{
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(i, 7, 10, QLatin1Char('0'));
}

// The blob of a statement's first row and column.
QByteArray blob(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    QByteArray out;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

QStringList rows(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    QStringList out{QStringLiteral("cannot open")};
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        out = sqlRows(db, sql.toUtf8().constData());
    sqlite3_close(db);
    return out;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The type mdbtools names for a column the office file writes for a kind.
QString accessType(data::schema::Kind kind)
{
    switch (kind) {
    case data::schema::Memo: return QStringLiteral("Memo/Hyperlink (255)");
    case data::schema::Date:
    case data::schema::DateTime: return QStringLiteral("DateTime");
    case data::schema::Number: return QStringLiteral("Double");
    case data::schema::Money: return QStringLiteral("Currency");
    case data::schema::Flag: return QStringLiteral("Boolean NOT NULL");
    case data::schema::Integer: return QStringLiteral("Long Integer");
    case data::schema::Image: return QStringLiteral("OLE (255)");
    default: return QStringLiteral("Text (50)");
    }
}

legacy::ImportRunOptions toolOptions()
{
    legacy::ImportRunOptions o;
    o.tool = QStringLiteral(HB_IMPORT_TOOL);
    return o;
}

} // namespace

class TestLargeImport : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    OfficeSize size_;
    QString access_;
    QString whole_;        // the database of a whole import
    qint64 importMs_ = 0;  // how long the whole import took here
    QString small_;        // a program database of a few rows

    // Imports the Access file into a new folder of the temporary one; the database.
    QString importInto(const QString& access, const QString& folder)
    {
        const QString path = dir_.filePath(folder);
        if (!QDir().mkpath(path))
            return QString();
        const legacy::ImportOutcome r = legacy::runImport(access, path, toolOptions());
        return r.ok ? QDir(path).filePath(QStringLiteral("DB.mdb")) : QString();
    }

    qint64 expectedRows(const QString& table) const
    {
        if (table == QStringLiteral("carinfo")) return size_.vehicles;
        if (table == QStringLiteral("DM_CYRY")) return size_.practitioners;
        if (table == QStringLiteral("DM_CWGL")) return size_.accounts;
        if (table == QStringLiteral("DM_CWMX")) return qint64(size_.accounts) * size_.paymentsPerAccount;
        if (table == QStringLiteral("USERS")) return size_.users;
        return 20;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        size_.vehicles = size_.practitioners = size_.accounts = 1700;
        access_ = dir_.filePath(QStringLiteral("office.mdb"));
        QVERIFY(writeFile(access_, officeTables(size_)));
        // Past the pages one usage map page covers: the vehicles' data pages
        // need two of them, the later tables' only the second.
        QVERIFY(QFileInfo(access_).size() > qint64(4092 * 8 + 2000) * 4096);
        QElapsedTimer t;
        t.start();
        whole_ = importInto(access_, QStringLiteral("whole"));
        importMs_ = t.elapsed();
        QVERIFY(!whole_.isEmpty());
        OfficeSize few;
        few.vehicles = few.practitioners = few.accounts = 3;
        const QString fewFile = dir_.filePath(QStringLiteral("few.mdb"));
        QVERIFY(writeFile(fewFile, officeTables(few)));
        small_ = importInto(fewFile, QStringLiteral("small"));
        QVERIFY(!small_.isEmpty());
    }

    void rowCounts_data()
    {
        QTest::addColumn<QString>("table");
        for (const char* t : {"USERS", "DM_RY", "LOG", "carinfo", "DM_ZD", "DM_CYRY", "DM_DXB", "YW_SMS", "DM_SMS", "DM_CWGL", "DM_CWMX"})
            QTest::newRow(t) << QString::fromLatin1(t);
    }

    // mdbtools' own count and the import agree with what was written.
    void rowCounts()
    {
        QFETCH(QString, table);
        QCOMPARE(run(QStringLiteral("mdb-count"), {access_, table}).trimmed().toLongLong(), expectedRows(table));
        // The import adds its report to the operation log.
        const qint64 imported = expectedRows(table) + (table == QStringLiteral("LOG") ? 1 : 0);
        QCOMPARE(rows(whole_, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)), QStringList{QString::number(imported)});
    }

    // mdbtools lists the tables and gives every column of the layout its
    // Access type, as the table definitions say.
    void mdbtoolsSchema()
    {
        QStringList tables;
        QStringList expected, found;
        for (const data::schema::TableDef& def : data::schema::tables()) {
            if (def.since != 1)
                continue;
            tables << QString::fromUtf8(def.name);
            if (def.keyColumn)
                expected << QStringLiteral("%1.%2 Long Integer").arg(tables.last(), QString::fromUtf8(def.keyColumn));
            for (const data::schema::Col& c : def.cols)
                expected << QStringLiteral("%1.%2 %3").arg(tables.last(), QString::fromUtf8(c.name), accessType(c.kind));
        }
        QCOMPARE(run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), access_}).split(QLatin1Char('\n'), Qt::SkipEmptyParts), tables);
        QString table;
        for (const QString& line : run(QStringLiteral("mdb-schema"), {access_}).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch create = QRegularExpression(QStringLiteral("^CREATE TABLE \\[(.*)\\]")).match(line);
            if (create.hasMatch())
                table = create.captured(1);
            const QRegularExpressionMatch column = QRegularExpression(QStringLiteral("^\\s+\\[(.*)\\]\\s+(.*?),?\\s*$")).match(line);
            if (column.hasMatch())
                found << QStringLiteral("%1.%2 %3").arg(table, column.captured(1), column.captured(2));
        }
        QCOMPARE(found, expected);
    }

    // Every payment as mdbtools exports it, in the order written: its own
    // serial and its account's.
    void mdbtoolsExportsLaterTable()
    {
        const QStringList lines = run(QStringLiteral("mdb-export"), {QStringLiteral("-Q"), QStringLiteral("-H"), access_, QStringLiteral("DM_CWMX")})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), qint64(size_.accounts) * size_.paymentsPerAccount);
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList f = lines[i].split(QLatin1Char(','));
            QCOMPARE(f.value(0), serial("DM_CWM", i));
            QCOMPARE(f.value(1), serial("DM_CWG", i / 3));
        }
    }

    // Photos at the start, in the middle and at the end of the vehicles,
    // raw and unwrapped from their package, byte for byte.
    void photos_data()
    {
        QTest::addColumn<int>("vehicle");
        QTest::addColumn<int>("column");
        QTest::newRow("first, wrapped") << 0 << 0;
        QTest::newRow("first, raw") << 0 << 1;
        QTest::newRow("middle, wrapped") << 700 << 0;
        QTest::newRow("middle, raw") << 702 << 1;
        QTest::newRow("last") << size_.vehicles - 1 << 2;
    }

    void photos()
    {
        QFETCH(int, vehicle);
        QFETCH(int, column);
        const QByteArray stored = blob(whole_, QStringLiteral("SELECT 照片%1 FROM carinfo WHERE 序列号 = '%2'").arg(column + 1).arg(serial("carinf", vehicle)));
        QCOMPARE(stored.size(), size_.photoBytes);
        QVERIFY(stored == officePicture(size_, vehicle, column));
        QCOMPARE(officePhoto(size_, vehicle, column) != stored, (vehicle + column) % 5 == 0);
    }

    // The tool killed at random moments of an import into a program folder:
    // DB.mdb stays the old one byte for byte, nothing is left that a start
    // could take for the database (no journal beside DB.mdb; temporary files
    // of the kind a start removes; backups whole), and an import afterwards
    // completes.
    void killedImport()
    {
        QTemporaryDir program;
        const QString db = program.filePath(QStringLiteral("DB.mdb"));
        QVERIFY(QFile::copy(small_, db));
        const QByteArray old = readAll(db);
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator gen(seed);
        for (int round = 0; round < 6; ++round) {
            const int after = gen.bounded(int(std::max<qint64>(importMs_, 10)));
            const QString why = QStringLiteral("seed %1, round %2, killed after %3 of %4 ms").arg(seed).arg(round).arg(after).arg(importMs_);
            QProcess child;
            child.setStandardOutputFile(QProcess::nullDevice());
            child.start(QStringLiteral(HB_IMPORT_TOOL), {QStringLiteral("--machine"), access_, program.path()});
            QVERIFY2(child.waitForStarted(), qPrintable(why));
            QThread::msleep(ulong(after));
            child.kill();
            QVERIFY2(child.waitForFinished(60000), qPrintable(why));
            if (child.exitStatus() == QProcess::NormalExit) {
                // It finished first: the new database is in place; the old one back for the next round.
                QVERIFY2(child.exitCode() == 0 && rows(db, QStringLiteral("SELECT count(*) FROM carinfo")) == QStringList{QString::number(size_.vehicles)},
                         qPrintable(why));
                QVERIFY(QFile::remove(db) && QFile::copy(small_, db));
                continue;
            }
            // Killed: DB.mdb is the old file, or, when the kill came after the
            // new file replaced it in one step, the whole new database.
            const bool replaced = readAll(db) != old;
            if (replaced)
                QVERIFY2(rows(db, QStringLiteral("SELECT count(*) FROM carinfo")) == QStringList{QString::number(size_.vehicles)}
                             && rows(db, QStringLiteral("PRAGMA integrity_check")) == QStringList{QStringLiteral("ok")},
                         qPrintable(why + QStringLiteral("：DB.mdb 既不是原文件也不是完整的新数据库")));
            for (const char* companion : {"-journal", "-wal", "-shm"})
                QVERIFY2(!QFileInfo::exists(db + QLatin1String(companion)), qPrintable(why));
            data::backups::removeLeftovers(program.path());
            QDirIterator it(program.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            int backupsFound = 0;
            while (it.hasNext()) {
                const QString f = QDir(program.path()).relativeFilePath(it.next());
                if (f == QStringLiteral("DB.mdb"))
                    continue;
                QVERIFY2(f.startsWith(QStringLiteral("备份/DB-导入前-")) && f.endsWith(QStringLiteral(".mdb")), qPrintable(why + QStringLiteral("：") + f));
                QVERIFY2(readAll(program.filePath(f)) == old, qPrintable(why + QStringLiteral("：备份不完整 ") + f));
                ++backupsFound;
            }
            if (replaced) {
                // The old data is kept in 备份; the next round starts from it again.
                QVERIFY2(backupsFound > 0, qPrintable(why + QStringLiteral("：原数据库没有备份")));
                QVERIFY(QFile::remove(db) && QFile::copy(small_, db));
            }
        }
        const legacy::ImportOutcome r = legacy::runImport(access_, program.path(), toolOptions());
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(rows(db, QStringLiteral("SELECT count(*) FROM carinfo")), QStringList{QString::number(size_.vehicles)});
    }
};

QTEST_MAIN(TestLargeImport)
#include "test_largeimport.moc"
