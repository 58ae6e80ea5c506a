// The statement dialect: Jet text in, SQLite text out, then run against a
// small database so that the translated statement is checked by its result.
#include "data/database.h"
#include "data/dialect.h"
#include "data/query.h"

#include <QTemporaryDir>
#include <QTest>

class TestDialect : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    data::Database db;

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
        db.open(tmp.filePath(QStringLiteral("DB.mdb")));
        db.exec(QStringLiteral("delete from LOG"));
        // Five entries: two on the newest day, three on the day before.
        const char* rows[][2] = {{"2026-12-10", "甲"}, {"2026-12-10", "乙"}, {"2026-12-09", "丙"},
                                 {"2026-12-09", "丁"}, {"2026-12-09", "戊"}};
        for (const auto& r : rows)
            db.exec(QStringLiteral("insert into LOG (日期,事件) values ('%1','%2')")
                        .arg(QString::fromUtf8(r[0]), QString::fromUtf8(r[1])));
    }

    void translate_data()
    {
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("sqlite");
        QTest::newRow("plain select stays") << "select * from LOG" << "select * from LOG";
        QTest::newRow("len becomes length") << "select * from DM_DXB where len(手机号)=11"
                                            << "select * from DM_DXB where length(手机号)=11";
        QTest::newRow("len inside quotes stays") << "select 'len(x)' from LOG" << "select 'len(x)' from LOG";
        QTest::newRow("column named len stays") << "select lens from t" << "select lens from t";
        QTest::newRow("date literal") << "select * from LOG where 日期>=#2026-1-5#"
                                      << "select * from LOG where 日期>='2026-01-05'";
        QTest::newRow("top without order is a limit") << "select top 1 * from carinfo"
                                                      << "SELECT * FROM carinfo LIMIT 1";
    }

    void translate()
    {
        QFETCH(QString, jet);
        QFETCH(QString, sqlite);
        QCOMPARE(dialect::translate(jet), sqlite);
    }

    void topKeepsTies_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("top 1 keeps the tied newest day")
            << "select top 1 * from LOG order by 日期 desc" << QStringList{"甲", "乙"};
        QTest::newRow("top 3 keeps the whole second day")
            << "select top 3 * from LOG order by 日期 desc" << QStringList{"甲", "乙", "丙", "丁", "戊"};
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
        QCOMPARE(QSet<QString>(got.begin(), got.end()), QSet<QString>(events.begin(), events.end()));
        data::Query q(db);
        q.setSql(sql);
        q.open();
        QCOMPARE(q.columnIndex(QStringLiteral("__top_rank")), -1);
        QCOMPARE(q.columnNames(), (QStringList{"日期", "IP", "部门", "操作员", "事件"}));
    }

    void lenCountsCharacters()
    {
        db.exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (0,'测试','冀A1','张三','13800000000')"));
        db.exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (0,'测试','冀A2','李四','1380000000')"));
        QCOMPARE(column(QStringLiteral("select * from DM_DXB where len(手机号)=11"), QStringLiteral("姓名")), QStringList{"张三"});
        QCOMPARE(column(QStringLiteral("select len(姓名) as n from DM_DXB where 车号='冀A1'"), QStringLiteral("n")), QStringList{"2"});
        db.exec(QStringLiteral("delete from DM_DXB"));
    }

    void likeWithBoundText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("apostrophe is searched as text") << "O'Brien" << QStringList{"O'Brien"};
        QTest::newRow("percent matches every filled value") << "%" << QStringList{"O'Brien", "张三", "50%车队"};
        QTest::newRow("percent inside text is a wildcard") << "0%" << QStringList{"50%车队"};
        QTest::newRow("underscore is a wildcard") << "O_B" << QStringList{"O'Brien"};
        QTest::newRow("chinese text") << "张" << QStringList{"张三"};
    }

    void likeWithBoundText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        db.exec(QStringLiteral("delete from DM_ZD where 类别='搜索'"));
        for (const char* n : {"O'Brien", "张三", "50%车队"}) {
            data::Query ins(db);
            ins.setSql(QStringLiteral("insert into DM_ZD (类别,名称) values ('搜索',:n)"));
            ins.setParam(QStringLiteral("n"), QString::fromUtf8(n));
            ins.execute();
        }
        data::Query q(db);
        q.setSql(QStringLiteral("select * from DM_ZD where 类别='搜索' and 名称 like :t order by rowid"));
        q.setParam(QStringLiteral("t"), QStringLiteral("%") + typed + QStringLiteral("%"));
        q.open();
        QStringList got;
        for (q.first(); !q.eof(); q.next())
            got << q.text(QStringLiteral("名称"));
        QCOMPARE(got, names);
    }

    void parseSelectSplitsClauses()
    {
        const auto s = dialect::parseSelect(QStringLiteral(
            "select a.序列号, 'x from y' as t from carinfo a,DM_CYRY b where (a.车号=b.所驾车号) and a.姓名 like :t order by a.编号"));
        QVERIFY(s.valid);
        QCOMPARE(s.list, QStringLiteral("a.序列号, 'x from y' as t"));
        QCOMPARE(s.from, QStringLiteral("carinfo a,DM_CYRY b"));
        QCOMPARE(s.orderBy, QStringLiteral("a.编号"));
        const auto tables = dialect::fromTables(s.from);
        QCOMPARE(tables.size(), 2);
        QCOMPARE(tables[1].name, QStringLiteral("DM_CYRY"));
        QCOMPARE(tables[1].alias, QStringLiteral("b"));
    }
};

QTEST_GUILESS_MAIN(TestDialect)
#include "test_dialect.moc"
