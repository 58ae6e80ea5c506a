// Opening a database file: what an earlier version of the program made is
// brought up to date without losing a record; a database of another program
// is left as it is; the checks refuse what a column cannot hold.
#include "data/database.h"
#include "data/query.h"
#include "data/schema.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>
#include <sqlite3.h>
#include "sqlrows.h"

using namespace hb;

namespace {

// The rows of a statement, the columns of each joined by "|".
QStringList rows(data::Database& db, const char* sql)
{
    return sqlRows(db.handle(), sql);
}

// A database as another version or program left it: a new one changed by
// the statements.
void makeDatabase(const QString& file, const QStringList& statements)
{
    data::Database db;
    db.open(file);
    for (const QString& sql : statements)
        db.exec(sql);
}

// A database written directly through the engine, as an earlier version of
// the program left it: its statements run as they stand, nothing upgrades it.
void makeRawDatabase(const QString& file, const QStringList& statements)
{
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    for (const QString& sql : statements) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        const QString msg = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        QVERIFY2(rc == SQLITE_OK, qPrintable(sql + QLatin1Char('\n') + msg));
    }
    sqlite3_close(db);
}

QByteArray fileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The indexes, triggers and views of a database file, read without opening it
// through the program.
QStringList schemaObjects(const QString& file)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QStringList out = sqlRows(db, "SELECT type, name, tbl_name FROM sqlite_master WHERE type IN ('index','trigger','view') ORDER BY name");
    sqlite3_close(db);
    return out;
}

const QStringList orderIndex = {"编号", "姓名", "车号", "挂车号", "车型", "发动机号", "车架号", "车架号挂"};

} // namespace

