// Query objects on a fresh program directory: snapshots, editing through the
// rows of real tables, pictures read on demand, and the values the schema
// refuses.
#include "data/display.h"
#include "data/query.h"
#include "fixture.h"

#include <QDate>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace hb;

using data::Query;

// Qt runs init before and cleanup after every test function, so each one works on its own fresh
// program directory.
class TestQuery : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // The first arg fills %1 and %2 with serial and plate, the second fills %3; for "A" this
    // stores 编号 10001, 车号 冀A00001, 姓名 车主冀A00001, 吨位 10.
    void addVehicle(const QString& serial, const QString& plate, int number)
    {
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,车号,姓名,手机号,吨位,到期时间) values ('%1',%3,'%2','车主%2','13800000000',10,'2026-01-01')")
                     .arg(serial, plate)
                     .arg(number));
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        addVehicle(QStringLiteral("A"), QStringLiteral("冀A00001"), 10001);
        addVehicle(QStringLiteral("B"), QStringLiteral("冀A00002"), 10002);
        // Only vehicle A gets a driver, so the carinfo–DM_CYRY join yields exactly one row.
        fx->exec(QStringLiteral("insert into DM_CYRY (序列号,所驾车号,姓名,电话) values ('P1','冀A00001','司机甲','13900000000')"));
    }
    void cleanup() { fx.reset(); }

    // A statement without result rows must be refused before it runs: the query stays closed and
    // both vehicles remain.
    void openRefusesStatementsWithoutRows()
    {
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("delete from carinfo"));
        QVERIFY_THROWS_EXCEPTION(data::DataError, q.open());
        QVERIFY(!q.isActive());
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 2); // nothing was run
    }

    // Opening an open query replaces its rows in one reset of the views;
    // a statement that fails still ends the reset it began, and leaves the
    // query closed.
    void failedStatementLeavesQueryClosed()
    {
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        // The spies are attached after the first open, so they count only later opens.
        QSignalSpy begun(&q, &Query::aboutToReset);
        QSignalSpy ended(&q, &Query::reset);
        q.setSql(QStringLiteral("select * from carinfo where 车号='冀A00002'"));
        q.open();
        QCOMPARE(begun.count(), 1);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(q.recordCount(), 1);
        // The unbalanced quote in the LIKE text makes the statement fail while being prepared.
        q.setSql(QStringLiteral("select * from carinfo where 姓名 like '%O'Brien%'"));
        QVERIFY_THROWS_EXCEPTION(data::DataError, q.open());
        QCOMPARE(begun.count(), 2);
        QCOMPARE(ended.count(), 2);
        QVERIFY(!q.isActive());
        QCOMPARE(q.recordCount(), 0);
    }

    // Parameter names ignore case: :CH is set through "ch" and :rq through "RQ".
    void parameters()
    {
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo where 车号=:CH and 到期时间<=:rq"));
        q.setParam(QStringLiteral("ch"), QStringLiteral("冀A00002"));
        // Opening refuses while any parameter lacks a value.
        QVERIFY_THROWS_EXCEPTION(data::DataError, q.open()); // :rq has no value
        q.setParam(QStringLiteral("RQ"), QDate(2026, 1, 1));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field(QStringLiteral("到期时间")).toDate(), QDate(2026, 1, 1));
        // 编号 reads back as a whole number, 10002 for vehicle B.
        QCOMPARE(q.field(QStringLiteral("编号")).toLongLong(), 10002);
        QCOMPARE(q.text(QStringLiteral("吨位")), QStringLiteral("10"));
        QCOMPARE(q.text(QStringLiteral("电话")), QString()); // null reads as empty text
        // Reading an unknown column throws rather than returning a null value.
        QVERIFY_THROWS_EXCEPTION(data::DataError, q.field(QStringLiteral("不存在的列")));
    }

    void editPostsOnlyTheChangedRow()
    {
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        // Row 1 in 编号 order is vehicle B; only its stored row may change.
        q.setRow(1);
        q.edit();
        q.setField(QStringLiteral("姓名"), QStringLiteral("王五"));
        // Text given for a number column is stored as the number 12.5.
        q.setField(QStringLiteral("吨位"), QStringLiteral("12.5"));
        q.post();
        QCOMPARE(fx->scalar(QStringLiteral("select 姓名 from carinfo where 序列号='B'")).toString(), QStringLiteral("王五"));
        QCOMPARE(fx->scalar(QStringLiteral("select 吨位 from carinfo where 序列号='B'")).toDouble(), 12.5);
        QCOMPARE(fx->scalar(QStringLiteral("select 姓名 from carinfo where 序列号='A'")).toString(), QStringLiteral("车主冀A00001"));
        QCOMPARE(q.text(QStringLiteral("姓名")), QStringLiteral("王五"));
    }

    void badValuesAreRefusedBeforeWriting_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("text in a number") << "吨位" << "十吨";
        QTest::newRow("malformed date") << "到期时间" << "2026-13-40";
        QTest::newRow("text in the archive number") << "编号" << "A100";
    }

    // setField checks the value against the column's kind and throws at once; the stored 吨位 of 10
    // shows nothing was written.
    void badValuesAreRefusedBeforeWriting()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo where 序列号='A'"));
        q.open();
        q.edit();
        QVERIFY_THROWS_EXCEPTION(data::DataError, q.setField(field, value));
        q.cancel();
        QCOMPARE(fx->scalar(QStringLiteral("select 吨位 from carinfo where 序列号='A'")).toDouble(), 10.0);
    }

    // The same refusals hold for statements run directly, not only for values given through a
    // query: an impossible day, text in a date or number, a non-flag value and the hour 25.
    void schemaRefusesBadValuesFromPlainSql_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("date") << "update carinfo set 到期时间='2026-02-30'";
        QTest::newRow("date text") << "update carinfo set 到期时间='明天'";
        QTest::newRow("number") << "update carinfo set 吨位='abc'";
        QTest::newRow("flag") << "update carinfo set 选择='x'";
        QTest::newRow("time") << "insert into YW_SMS (日期,时间) values ('2026-01-01','25:00')";
    }

    void schemaRefusesBadValuesFromPlainSql()
    {
        QFETCH(QString, sql);
        QVERIFY_THROWS_EXCEPTION(data::DataError, fx->exec(sql));
    }

    // append works on a top 1 query; columns left unset take the table's defaults, which the query
    // reads back after the post.
    void appendStoresARowWithDefaults()
    {
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select top 1 * from carinfo"));
        q.open();
        q.append();
        q.setField(QStringLiteral("序列号"), QStringLiteral("C"));
        q.setField(QStringLiteral("编号"), QStringLiteral("10003"));
        q.setField(QStringLiteral("挂靠日期"), QStringLiteral("1900-01-01"));
        q.post();
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 3);
        QCOMPARE(fx->scalar(QStringLiteral("select 选择 from carinfo where 序列号='C'")).toInt(), 0);
        QCOMPARE(q.field(QStringLiteral("选择")).toInt(), 0); // read back from the table
        QCOMPARE(q.field(QStringLiteral("挂靠日期")).toDate(), QDate(1900, 1, 1));
    }

    // locate moves the current row to vehicle B; remove deletes only B's stored row and drops it
    // from the result.
    void removeDeletesTheTableRow()
    {
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        QVERIFY(q.locate(QStringLiteral("车号"), QStringLiteral("冀A00002")));
        q.remove();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='B'")), 0);
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 1);
    }

    // add appends text to the statement, so the second piece begins with a space to keep "照片1
    // from" apart.
    void joinedRowsWriteToTheirOwnTable()
    {
        Query q(fx->dm().DataBase);
        q.add(QStringLiteral("select a.序列号, a.选择, a.车号, a.照片1, b.姓名 as 驾驶员姓名"));
        q.add(QStringLiteral(" from carinfo a,DM_CYRY b where a.车号=b.所驾车号 order by a.编号"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.text(QStringLiteral("驾驶员姓名")), QStringLiteral("司机甲"));
        q.edit();
        // 选择 belongs to carinfo (alias a), so the post must reach only carinfo row A, not B and
        // not DM_CYRY.
        q.setField(QStringLiteral("选择"), 1);
        q.post();
        QCOMPARE(fx->scalar(QStringLiteral("select 选择 from carinfo where 序列号='A'")).toInt(), 1);
        QCOMPARE(fx->scalar(QStringLiteral("select 选择 from carinfo where 序列号='B'")).toInt(), 0);
    }

    void picturesAreReadOnDemand()
    {
        // The length is given, so all 20 bytes of the literal are kept.
        const QByteArray jpeg("\xFF\xD8\xFF\xE0 fake jpeg bytes", 20);
        {
            Query q(fx->dm().DataBase);
            q.setSql(QStringLiteral("select * from carinfo where 序列号='A'"));
            q.open();
            q.edit();
            q.setField(QStringLiteral("照片2"), jpeg);
            q.post();
        }
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        const int col = q.columnIndex(QStringLiteral("照片2"));
        // Picture columns are reported as Image and listed by size; the bytes are fetched only
        // through value().
        QCOMPARE(q.columnKind(col), data::ColumnKind::Image);
        QCOMPARE(q.imageSize(0, col), qint64(jpeg.size()));
        // A row without a picture reports size 0.
        QCOMPARE(q.imageSize(1, col), qint64(0));
        QCOMPARE(q.value(0, col).toByteArray(), jpeg);
        QVERIFY(q.value(1, col).isNull());
        // Removing the picture stores no value.
        q.edit();
        // An empty byte array removes the picture, and the column is stored as NULL.
        q.setField(QStringLiteral("照片2"), QByteArray());
        q.post();
        QVERIFY(fx->scalar(QStringLiteral("select 照片2 is null from carinfo where 序列号='A'")).toBool());
    }

    // Each value read keeps its kind, also after another column of its row
    // was posted (the row is stored again then).
    void valuesKeepTheirKinds_data()
    {
        // Column of the row inserted by valuesKeepTheirKinds, and the value and type it must read
        // back as.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("text") << "姓名" << QVariant(QStringLiteral("王'五"));
        QTest::newRow("empty text is not null") << "电话" << QVariant(QString(""));
        QTest::newRow("null text") << "地址" << QVariant();
        QTest::newRow("date") << "到期时间" << QVariant(QDate(2026, 1, 1));
        QTest::newRow("null date") << "到期日期" << QVariant();
        // 10 was inserted as an integer, but the number column reads it back as the double 10.0.
        QTest::newRow("whole number in a number column") << "吨位" << QVariant(10.0);
        QTest::newRow("fraction") << "保险金额1" << QVariant(1234.5678);
        QTest::newRow("archive number") << "编号" << QVariant(qlonglong(10003));
        // 选择 is not inserted, so this is its default, read as a whole number.
        QTest::newRow("flag") << "选择" << QVariant(qlonglong(0));
        QTest::newRow("memo, last text column") << "备注" << QVariant(QStringLiteral("第一行\n第二行"));
    }
    // The same check runs twice, the second time after another column was posted and the row
    // stored again.
    void valuesKeepTheirKinds()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, expected);
        // '王''五' is the SQL escape for 王'五, and the \n puts a real line break into the memo text.
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,电话,吨位,保险金额1,到期时间,备注) "
                                "values ('C',10003,'王''五','',10,1234.5678,'2026-01-01','第一行\n第二行')"));
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo where 序列号='C'"));
        q.open();
        const int col = q.columnIndex(column);
        for (int pass = 0; pass < 2; ++pass) {
            const QVariant v = q.value(0, col);
            QCOMPARE(v.isNull(), expected.isNull());
            if (!expected.isNull()) {
                QCOMPARE(v.typeId(), expected.typeId());
                QCOMPARE(v, expected);
            }
            q.edit();
            // Writes 车号 unless the checked column is 车号 itself, so the column under test is never
            // overwritten.
            q.setField(column == QStringLiteral("车号") ? QStringLiteral("车型") : QStringLiteral("车号"), QStringLiteral("冀A12345"));
            q.post();
        }
    }

    void moneyColumnsFollowTheTable()
    {
        // Lists, in column order, the names that isMoney reports.
        auto money = [](const Query& q) {
            QStringList names;
            for (int c = 0; c < q.columnCount(); ++c)
                if (q.isMoney(c))
                    names << q.columnName(c);
            return names;
        };
        Query q(fx->dm().DataBase);
        // Money follows the table column: 还款总金额 counts, while 吨位 and the driver's name do not.
        q.setSql(QStringLiteral("select a.车号, a.还款总金额, a.吨位, b.姓名 as 驾驶员姓名 from carinfo a,DM_CYRY b where a.车号=b.所驾车号"));
        q.open();
        QCOMPARE(money(q), QStringList{QStringLiteral("还款总金额")});
        // The table name is written in another case than in moneyIsKeptToFourDecimals.
        q.setSql(QStringLiteral("select * from DM_cwgl order by 记账时间 desc"));
        q.open();
        QCOMPARE(money(q), (QStringList{QStringLiteral("应收金额"), QStringLiteral("已收金额"), QStringLiteral("未收金额")}));
    }

    // In doubles 0.1 + 0.2 is 0.30000000000000004, not 0.3; the test expects stored amounts kept
    // to four decimals, so 已收金额 equals 应收金额 after both payments and 未收金额 is 0.
    void moneyIsKeptToFourDecimals()
    {
        fx->exec(QStringLiteral("insert into DM_CWGL (序列号,应收金额,已收金额,未收金额) values ('K',0.3,0,0.3)"));
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from DM_CWGL where 序列号='K'"));
        q.open();
        for (double paid : {0.1, 0.2}) {
            q.edit();
            q.setField(QStringLiteral("已收金额"), q.field(QStringLiteral("已收金额")).toDouble() + paid);
            // Reads 已收金额 after it was set in this edit, so the remainder uses the new amount.
            q.setField(QStringLiteral("未收金额"), q.field(QStringLiteral("应收金额")).toDouble() - q.field(QStringLiteral("已收金额")).toDouble());
            q.post();
        }
        QCOMPARE(fx->count(QStringLiteral("DM_CWGL"), QStringLiteral("应收金额=已收金额")), 1);
        QCOMPARE(fx->scalar(QStringLiteral("select 未收金额 from DM_CWGL")).toDouble(), 0.0);
    }

    // A transaction inside another one is a savepoint: its work stays only
    // when both commit, and an inner one that does not commit undoes only
    // its own work.
    void nestedTransactions_data()
    {
        // Whether the inner and outer transactions commit, and the names of the kept rows in
        // insertion order.
        QTest::addColumn<bool>("innerCommits");
        QTest::addColumn<bool>("outerCommits");
        QTest::addColumn<QString>("stored");
        QTest::newRow("both commit") << true << true << "外,内,外2";
        QTest::newRow("inner gives up, outer commits") << false << true << "外,外2";
        // If the outer one gives up, the committed inner work goes too; group_concat over no rows
        // is NULL, which reads as an empty string.
        QTest::newRow("inner commits, outer gives up") << true << false << "";
        QTest::newRow("neither commits") << false << false << "";
    }
    void nestedTransactions()
    {
        QFETCH(bool, innerCommits);
        QFETCH(bool, outerCommits);
        QFETCH(QString, stored);
        data::Database& db = fx->dm().DataBase;
        auto add = [this](const char* name) {
            fx->exec(QStringLiteral("insert into DM_ZD (类别,名称) values ('事务','%1')").arg(QString::fromUtf8(name)));
        };
        {
            data::Transaction outer(db);
            QVERIFY(!outer.isNested());
            add("外");
            {
                data::Transaction inner(db);
                QVERIFY(inner.isNested());
                add("内");
                if (innerCommits)
                    inner.commit();
            }
            add("外2");
            if (outerCommits)
                outer.commit();
        }
        // However the scopes end, no transaction may stay open afterwards.
        QVERIFY(!db.inTransaction());
        QCOMPARE(fx->scalar(QStringLiteral("select group_concat(名称) from (select 名称 from DM_ZD where 类别='事务' order by rowid)")).toString(), stored);
    }

    // A transaction begun by hand (the SQL console) stays the user's: a
    // Transaction inside it neither commits nor ends it.
    void transactionInsideAHandBegunOne()
    {
        data::Database& db = fx->dm().DataBase;
        // A transaction opened by a plain statement, not through Transaction.
        db.exec(QStringLiteral("begin"));
        {
            // The existing transaction makes this one nested, so its commit does not end the one
            // begun by hand.
            data::Transaction t(db);
            QVERIFY(t.isNested());
            fx->exec(QStringLiteral("insert into DM_ZD (类别,名称) values ('事务','手工')"));
            t.commit();
        }
        QVERIFY(db.inTransaction());
        // Rolling back by hand undoes the insert that the nested commit left in place.
        db.exec(QStringLiteral("rollback"));
        QCOMPARE(fx->count(QStringLiteral("DM_ZD"), QStringLiteral("类别='事务'")), 0);
    }

    // A joined row that reaches two tables is written to both or to neither,
    // also inside a save that goes on after the failure.
    void joinedPostIsAllOrNothing()
    {
        // Makes every update of DM_CYRY fail, so the driver half of the joined post is refused.
        fx->refuseWrites(QStringLiteral("不许改"), QStringLiteral("before update on DM_CYRY"), QStringLiteral("司机不许改"));
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select a.车号, a.姓名, b.姓名 as 驾驶员 from carinfo a,DM_CYRY b where a.车号=b.所驾车号"));
        q.open();
        {
            data::Transaction save(fx->dm().DataBase);
            fx->exec(QStringLiteral("insert into DM_ZD (类别,名称) values ('事务','之前')"));
            q.edit();
            q.setField(QStringLiteral("姓名"), QStringLiteral("新车主"));
            q.setField(QStringLiteral("驾驶员"), QStringLiteral("新司机"));
            // The carinfo half must be undone with it; 姓名 of row A is still 车主冀A00001 afterwards.
            QVERIFY_THROWS_EXCEPTION(data::DataError, q.post());
            q.cancel();
            // The outer save commits after the failure, and its 之前 insert is the one DM_ZD row
            // counted below.
            save.commit();
        }
        QCOMPARE(fx->scalar(QStringLiteral("select 姓名 from carinfo where 序列号='A'")).toString(), QStringLiteral("车主冀A00001"));
        QCOMPARE(fx->count(QStringLiteral("DM_ZD"), QStringLiteral("类别='事务'")), 1);
    }

    // The texts of values, as every list, box, report and export shows them.
    void displayTexts_data()
    {
        // A value, an optional number format, and the text expected.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QVariant() << QString() << QString();
        QTest::newRow("null with a format") << QVariant() << data::display::MoneyFormat << QString();
        QTest::newRow("date") << QVariant(QDate(2026, 3, 5)) << QString() << "2026-03-05";
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10))) << QString() << "2026-03-05 08:09:10";
        QTest::newRow("whole number") << QVariant(12.0) << QString() << "12";
        QTest::newRow("no trailing zeros") << QVariant(12.5) << QString() << "12.5";
        // 0.30000000000000004 shows as 0.3, with at most four decimals.
        QTest::newRow("four decimals at most") << QVariant(0.1 + 0.2) << QString() << "0.3";
        // Rounds to zero and drops the sign.
        QTest::newRow("no minus zero") << QVariant(-0.00001) << QString() << "0";
        QTest::newRow("money") << QVariant(1234.5) << data::display::MoneyFormat << "1234.50";
        QTest::newRow("money of a whole number") << QVariant(qlonglong(7)) << data::display::MoneyFormat << "7.00";
        QTest::newRow("money of a number text") << QVariant(QStringLiteral("7.5")) << data::display::MoneyFormat << "7.50";
        QTest::newRow("money of other text") << QVariant(QStringLiteral("冀A1")) << data::display::MoneyFormat << "冀A1";
        // The nearest double to 2.675 lies slightly below it, yet the test expects 2.68, so
        // rounding must follow the decimal value.
        QTest::newRow("money of a half cent") << QVariant(2.675) << data::display::MoneyFormat << "2.68";
        QTest::newRow("money of a negative half cent") << QVariant(-2.675) << data::display::MoneyFormat << "-2.68";
        QTest::newRow("money of a half cent below one") << QVariant(1.005) << data::display::MoneyFormat << "1.01";
        // -12.5 becomes -13: halves round away from zero.
        QTest::newRow("half rounds away from zero") << QVariant(-12.5) << QStringLiteral("#") << "-13";
        QTest::newRow("grouped") << QVariant(1234567.891) << "#,##0.00" << "1,234,567.89";
        QTest::newRow("words before a sum") << QVariant(100.1) << QStringLiteral("应收:0.00") << "应收:100.10";
        QTest::newRow("words before a count") << QVariant(qlonglong(12)) << QStringLiteral("合计：#") << "合计：12";
        QTest::newRow("words before a negative sum") << QVariant(-20.0) << QStringLiteral("未收:0.00") << "未收:-20.00";
        QTest::newRow("words before a whole sum") << QVariant(193800.0) << QStringLiteral("应收:0.00") << "应收:193800.00";
        QTest::newRow("words before a whole number text") << QVariant(QStringLiteral("193800")) << QStringLiteral("已收:0.00") << "已收:193800.00";
        QTest::newRow("words before a grouped sum") << QVariant(193800.0) << QStringLiteral("应收:#,##0.00") << "应收:193,800.00";
        QTest::newRow("words after the number") << QVariant(193800.0) << QStringLiteral("0.00元") << "193800.00元";
        QTest::newRow("words around the number") << QVariant(12.5) << QStringLiteral("共 0.00 元") << "共 12.50 元";
        QTest::newRow("a full stop after the number") << QVariant(3.0) << QStringLiteral("0元.") << "3元.";
        // Quoted text is copied without its quotes.
        QTest::newRow("quoted words") << QVariant(193800.0) << QStringLiteral("'合计'0.00") << "合计193800.00";
        QTest::newRow("quoted digits stay words") << QVariant(7.0) << QStringLiteral("\"No.0:\"#") << "No.0:7";
        QTest::newRow("optional decimals") << QVariant(12.5) << QStringLiteral("0.0#") << "12.5";
        QTest::newRow("optional decimals used") << QVariant(12.3456) << QStringLiteral("0.0#") << "12.35";
        QTest::newRow("optional decimals of a whole number") << QVariant(12.0) << QStringLiteral("0.##") << "12";
        QTest::newRow("count rounds to whole") << QVariant(qlonglong(0)) << QStringLiteral("合计：#") << "合计：0";
        // A format with two number places is not used; the plain text of the value is shown.
        QTest::newRow("two numbers is no number format") << QVariant(5.0) << QStringLiteral("0 和 0") << "5";
        QTest::newRow("sections are not read") << QVariant(5.0) << QStringLiteral("0.00;-0.00") << "5";
        QTest::newRow("date format on a number") << QVariant(12.0) << QStringLiteral("yyyy年M月d日") << "12";
        // Byte arrays show as empty text.
        QTest::newRow("picture bytes") << QVariant(QByteArray("\xFF\xD8", 2)) << QString() << QString();
        // A NUL inside text is kept.
        QTest::newRow("text with a NUL") << QVariant(QString::fromUtf8("a\0b", 3)) << QString() << QString::fromUtf8("a\0b", 3);
    }
    // Without a format, text() must give the same result as formatted().
    void displayTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(data::display::formatted(value, format), text);
        if (format.isEmpty())
            QCOMPARE(data::display::text(value), text);
    }

    // Stored date texts read back: only real calendar days in the stored
    // form give a date.
    void parsedDates_data()
    {
        // Only four-digit years and two-digit months and days in ASCII digits give a date.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("a day") << "2026-12-13" << QDate(2026, 12, 13);
        QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
        QTest::newRow("no leap day") << "2023-02-29" << QDate();
        QTest::newRow("month 13") << "2024-13-01" << QDate();
        QTest::newRow("day 0") << "2024-01-00" << QDate();
        QTest::newRow("year 0") << "0000-01-01" << QDate();
        QTest::newRow("first year") << "0001-01-01" << QDate(1, 1, 1);
        QTest::newRow("single digits") << "2024-1-1" << QDate();
        QTest::newRow("letters") << "2024-0a-01" << QDate();
        QTest::newRow("full-width digits") << QStringLiteral("２０２４-０１-０１") << QDate();
        QTest::newRow("slashes") << "2024/01/01" << QDate();
        QTest::newRow("trailing blank") << "2024-01-01 " << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    // parseDate must agree with QDate::fromString on every row, and each valid date must write
    // back to the same text.
    void parsedDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(data::display::parseDate(text), date);
        QCOMPARE(data::display::parseDate(text), QDate::fromString(text, data::display::DateFormat));
        if (date.isValid())
            QCOMPARE(data::display::date(date), text);
    }

    // Dates written as stored: four-digit years digit by digit, any other
    // as the format writes it.
    void writtenDates_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("a day") << QDate(2026, 12, 3);
        QTest::newRow("first day") << QDate(1, 1, 1);
        QTest::newRow("year 999") << QDate(999, 10, 31);
        QTest::newRow("last day of year 9999") << QDate(9999, 12, 31);
        QTest::newRow("year 10000") << QDate(10000, 1, 1);
        QTest::newRow("before year 1") << QDate(-5, 6, 7);
        QTest::newRow("invalid") << QDate();
    }
    // date() must match QDate::toString with the stored format for every row, the invalid date and
    // years outside 1–9999 included.
    void writtenDates()
    {
        QFETCH(QDate, date);
        QCOMPARE(data::display::date(date), date.toString(data::display::DateFormat));
    }

    // A statement is kept prepared for its next run: the next run still
    // reads what is stored then, with the values bound then, sees a column
    // added meanwhile, and two queries of one statement read their own rows.
    void reopenedStatementsReadWhatIsStoredNow()
    {
        // One statement text is run by two queries below.
        const QString sql = QStringLiteral("select * from carinfo where 车号 like :t order by 编号");
        Query q(fx->dm().DataBase);
        q.setSql(sql);
        q.setParam(QStringLiteral("t"), QStringLiteral("冀A%"));
        q.open();
        QCOMPARE(q.recordCount(), 2);
        // The row is deleted behind the query's back; reopening must not serve the earlier rows.
        fx->exec(QStringLiteral("delete from carinfo where 序列号='A'"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field(QStringLiteral("序列号")).toString(), QStringLiteral("B"));
        // "%1" keeps only plates ending in 1; vehicle B ends in 2, so nothing matches.
        q.setParam(QStringLiteral("t"), QStringLiteral("%1"));
        q.open();
        QCOMPARE(q.recordCount(), 0);

        Query alter(fx->dm().DataBase);
        // Adding a column changes the table after the statement was first prepared.
        alter.setSql(QStringLiteral("alter table carinfo add column 新列 text"));
        alter.execute();
        q.setParam(QStringLiteral("t"), QStringLiteral("%"));
        q.open();
        QVERIFY(q.columnIndex(QStringLiteral("新列")) >= 0);
        QCOMPARE(q.recordCount(), 1);

        // A second query with the same statement but another value must not change q's rows.
        Query other(fx->dm().DataBase);
        other.setSql(sql);
        other.setParam(QStringLiteral("t"), QStringLiteral("none%"));
        other.open();
        QCOMPARE(other.recordCount(), 0);
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field(QStringLiteral("序列号")).toString(), QStringLiteral("B"));
    }

    // Rows may be read in any order, summed before they are shown, edited
    // and deleted in between (on the server a row's values are taken from
    // the result only when first read): each row keeps its own values.
    void rowsReadInAnyOrderKeepTheirValues()
    {
        // Only the forty rows inserted below remain.
        fx->exec(QStringLiteral("delete from carinfo"));
        const int n = 40;
        // %1 fills 序列号, 编号 and 车号, and %2 sets 吨位 to i × 1.5.
        for (int i = 1; i <= n; ++i)
            fx->exec(QStringLiteral("insert into carinfo (序列号,编号,车号,姓名,吨位) values ('S%1',%1,'冀B%1','车主%1',%2)")
                         .arg(i)
                         .arg(i * 1.5));
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select 序列号,编号,车号,姓名,吨位 from carinfo order by 编号"));
        q.open();
        QCOMPARE(q.recordCount(), n);
        const int tons = q.columnIndex(QStringLiteral("吨位")), name = q.columnIndex(QStringLiteral("姓名"));
        double sum = 0;
        for (int r = 0; r < n; ++r)
            sum += q.number(r, tons);
        // 1.5 × 40 × 41 / 2 = 1230.
        QCOMPARE(sum, 1.5 * n * (n + 1) / 2);
        // Reads backwards in steps of three: rows 39, 36, …, 0.
        for (int r = n - 1; r >= 0; r -= 3)
            QCOMPARE(q.value(r, name).toString(), QStringLiteral("车主%1").arg(r + 1));

        // Row 10 is S11 and row 20 is S21 in 编号 order.
        q.setRow(10);
        q.edit();
        q.setField(QStringLiteral("姓名"), QStringLiteral("王五"));
        q.post();
        q.setRow(20);
        q.remove();
        // The deleted row leaves the result; later rows move up by one.
        QCOMPARE(q.recordCount(), n - 1);
        // Every row after the edit and removal still carries its own name and tonnage.
        for (int r = 0; r < n - 1; ++r) {
            const int i = r < 20 ? r + 1 : r + 2; // the 21st is gone
            QCOMPARE(q.value(r, name).toString(), i == 11 ? QStringLiteral("王五") : QStringLiteral("车主%1").arg(i));
            QCOMPARE(q.number(r, tons), i * 1.5);
        }
        QCOMPARE(fx->scalar(QStringLiteral("select 姓名 from carinfo where 序列号='S11'")).toString(), QStringLiteral("王五"));
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='S21'")), 0);
    }

    // Closing the connection closes its queries, and opening them again then throws.
    void closingTheConnectionClosesQueries()
    {
        Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        fx->dm().DataBase.close();
        QVERIFY(!q.isActive());
        QVERIFY_THROWS_EXCEPTION(data::DataError, q.open());
    }

    // An export re-runs a listing with every column of its table: the select
    // list ends at the first "from" outside parentheses and quotes.
    void selectingAllColumns_data()
    {
        // A statement, and the same statement with its select list replaced by *.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("all");
        QTest::newRow("plain") << "select a,b from t where a=1" << "select * from t where a=1";
        // The from inside the parenthesized subquery does not end the select list.
        QTest::newRow("subquery column")
            << "select a,(select max(x) from u where u.k=t.k) as m from t where a=1" << "select * from t where a=1";
        // The line break before from is kept.
        QTest::newRow("from in a quoted text") << "select 'x from y' as q, a\nfrom t" << "select *\nfrom t";
        QTest::newRow("upper case") << "SELECT a FROM t" << "SELECT * FROM t";
        // Text without a select list is returned unchanged.
        QTest::newRow("no select") << "update t set a=1" << "update t set a=1";
    }

    void selectingAllColumns()
    {
        QFETCH(QString, sql);
        QFETCH(QString, all);
        QCOMPARE(data::selectingAllColumns(sql), all);
    }
};

// Creates a QCoreApplication and runs the slots; the .moc include is needed because Q_OBJECT is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestQuery)
#include "test_query.moc"
