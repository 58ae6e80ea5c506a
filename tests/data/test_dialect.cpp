// The statement dialect: Jet text in, SQLite text out, then run against a
// small database so that the translated statement is checked by its result.
#include "data/database.h"
#include "data/dialect.h"
#include "data/query.h"

#include <QTemporaryDir>
#include <QTest>

using namespace hb;

// Qt test object whose private slots run in declaration order; initTestCase runs once before the
// others, and each slot named with a _data suffix feeds its rows to the slot of the same name
// without it.
class TestDialect : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    // File connection that the tests expect to hold LOG, DM_DXB and DM_ZD tables right after
    // opening, since they insert into and delete from them without creating them.
    data::Database db;
    // Shared by every writingBack row, so that slot empties and refills R, RR and W before each
    // row.
    data::Database mem; // in memory: tables made by the tests below

    // The tables the select planning knows in planSelect_data.
    static QList<dialect::TableColumn> catalog(const QString& table)
    {
        // Lower-cased so lookups ignore case: "DM_CYRY" in the join row and "R3" still match. The
        // bool marks picture columns; in the planned rows only columns marked true, such as 照片1,
        // are turned into length().
        const QString t = table.toLower();
        if (t == QLatin1String("carinfo"))
            return {{"序列号", false}, {"车号", false}, {"照片1", true}};
        if (t == QLatin1String("dm_cyry"))
            return {{"姓名", false}, {"所驾车号", false}, {"照片", true}};
        // R declares a column literally named rowid, so the plan must fall back to _rowid_; R3
        // takes all three names, so no row id can be reached.
        if (t == QLatin1String("r"))
            return {{"rowid", false}, {"v", false}};
        if (t == QLatin1String("r3"))
            return {{"rowid", false}, {"_rowid_", false}, {"OID", false}};
        // An empty list makes the planner treat the table as unknown; the "unknown table" row
        // expects the star to stay unexpanded.
        return {};
    }

    // Opens the statement on the file connection, not the in-memory one, and collects the text of
    // one field for each row from first to eof.
    QStringList column(const QString& sql, const QString& field)
    {
        data::Query q(db);
        q.setSql(sql);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.text(field);
        return out;
    }