class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void newDatabaseHasTheCurrentSchema()
    {
        QTemporaryDir dir;
        data::Database db;
        db.open(dir.filePath(QStringLiteral("DB.mdb")));
        QCOMPARE(rows(db, "PRAGMA user_version"), QStringList{QString::number(data::schema::Version)});
        QCOMPARE(rows(db, "SELECT name FROM pragma_index_info('ix_carinfo_编号')"), orderIndex);
    }

    void earlierVersionIsBroughtUpToDate()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        // As the first version left it: the archive number indexed alone.
        makeDatabase(file, {QStringLiteral("DROP INDEX \"ix_carinfo_编号\""),
                            QStringLiteral("CREATE INDEX \"ix_carinfo_编号\" ON carinfo (\"编号\")"),
                            QStringLiteral("PRAGMA user_version = 1"),
                            QStringLiteral("INSERT INTO carinfo (序列号, 编号, 姓名) VALUES ('261212ABCD', 10000, '张三')")});
        data::Database db;
        db.open(file);
        QCOMPARE(rows(db, "PRAGMA user_version"), QStringList{QString::number(data::schema::Version)});
        QCOMPARE(rows(db, "SELECT name FROM pragma_index_info('ix_carinfo_编号')"), orderIndex);
        QCOMPARE(rows(db, "SELECT 姓名 FROM carinfo"), QStringList{"张三"});
    }

    // Version 5 keyed the notices kind first: the upgrade keys them serial
    // first, keeps every notice, and the key still refuses a second notice
    // of one due date.
    void noticeKeyLeadsWithTheSerial()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        const QString notice = QStringLiteral("INSERT INTO YW_TX (序列号, 种类, 档案序列号, 日期项, 到期日期, 状态) "
                                              "VALUES ('%1', 'cx1', '261212ABCD', '行车证年审日期', '2026-12-20', '已发送')");
        makeRawDatabase(file, data::schema::createStatements(5) + QStringList{notice.arg(QStringLiteral("N1"))});
        const QStringList key = {"档案序列号", "种类", "日期项", "到期日期"};
        {
            sqlite3* raw = nullptr;
            sqlite3_open(file.toUtf8().constData(), &raw);
            QCOMPARE(sqlRows(raw, "SELECT name FROM pragma_index_info('ux_YW_TX_notice')"),
                     (QStringList{"种类", "档案序列号", "日期项", "到期日期"}));
            sqlite3_close(raw);
        }
        data::Database db;
        db.open(file);
        QCOMPARE(rows(db, "PRAGMA user_version"), QStringList{QString::number(data::schema::Version)});
        QCOMPARE(rows(db, "SELECT name FROM pragma_index_info('ux_YW_TX_notice')"), key);
        QCOMPARE(rows(db, "SELECT 序列号 FROM YW_TX"), QStringList{"N1"});
        QVERIFY_THROWS_EXCEPTION(data::DataError, db.exec(notice.arg(QStringLiteral("N2"))));

        QTemporaryDir fresh;
        data::Database made;
        made.open(fresh.filePath(QStringLiteral("DB.mdb")));
        QCOMPARE(rows(made, "SELECT name FROM pragma_index_info('ux_YW_TX_notice')"), key);
    }

    void checksRefuseWhatAColumnCannotHold_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value"); // as typed in the SQL console
        QTest::addColumn<bool>("accepted");
        const auto add = [](const char* table, const char* column) {
            return [table, column](const char* row, const char* value, bool accepted) {
                QTest::newRow(row) << QString::fromUtf8(table) << QString::fromUtf8(column) << QString::fromUtf8(value) << accepted;
            };
        };
        const auto date = add("carinfo", "到期时间");
        date("month 13", "'2024-13-01'", false);
        date("month 0", "'2024-00-10'", false);
        date("day 32", "'2024-01-32'", false);
        date("30 February", "'2024-02-30'", false);
        date("29 February of a common year", "'2023-02-29'", false);
        date("all zeros", "'0000-00-00'", false);
        date("year 0", "'0000-01-01'", false);
        date("one-digit month", "'2024-1-01'", false);
        date("date with a time", "'2024-01-01 10:00:00'", false);
        date("date as a number", "20240101", false);
        date("empty text", "''", false);
        date("empty date of the vehicle record", "'1900-01-01'", true);
        date("29 February of a leap year", "'2024-02-29'", true);
        date("no date", "NULL", true);
        const auto time = add("YW_SMS", "时间");
        time("hour 25", "'2024-01-01 25:00:00'", false);
        time("minute 61", "'2024-01-01 10:61:00'", false);
        time("hour 24", "'2024-01-01 24:00:00'", false);
        time("second 60", "'2024-01-01 10:00:60'", false);
        time("time on 30 February", "'2024-02-30 10:00:00'", false);
        time("time without seconds", "'2024-01-01 10:00'", false);
        time("last second of a year", "'2024-12-31 23:59:59'", true);
        time("no time", "NULL", true);
        const auto number = add("carinfo", "吨位");
        number("infinity", "1e999", false);
        number("minus infinity", "-1e999", false);
        number("number beyond the range", "1e16", false);
        number("text in a number column", "'abc'", false);
        number("binary in a number column", "x'01'", false);
        number("end of the number range", "1e15", true);
        number("start of the number range", "-1e15", true);
        number("whole number", "30", true);
        const auto money = add("DM_CWGL", "应收金额");
        money("money beyond the range", "100000000000.0001", false);
        money("money infinity", "1e999", false);
        money("largest money", "99999999999.9999", true);
        money("smallest money", "-99999999999.9999", true);
    }

    void checksRefuseWhatAColumnCannotHold()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        data::Database db;
        db.open(dir.filePath(QStringLiteral("DB.mdb")));
        QString refusal;
        try {
            db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, column, value));
        } catch (const data::DataError& e) {
            refusal = e.text();
        }
        QCOMPARE(refusal.isEmpty(), accepted);
        if (!accepted)
            QVERIFY2(refusal.contains(QLatin1String("CHECK constraint failed")), qPrintable(refusal));
    }

    void boundNumbersOutsideTheRangeAreRefused_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
        QTest::newRow("beyond the money range") << data::schema::MoneyLimit * 2;
    }

    void boundNumbersOutsideTheRangeAreRefused()
    {
        QFETCH(double, value);
        QTemporaryDir dir;
        data::Database db;
        db.open(dir.filePath(QStringLiteral("DB.mdb")));
        data::Query q(db);
        q.setSql(QStringLiteral("insert into DM_CWMX (序列号, 本次收款金额) values ('ABCDEFGHIJKL', :je)"));
        // Refused when bound (infinite numbers) or by the column's check.
        const auto store = [&] {
            q.setParam(QStringLiteral("je"), value);
            q.execute();
        };
        QVERIFY_THROWS_EXCEPTION(data::DataError, store());
        QCOMPARE(rows(db, "SELECT count(*) FROM DM_CWMX"), QStringList{"0"});
    }

    // Money is kept to four decimals; at the ends of its range too.
    void moneyIsExactToTheTenThousandthOverItsRange()
    {
        QTemporaryDir dir;
        data::Database db;
        db.open(dir.filePath(QStringLiteral("DB.mdb")));
        const qint64 largest = qint64(data::schema::MoneyLimit) * 10000 - 1; // in ten-thousandths
        const QList<qint64> amounts = {largest, -largest, largest - 8, 1, 3};
        data::Query q(db);
        for (qint64 amount : amounts) {
            q.setSql(QStringLiteral("insert into DM_CWMX (序列号, 本次收款金额) values (:xh, :je)"));
            q.setParam(QStringLiteral("xh"), QString::number(amount));
            q.setParam(QStringLiteral("je"), double(amount) / 10000);
            q.execute();
        }
        q.setSql(QStringLiteral("select 序列号, 本次收款金额 from DM_CWMX"));
        q.open();
        QCOMPARE(q.recordCount(), amounts.size());
        for (q.first(); !q.eof(); q.next()) {
            const double read = q.field(QStringLiteral("本次收款金额")).toDouble();
            QCOMPARE(QString::number(std::llround(read * 10000)), q.text(QStringLiteral("序列号")));
        }
    }

    // Version 2 let impossible dates and infinite numbers in. The upgrade
    // rebuilds the tables with the current checks: every row keeps its rowid
    // and its other values, every index and trigger is there again, and each
    // value the checks refuse is cleared, reported and kept in the log.
    void upgradeKeepsEveryRowAndReportsImpossibleValues()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        makeRawDatabase(file, data::schema::createStatements(2) + QStringList{
            QStringLiteral("INSERT INTO carinfo (rowid, 序列号, 编号, 姓名, 到期时间, 到期日期, 挂靠费, 吨位, 照片1) "
                           "VALUES (7, '240101ABCD', 10000, '张三', '2024-13-01', '2024-05-01', 1e999, 30, x'FFD8FFD9')"),
            QStringLiteral("INSERT INTO carinfo (rowid, 序列号, 编号, 姓名, 到期时间, 到期日期) "
                           "VALUES (42, '240101EFGH', 10001, '李四', '2024-06-30', '0000-00-00')"),
            QStringLiteral("INSERT INTO LOG (rowid, 日期, 事件) VALUES (5, '2024-01-32', '旧记录')"),
            QStringLiteral("INSERT INTO YW_SMS (日期, 时间, 信息) VALUES ('2024-01-02', '2024-01-02 25:00:00', '短信')"),
            QStringLiteral("INSERT INTO DM_SMS (类别, 信息) VALUES ('通知', '请按时年审')"),
            QStringLiteral("CREATE INDEX 车主车号 ON carinfo (姓名, 车号)"),
            QStringLiteral("CREATE TRIGGER 记下删除 AFTER DELETE ON carinfo BEGIN INSERT INTO DM_RY (姓名) VALUES (old.姓名); END"),
            QStringLiteral("CREATE VIEW 交强险 AS SELECT 车号, 到期时间 FROM carinfo")});
        const QStringList objects = schemaObjects(file);

        data::Database db;
        db.open(file);
        QCOMPARE(rows(db, "PRAGMA user_version"), QStringList{QString::number(data::schema::Version)});
        QCOMPARE(rows(db, "SELECT rowid, 序列号, 姓名, quote(到期时间), quote(到期日期), quote(挂靠费), 吨位, hex(照片1) FROM carinfo ORDER BY rowid"),
                 (QStringList{"7|240101ABCD|张三|NULL|'2024-05-01'|NULL|30.0|FFD8FFD9",
                              "42|240101EFGH|李四|'2024-06-30'|NULL|NULL||"}));
        QCOMPARE(rows(db, "SELECT quote(日期), 事件 FROM LOG WHERE rowid = 5"), QStringList{"NULL|旧记录"});
        QCOMPARE(rows(db, "SELECT 日期, quote(时间) FROM YW_SMS"), QStringList{"2024-01-02|NULL"});
        QCOMPARE(rows(db, "SELECT 序号, 信息 FROM DM_SMS"), QStringList{"1|请按时年审"});
        // Every index, trigger and view is there again, with the reminders'
        // date indexes of version 4 besides.
        QStringList expected = objects;
        for (const QString& sql : data::schema::reminderIndexStatements())
            expected << QStringLiteral("index|%1|carinfo").arg(sql.section(QLatin1Char('"'), 1, 1));
        // ... and the indexes of the tables later versions added.
        for (const data::schema::TableDef& t : data::schema::tables()) {
            if (t.since <= 2)
                continue;
            for (const QString& sql : data::schema::laterTableStatements(t))
                if (sql.contains(QStringLiteral(" INDEX ")))
                    expected << QStringLiteral("index|%1|%2").arg(sql.section(QLatin1Char('"'), 1, 1), QString::fromUtf8(t.name));
        }
        std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return a.section(QLatin1Char('|'), 1, 1) < b.section(QLatin1Char('|'), 1, 1); // by name
        });
        QCOMPARE(schemaObjects(file), expected);
        QCOMPARE(rows(db, "SELECT count(*) FROM 交强险"), QStringList{"2"});
        QCOMPARE(rows(db, "PRAGMA integrity_check"), QStringList{"ok"});
        QVERIFY_THROWS_EXCEPTION(data::DataError, db.exec(QStringLiteral("UPDATE carinfo SET 到期时间 = '2024-13-01' WHERE rowid = 42")));
        db.exec(QStringLiteral("DELETE FROM carinfo WHERE rowid = 42"));
        QCOMPARE(rows(db, "SELECT 姓名 FROM DM_RY"), QStringList{"李四"}); // the trigger works again

        const QStringList refused = {"carinfo 序列号 240101ABCD，到期时间：2024-13-01", "carinfo 序列号 240101ABCD，挂靠费：Inf",
                                     "carinfo 序列号 240101EFGH，到期日期：0000-00-00", "LOG 第 5 行，日期：2024-01-32",
                                     "YW_SMS 第 1 行，时间：2024-01-02 25:00:00"};
        QCOMPARE(db.notices().size(), 1);
        for (const QString& line : refused)
            QVERIFY2(db.notices().first().contains(line), qPrintable(line + QLatin1Char('\n') + db.notices().first()));
        const QStringList logged = rows(db, "SELECT 事件 FROM LOG WHERE 操作员 = '系统' ORDER BY rowid");
        QCOMPARE(logged.size(), refused.size());
        for (const char* original : {"2024-13-01", "Inf", "0000-00-00", "2024-01-32", "2024-01-02 25:00:00"})
            QVERIFY2(logged.join(QLatin1Char('\n')).contains(QString::fromUtf8(original)), original);

        db.close();
        db.open(file); // once upgraded, nothing more to report
        QVERIFY(db.notices().isEmpty());
    }

    // The upgrade runs in one transaction: when a step fails, the file is
    // left byte for byte as it was and the database is not used.
    void failedUpgradeLeavesTheFileAsItWas()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        makeRawDatabase(file, data::schema::createStatements(2) + QStringList{
            QStringLiteral("INSERT INTO carinfo (序列号, 到期时间) VALUES ('240101ABCD', '2024-13-01')"),
            QStringLiteral("CREATE TABLE hb_rebuild_DM_CWMX (x)")}); // stands in the way of the last table's rebuild
        const QByteArray before = fileBytes(file);
        data::Database db;
        try {
            db.open(file);
            QFAIL("the upgrade should have failed");
        } catch (const data::DataError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("升级")) && e.text().contains(QStringLiteral("文件保持原样")), qPrintable(e.text()));
        }
        QVERIFY(!db.isOpen());
        QCOMPARE(fileBytes(file), before);
    }

    // A save reported as done survives a power cut (rollback journal,
    // synchronous=EXTRA), and between saves the folder holds nothing but
    // DB.mdb, so a copied folder carries all data; a database left in WAL
    // mode is turned back.
    void savesAreDurableAndTheFolderPortable()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        {
            data::Database created;
            created.open(file);
        }
        makeRawDatabase(file, {QStringLiteral("PRAGMA journal_mode = WAL")});
        data::Database db;
        db.open(file);
        QCOMPARE(rows(db, "PRAGMA journal_mode"), QStringList{"delete"});
        QCOMPARE(rows(db, "PRAGMA synchronous"), QStringList{"3"});
        db.exec(QStringLiteral("INSERT INTO DM_ZD (类别, 名称) VALUES ('车辆厂牌', '欧曼')"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"DB.mdb"});
        db.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"DB.mdb"});
    }

    void otherDatabaseIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        makeDatabase(file, {QStringLiteral("DROP INDEX \"ix_carinfo_编号\""), QStringLiteral("PRAGMA user_version = 0")});
        data::Database db;
        db.open(file);
        QCOMPARE(rows(db, "PRAGMA user_version"), QStringList{"0"});
        QVERIFY(rows(db, "SELECT name FROM pragma_index_info('ix_carinfo_编号')").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