private slots:
    void initTestCase()
    {
        // The QTemporaryDir member is created with the test object, so each run starts from a
        // database file in a fresh directory.
        db.open(tmp.filePath(QStringLiteral("DB.mdb")));
        mem.open(QStringLiteral(":memory:"));
        // Four sources for writingBack: R is a plain table, RR has a column that shadows the row
        // id, W has no row id at all, and V is a view whose values live in R.
        mem.exec(QStringLiteral("create table R (k INTEGER, v TEXT);"
                                "create table RR (k INTEGER, rowid INTEGER, v TEXT);"
                                "create table W (k INTEGER PRIMARY KEY, v TEXT) without rowid;"
                                "create view V as select k, v from R"));
        // Emptied so that topKeepsTies counts only the five rows below.
        db.exec(QStringLiteral("delete from LOG"));
        // Five entries: two on the newest day, three on the day before.
        const char* rows[][2] = {{"2026-12-10", "甲"}, {"2026-12-10", "乙"}, {"2026-12-09", "丙"},
                                 {"2026-12-09", "丁"}, {"2026-12-09", "戊"}};
        // The values are put into the statement text directly; none of these fixed texts contains
        // a quote.
        for (const auto& r : rows)
            db.exec(QStringLiteral("insert into LOG (日期,事件) values ('%1','%2')")
                        .arg(QString::fromUtf8(r[0]), QString::fromUtf8(r[1])));
    }

    // Each row gives a Jet statement and what planSelect must return: the planned SQLite text, the
    // visible column count, row id sources, picture columns and trailing columns.
    void planSelect_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("planned");
        // Number of select-list columns before the appended ones; the rows expect -1 for
        // aggregates, group by, distinct, an unknown table and no table.
        QTest::addColumn<int>("visible");
        QTest::addColumn<QStringList>("sources");  // table:row id name
        // Picture column index in the planned list, index into sources, and the column name in the
        // table; e.g. "1:1:照片" is the second planned column, read from DM_CYRY.
        QTest::addColumn<QStringList>("pictures"); // column:source:origin
        // Columns appended after the row ids; only the top rows expect 1, the __top_rank column.
        QTest::addColumn<int>("trailing");
        // The star becomes fully quoted columns, the picture turns into length() under its own
        // name, and the row id is added last, so "2:0:照片1" points at column 2 and source 0.
        QTest::newRow("star is expanded, a picture becomes its size")
            << "select * from carinfo"
            << "SELECT \"carinfo\".\"序列号\", \"carinfo\".\"车号\", length(\"carinfo\".\"照片1\") AS \"照片1\", \"carinfo\".rowid FROM carinfo"
            << 3 << QStringList{"carinfo:rowid"} << QStringList{"2:0:照片1"} << 0;
        QTest::newRow("picture under an alias of an aliased table")
            << "select a.车号, a.照片1 as p from carinfo a"
            << "SELECT a.车号, length(\"a\".\"照片1\") AS \"p\", \"a\".rowid FROM carinfo a"
            << 2 << QStringList{"carinfo:rowid"} << QStringList{"1:0:照片1"} << 0;
        // Row ids follow the FROM order, so sources list carinfo before DM_CYRY and the picture
        // from b refers to source 1.
        QTest::newRow("a join reads a row id per table")
            << "select a.车号, b.照片 from carinfo a,DM_CYRY b where a.车号=b.所驾车号"
            << "SELECT a.车号, length(\"b\".\"照片\") AS \"照片\", \"a\".rowid, \"b\".rowid FROM carinfo a,DM_CYRY b where a.车号=b.所驾车号"
            << 2 << QStringList{"carinfo:rowid", "DM_CYRY:rowid"} << QStringList{"1:1:照片"} << 0;
        // Both aliases name one table, so a row could not be tied to one stored row: no row id is
        // added and the picture stays a plain column.
        QTest::newRow("a table joined with itself is not written back")
            << "select a.车号, b.照片1 from carinfo a, carinfo b"
            << "SELECT a.车号, \"b\".\"照片1\" AS \"照片1\" FROM carinfo a, carinfo b"
            << 2 << QStringList() << QStringList() << 0;
        QTest::newRow("a column named rowid: the row id is reached as _rowid_")
            << "select * from R" << "SELECT \"R\".\"rowid\", \"R\".\"v\", \"R\"._rowid_ FROM R"
            << 2 << QStringList{"R:_rowid_"} << QStringList() << 0;
        QTest::newRow("every row id name taken: not written back")
            << "select * from R3" << "SELECT \"R3\".\"rowid\", \"R3\".\"_rowid_\", \"R3\".\"OID\" FROM R3"
            << 3 << QStringList() << QStringList() << 0;
        QTest::newRow("an aggregate folds the rows: no row id")
            << "select count(*) as n from carinfo" << "SELECT count(*) as n FROM carinfo"
            << -1 << QStringList() << QStringList() << 0;
        // The count(*) sits inside parentheses, so it does not fold the outer rows and the row id
        // is still added.
        QTest::newRow("an aggregate inside a subquery keeps the row id")
            << "select 车号, (select count(*) from DM_CYRY) as n from carinfo"
            << "SELECT 车号, (select count(*) from DM_CYRY) as n, \"carinfo\".rowid FROM carinfo"
            << 2 << QStringList{"carinfo:rowid"} << QStringList() << 0;
        QTest::newRow("group by: no row id") << "select 车号 from carinfo group by 车号"
                                             << "SELECT 车号 FROM carinfo group by 车号" << -1 << QStringList() << QStringList() << 0;
        QTest::newRow("distinct: no row id") << "select distinct 车号 from carinfo"
                                             << "SELECT DISTINCT 车号 FROM carinfo" << -1 << QStringList() << QStringList() << 0;
        QTest::newRow("unknown table is left alone") << "select * from nowhere"
                                                     << "SELECT * FROM nowhere" << -1 << QStringList() << QStringList() << 0;
        // Without a FROM clause nothing is added, and the alias __rowid_0 is left as written.
        QTest::newRow("no table at all") << "select 1 as __rowid_0" << "SELECT 1 as __rowid_0"
                                         << -1 << QStringList() << QStringList() << 0;
        // RANK() keeps ties where LIMIT would cut them; the row id goes before the rank, and the
        // rank is the one trailing column.
        QTest::newRow("top: the rank follows the row ids")
            << "select top 2 车号 from carinfo order by 车号"
            << "SELECT * FROM (SELECT 车号, \"carinfo\".rowid, RANK() OVER (ORDER BY 车号) AS __top_rank FROM carinfo) WHERE __top_rank <= 2 ORDER BY __top_rank"
            << 1 << QStringList{"carinfo:rowid"} << QStringList() << 1;
        // __TOP_RANK already names a column when case is ignored, so the rank column takes the
        // suffix _1.
        QTest::newRow("top: the rank takes a name the statement does not use")
            << "select top 2 车号 as __TOP_RANK from carinfo order by 车号"
            << "SELECT * FROM (SELECT 车号 as __TOP_RANK, \"carinfo\".rowid, RANK() OVER (ORDER BY 车号) AS __top_rank_1 FROM carinfo) WHERE __top_rank_1 <= 2 ORDER BY __top_rank_1"
            << 1 << QStringList{"carinfo:rowid"} << QStringList() << 1;
        // len and the #date# literal are rewritten first (the date padded to two-digit month and
        // day), and the row id is appended afterwards.
        QTest::newRow("dialect rewriting comes first")
            << "select len(车号) as n from carinfo where 车号>#2026-1-5#"
            << "SELECT length(车号) as n, \"carinfo\".rowid FROM carinfo where 车号>'2026-01-05'"
            << 1 << QStringList{"carinfo:rowid"} << QStringList() << 0;
    }

    void planSelect()
    {
        QFETCH(QString, sql);
        QFETCH(QString, planned);
        QFETCH(int, visible);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, pictures);
        QFETCH(int, trailing);
        // The catalog is passed as a plain function, which is why it is static.
        const dialect::SelectPlan plan = dialect::planSelect(sql, &TestDialect::catalog);
        QCOMPARE(plan.sql, planned);
        QCOMPARE(plan.visible, visible);
        QStringList gotSources, gotPictures;
        // Sources and pictures are flattened to strings so a whole list is compared at once
        // against the data row.
        for (const auto& s : plan.sources)
            gotSources << s.table + QLatin1Char(':') + s.rowid;
        for (const auto& p : plan.pictures)
            gotPictures << QStringLiteral("%1:%2:%3").arg(p.column).arg(p.source).arg(p.origin);
        QCOMPARE(gotSources, sources);
        QCOMPARE(gotPictures, pictures);
        QCOMPARE(plan.trailing, trailing);
    }

    // The planned statements on a real connection: which rows can be written
    // back, and that those that cannot still open.
    void writingBack_data()
    {
        // Statement to open; "新" is written into its v column.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table"); // where the values live
        // group_concat of v in k order after the attempt: "新,b" means the post reached the stored
        // row, "a,b" means it was refused.
        QTest::addColumn<QString>("stored"); // its values afterwards
        QTest::newRow("plain table") << "select * from R order by k" << "R" << "新,b";
        // Both RR rows store 5 in their rowid column, so writing back through that column would
        // change both; "新,b" shows the real row id was used.
        QTest::newRow("a column named rowid") << "select * from RR order by k" << "RR" << "新,b";
        QTest::newRow("table without row ids") << "select * from W order by k" << "W" << "a,b";
        QTest::newRow("view") << "select * from V order by k" << "R" << "a,b";
        QTest::newRow("table joined with itself")
            << "select a.k, b.v from R a, R b where a.k + 1 = b.k order by a.k" << "R" << "a,b";
        // One folded row cannot be traced to a stored row, so the post is refused.
        QTest::newRow("aggregate") << "select max(k) as k, v from R" << "R" << "a,b";
    }

    void writingBack()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        QFETCH(QString, stored);
        // Restores the same two rows in each table before every data row, because all rows share
        // one in-memory connection.
        mem.exec(QStringLiteral("delete from R; delete from RR; delete from W;"
                                "insert into R (k, v) values (1, 'a'), (2, 'b');"
                                "insert into RR (k, rowid, v) values (1, 5, 'a'), (2, 5, 'b');"
                                "insert into W (k, v) values (1, 'a'), (2, 'b')"));
        data::Query q(mem);
        q.setSql(sql);
        q.open();
        // There must be a current row to edit.
        QVERIFY(q.recordCount() >= 1);
        q.edit();
        q.setField(QStringLiteral("v"), QStringLiteral("新"));
        // The expected text picks the branch: starting with 新 means the post must succeed.
        if (stored.startsWith(QStringLiteral("新"))) {
            q.post();
        } else {
            // A refused post leaves the edit pending, so it is cancelled before checking that
            // removing the row is refused as well.
            QVERIFY_THROWS_EXCEPTION(data::DataError, q.post());
            q.cancel();
            QVERIFY_THROWS_EXCEPTION(data::DataError, q.remove());
        }
        data::Query check(mem);
        // Ordering inside the subquery makes the concatenation follow k.
        check.setSql(QStringLiteral("select group_concat(v) as t from (select v from %1 order by k)").arg(table));
        check.open();
        QCOMPARE(check.text(QStringLiteral("t")), stored);
    }

    void translate_data()
    {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("sqlite");
        QTest::newRow("plain select stays") << "select * from LOG" << "select * from LOG";
        QTest::newRow("len becomes length") << "select * from DM_DXB where len(手机号)=11"
                                            << "select * from DM_DXB where length(手机号)=11";
        // Text inside quotes is never rewritten.
        QTest::newRow("len inside quotes stays") << "select 'len(x)' from LOG" << "select 'len(x)' from LOG";
        // Only len followed by a parenthesis is a function call; lens is a name.
        QTest::newRow("column named len stays") << "select lens from t" << "select lens from t";
        QTest::newRow("date literal") << "select * from LOG where 日期>=#2026-1-5#"
                                      << "select * from LOG where 日期>='2026-01-05'";
        // Without an ORDER BY there is nothing to rank ties by, so top becomes a plain LIMIT.
        QTest::newRow("top without order is a limit") << "select top 1 * from carinfo"
                                                      << "SELECT * FROM carinfo LIMIT 1";
    }

    void translate()
    {
        QFETCH(QString, jet);
        QFETCH(QString, sqlite);
        QCOMPARE(dialect::translate(jet), sqlite);
    }

    // The rank of each LOG row by date descending is 1,1,3,3,3, and top N keeps ranks up to N.
    void topKeepsTies_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("top 1 keeps the tied newest day")
            << "select top 1 * from LOG order by 日期 desc" << QStringList{"甲", "乙"};
        // Rank 3 is the first rank of the second day, so all five rows pass rank <= 3.
        QTest::newRow("top 3 keeps the whole second day")
            << "select top 3 * from LOG order by 日期 desc" << QStringList{"甲", "乙", "丙", "丁", "戊"};
        // No row has rank 2, so rank <= 2 keeps only the two rank-1 rows of the newest day.
        QTest::newRow("top 2 ends on a day boundary")
            << "select top 2 * from LOG order by 日期 desc" << QStringList{"甲", "乙"};
        QTest::newRow("top 100 of five rows") << "select top 100 * from LOG order by 日期 desc"
                                              << QStringList{"甲", "乙", "丙", "丁", "戊"};
    }

    void topKeepsTies()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, events);
        QStringList got = column(sql, QStringLiteral("事件"));
        // Within one day the order is the engine's; compare day by day.
        QCOMPARE(got.size(), events.size());
        // Compared as sets, with the sizes checked above so duplicates still count.
        QCOMPARE(QSet<QString>(got.begin(), got.end()), QSet<QString>(events.begin(), events.end()));
        data::Query q(db);
        q.setSql(sql);
        q.open();
        // The rank column used for filtering must not be visible in the query.
        QCOMPARE(q.columnIndex(QStringLiteral("__top_rank")), -1);
        // Expects LOG's own five columns in order, with neither rank nor row id among the visible
        // ones.
        QCOMPARE(q.columnNames(), (QStringList{"日期", "IP", "部门", "操作员", "事件"}));
    }

    // length counts characters: the eleven-digit number matches and the ten-digit one does not,
    // and 张三 counts as 2 although it takes more bytes in UTF-8.
    void lenCountsCharacters()
    {
        db.exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (0,'测试','冀A1','张三','13800000000')"));
        db.exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (0,'测试','冀A2','李四','1380000000')"));
        QCOMPARE(column(QStringLiteral("select * from DM_DXB where len(手机号)=11"), QStringLiteral("姓名")), QStringList{"张三"});
        QCOMPARE(column(QStringLiteral("select len(姓名) as n from DM_DXB where 车号='冀A1'"), QStringLiteral("n")), QStringList{"2"});
        // The inserted rows are removed so other slots start with an empty DM_DXB.
        db.exec(QStringLiteral("delete from DM_DXB"));
    }

    // The typed text is bound between two % signs, as a search box would wrap it.
    void likeWithBoundText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("apostrophe is searched as text") << "O'Brien" << QStringList{"O'Brien"};
        // "%%%" matches any non-null value.
        QTest::newRow("percent matches every filled value") << "%" << QStringList{"O'Brien", "张三", "50%车队"};
        // The pattern is "%0%%", so only a value containing 0 matches.
        QTest::newRow("percent inside text is a wildcard") << "0%" << QStringList{"50%车队"};
        // _ stands for any one character, here the apostrophe in O'Brien.
        QTest::newRow("underscore is a wildcard") << "O_B" << QStringList{"O'Brien"};
        QTest::newRow("chinese text") << "张" << QStringList{"张三"};
    }

    void likeWithBoundText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        // Each data row inserts the three names again, so the previous ones are removed first.
        db.exec(QStringLiteral("delete from DM_ZD where 类别='搜索'"));
        for (const char* n : {"O'Brien", "张三", "50%车队"}) {
            data::Query ins(db);
            // The names are bound, not spliced, so the apostrophe needs no doubling.
            ins.setSql(QStringLiteral("insert into DM_ZD (类别,名称) values ('搜索',:n)"));
            ins.setParam(QStringLiteral("n"), QString::fromUtf8(n));
            ins.execute();
        }
        data::Query q(db);
        // Ordering by rowid gives insertion order, matching the order of the expected names.
        q.setSql(QStringLiteral("select * from DM_ZD where 类别='搜索' and 名称 like :t order by rowid"));
        q.setParam(QStringLiteral("t"), QStringLiteral("%") + typed + QStringLiteral("%"));
        q.open();
        QStringList got;
        for (q.first(); !q.eof(); q.next())
            got << q.text(QStringLiteral("名称"));
        QCOMPARE(got, names);
    }

    // The quoted 'x from y' must not end the select list, and the where clause, parentheses and :t
    // included, must not leak into from or orderBy.
    void parseSelectSplitsClauses()
    {
        const auto s = dialect::parseSelect(QStringLiteral(
            "select a.序列号, 'x from y' as t from carinfo a,DM_CYRY b where (a.车号=b.所驾车号) and a.姓名 like :t order by a.编号"));
        QVERIFY(s.valid);
        QCOMPARE(s.list, QStringLiteral("a.序列号, 'x from y' as t"));
        QCOMPARE(s.from, QStringLiteral("carinfo a,DM_CYRY b"));
        QCOMPARE(s.orderBy, QStringLiteral("a.编号"));
        // The FROM text splits at commas into a name and an alias for each table.
        const auto tables = dialect::fromTables(s.from);
        QCOMPARE(tables.size(), 2);
        QCOMPARE(tables[1].name, QStringLiteral("DM_CYRY"));
        QCOMPARE(tables[1].alias, QStringLiteral("b"));
    }
};

// Creates a QCoreApplication and runs the slots; the .moc include is needed because Q_OBJECT is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestDialect)
#include "test_dialect.moc"
