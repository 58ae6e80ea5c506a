// Values and names that the data layer must carry unharmed: columns whose
// names look like the layer's own hidden columns, texts holding a NUL
// character, pictures of odd sizes, and numbers that cannot be stored.
#include "data/display.h"
#include "data/query.h"
#include "fixture.h"
#include "testserver.h"

#include <QTest>
#include <limits>

using namespace hb;

using data::Query;

// Each test slot gets a fresh program folder from init and loses it in cleanup, so rows written by
// one case never reach the next. The two carinfo rows, A (编号 10001, 吨位 10) and B (编号 10002, 吨位
// 20), are the starting data that the checks below compare against.
class TestValues : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // db() reaches the database through the fixture, so it is only valid between init and cleanup.
    data::Database& db() { return fx->dm().DataBase; }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        // The two rows differ in 编号, so "order by 编号" puts A at row 0 and B at row 1, which later
        // calls to setRow(1) rely on.
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,车号,吨位) values ('A',10001,'冀A00001',10)"));
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,车号,吨位) values ('B',10002,'冀A00002',20)"));
    }
    // Resetting fx drops the folder and database of this case before the next init builds new
    // ones.
    void cleanup() { fx.reset(); }

    // A table made in the SQL console may name its columns anything; the
    // rows still open, show every column and are written to the right row.
    void oddTableColumns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("like a hidden row id") << "__rowid_0";
        QTest::newRow("like a hidden row id past the tables") << "__rowid_9";
        QTest::newRow("like a hidden picture of a missing table") << "__image_5_x";
        QTest::newRow("like the hidden rank") << "__top_rank";
        QTest::newRow("two underscores") << "__备注";
        QTest::newRow("rowid itself") << "rowid";
        QTest::newRow("the other row id names") << "_rowid_";
        QTest::newRow("chinese with a blank") << "车 号";
        QTest::newRow("double quote") << "a\"b";
        QTest::newRow("single quote") << "it's";
        QTest::newRow("only a blank") << " ";
    }
    void oddTableColumns()
    {
        QFETCH(QString, name);
        if (test::onServer())
            QSKIP("a table made by hand on the server has no row key to write its rows back by");
        // The name is quoted as a SQL identifier by doubling each double quote, so a"b becomes
        // "a""b". The same quoted form q is reused in the checking selects.
        const QString q = QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
        // Column k sits before the odd column and v after it, so the expected column list also
        // checks that the odd name keeps its place in the middle.
        fx->exec(QStringLiteral("create table T (k INTEGER, %1 TEXT, v TEXT)").arg(q));
        // Equal values in the odd column: a write that found its row by them
        // would reach both rows.
        fx->exec(QStringLiteral("insert into T values (1, '7', 'a'), (2, '7', 'b')"));

        Query list(db());
        list.setSql(QStringLiteral("select * from T order by k"));
        list.open();
        QCOMPARE(list.columnNames(), (QStringList{QStringLiteral("k"), name, QStringLiteral("v")}));
        QCOMPARE(list.recordCount(), 2);
        QCOMPARE(list.text(name), QStringLiteral("7"));

        // Row 1 is k=2 under "order by k". The checks below confirm that only that row changed and
        // that k=1 still reads "7a".
        list.setRow(1);
        list.edit();
        list.setField(name, QStringLiteral("新"));
        list.setField(QStringLiteral("v"), QStringLiteral("c"));
        list.post();
        QCOMPARE(fx->scalar(QStringLiteral("select %1 || v from T where k=2").arg(q)).toString(), QStringLiteral("新c"));
        QCOMPARE(fx->scalar(QStringLiteral("select %1 || v from T where k=1").arg(q)).toString(), QStringLiteral("7a"));

        // The appended row gets k=3, and after post it must reach the table with the odd column's
        // value intact.
        list.append();
        list.setField(QStringLiteral("k"), 3);
        list.setField(name, QStringLiteral("8"));
        list.post();
        QCOMPARE(fx->scalar(QStringLiteral("select %1 from T where k=3").arg(q)).toString(), QStringLiteral("8"));

        // first goes back to k=1, so after remove the remaining keys, joined in order, are "2,3".
        list.first();
        list.remove();
        // group_concat over an ordered subquery yields the keys in ascending order, which makes
        // the expected text fixed.
        QCOMPARE(fx->scalar(QStringLiteral("select group_concat(k) from (select k from T order by k)")).toString(), QStringLiteral("2,3"));
    }

    // Names given in the select list are the user's, whatever they look like.
    void oddSelectNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("texts");
        // Each row gives the SQL, the expected column names in order, and the shown text of each
        // column in row 0.
        QTest::newRow("hidden row id name without a table")
            << "select 1 as __rowid_0" << QStringList{"__rowid_0"} << QStringList{"1"};
        QTest::newRow("hidden row id name past the tables")
            << "select 车号 as __rowid_9, 编号 from carinfo order by 编号"
            << QStringList{"__rowid_9", "编号"} << QStringList{"冀A00001", "10001"};
        QTest::newRow("hidden picture name")
            << "select 车号 as __image_7_x from carinfo order by 编号" << QStringList{"__image_7_x"} << QStringList{"冀A00001"};
        QTest::newRow("two underscores")
            << "select 车号 as __x, 吨位 from carinfo order by 编号" << QStringList{"__x", "吨位"} << QStringList{"冀A00001", "10"};
        QTest::newRow("hidden rank name under top")
            << "select top 1 车号 as __top_rank from carinfo order by 编号" << QStringList{"__top_rank"} << QStringList{"冀A00001"};
        // Row A holds no picture in 照片1, so its shown text is empty even under a name like a
        // hidden row id. The second column checks that the columns after it are not shifted.
        QTest::newRow("picture under a hidden row id name")
            << "select 照片1 as __rowid_0, 车号 from carinfo order by 编号" << QStringList{"__rowid_0", "车号"} << QStringList{"", "冀A00001"};
        QTest::newRow("chinese alias") << "select 车号 as 车牌号码 from carinfo order by 编号"
                                       << QStringList{"车牌号码"} << QStringList{"冀A00001"};
        QTest::newRow("quote in alias") << "select 车号 as \"a\"\"b\" from carinfo order by 编号"
                                        << QStringList{"a\"b"} << QStringList{"冀A00001"};
        QTest::newRow("blank alias") << "select 车号 as \" \" from carinfo order by 编号"
                                     << QStringList{" "} << QStringList{"冀A00001"};
        QTest::newRow("empty alias") << "select 车号 as \"\", 编号 from carinfo order by 编号"
                                     << QStringList{"", "编号"} << QStringList{"冀A00001", "10001"};
        // Two columns with the same name must both be kept, in select order, rather than merged
        // into one.
        QTest::newRow("duplicate names") << "select 车号, 吨位 as 车号 from carinfo order by 编号"
                                         << QStringList{"车号", "车号"} << QStringList{"冀A00001", "10"};
    }
    void oddSelectNames()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QFETCH(QStringList, texts);
        // Only the empty-alias row is skipped on the server, and it is told apart by the text as
        // "" in its SQL.
        if (test::onServer() && sql.contains(QStringLiteral("as \"\"")))
            QSKIP("the server refuses an empty name in its own words");
        Query q(db());
        q.setSql(sql);
        q.open();
        QCOMPARE(q.columnNames(), names);
        QStringList got;
        // Each column of row 0 is turned into its shown text through data::display::text, so
        // values are compared as a user would see them.
        for (int c = 0; c < q.columnCount(); ++c)
            got << data::display::text(q.value(0, c));
        QCOMPARE(got, texts);
    }

    // A column picked by a hidden-looking name is still written to its row.
    void hiddenLookingAliasIsWritable_data()
    {
        QTest::addColumn<QString>("sql");
        // Each alias takes a name that could clash with a hidden column. 吨位 keeps its own name, so
        // the write below can be checked.
        QTest::newRow("name of a row id past the tables")
            << "select 车号 as __rowid_1, 吨位 from carinfo order by 编号";
        QTest::newRow("name of the row id under top")
            << "select top 5 车号 as __rowid_0, 吨位 from carinfo order by 编号";
        QTest::newRow("name of the rank under top")
            << "select top 5 车号 as __top_rank, 吨位 from carinfo order by 编号";
    }
    void hiddenLookingAliasIsWritable()
    {
        QFETCH(QString, sql);
        Query q(db());
        q.setSql(sql);
        q.open();
        // Row 1 is B under "order by 编号". A still reading 10 afterwards shows that the write
        // reached only B's row.
        q.setRow(1);
        q.edit();
        q.setField(QStringLiteral("吨位"), 25);
        q.post();
        QCOMPARE(fx->scalar(QStringLiteral("select 吨位 from carinfo where 序列号='B'")).toDouble(), 25.0);
        QCOMPARE(fx->scalar(QStringLiteral("select 吨位 from carinfo where 序列号='A'")).toDouble(), 10.0);
    }

    // Texts are stored whole, a NUL character included, whether bound as a
    // parameter or assigned to a field.
    void textKeepsNul_data()
    {
        QTest::addColumn<QString>("value");
        // fromUtf8 with an explicit length keeps the NUL, which would otherwise end the text.
        // "车\0号" is 7 bytes: three for each Chinese character and one for the NUL.
        QTest::newRow("in the middle") << QString::fromUtf8("ab\0cd", 5);
        QTest::newRow("at the end") << QString::fromUtf8("ab\0", 3);
        QTest::newRow("only a NUL") << QString::fromUtf8("\0", 1);
        QTest::newRow("between chinese") << QString::fromUtf8("车\0号", 7);
    }
    void textKeepsNul()
    {
        QFETCH(QString, value);
        Query ins(db());
        ins.setSql(QStringLiteral("insert into DM_ZD (类别,名称) values ('参数',:v)"));
        ins.setParam(QStringLiteral("v"), value);
        // On the server the insert must fail with a message naming the NUL character. The count
        // check then shows that no cut-down text was stored in its place.
        if (test::onServer()) {
            // the server's texts end at a NUL: refused by name, nothing cut
            try {
                ins.execute();
                QFAIL("stored");
            } catch (const data::DataError& e) {
                QVERIFY2(e.text().contains(QStringLiteral("空字符")), qPrintable(e.text()));
            }
            QCOMPARE(fx->count(QStringLiteral("DM_ZD"), QStringLiteral("类别='参数'")), 0);
            return;
        }
        ins.execute();

        Query q(db());
        q.setSql(QStringLiteral("select * from DM_ZD where 类别='参数'"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("名称")).toString(), value);
        q.edit();
        // Prefixing x gives post a real change to write while the NUL stays inside the text.
        q.setField(QStringLiteral("名称"), QStringLiteral("x") + value);
        q.post();
        // The stored byte length is compared with the UTF-8 size of the expected text, which
        // catches a value cut at the NUL. For "xab\0cd" both must be 6.
        QCOMPARE(fx->scalar(QStringLiteral("select length(cast(名称 as blob)) from DM_ZD where 类别='参数'")).toInt(),
                 int((QStringLiteral("x") + value).toUtf8().size()));
        // Reopening reads the row again from the database rather than from the query's earlier
        // copy.
        q.open();
        QCOMPARE(q.field(QStringLiteral("名称")).toString(), QStringLiteral("x") + value);
    }

    // Pictures keep every byte; an empty one is no picture, also when the
    // table holds a zero-length value written by plain SQL.
    void pictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The rows mix NUL bytes, a JPEG header and a single NUL, so no byte may act as an end
        // marker. The empty row checks that no picture is stored as null.
        QTest::newRow("NUL bytes") << QByteArray("\0\1\0\2", 4);
        QTest::newRow("jpeg start") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10);
        QTest::newRow("one byte") << QByteArray("\0", 1);
        QTest::newRow("empty") << QByteArray();
    }
    void pictures()
    {
        QFETCH(QByteArray, bytes);
        Query set(db());
        set.setSql(QStringLiteral("update carinfo set 照片1=:p where 序列号='A'"));
        set.setParam(QStringLiteral("p"), bytes);
        set.execute();
        Query q(db());
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        // For row A, imageSize must give the byte count, and an empty picture must read as null.
        const int col = q.columnIndex(QStringLiteral("照片1"));
        QCOMPARE(q.imageSize(0, col), qint64(bytes.size()));
        QCOMPARE(q.value(0, col).isNull(), bytes.isEmpty());
        QCOMPARE(q.value(0, col).toByteArray(), bytes);
        // The same through the row.
        q.setRow(1);
        q.edit();
        q.setField(QStringLiteral("照片2"), bytes);
        q.post();
        QCOMPARE(fx->scalar(QStringLiteral("select 照片2 is null from carinfo where 序列号='B'")).toBool(), bytes.isEmpty());
        // The byte comparison is skipped for an empty picture, because the null check above
        // already covers it.
        if (!bytes.isEmpty())
            QCOMPARE(fx->scalar(QStringLiteral("select 照片2 from carinfo where 序列号='B'")).toByteArray(), bytes);
    }

    void zeroLengthPictureIsNoPicture()
    {
        // A zero-length value is written by plain SQL in each database's own syntax, so reading
        // must treat a value the data layer never wrote as no picture.
        fx->exec(test::onServer() ? QStringLiteral("update carinfo set 照片3=''::bytea where 序列号='A'")
                                  : QStringLiteral("update carinfo set 照片3=x'' where 序列号='A'"));
        Query q(db());
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        const int col = q.columnIndex(QStringLiteral("照片3"));
        QCOMPARE(q.imageSize(0, col), qint64(0));
        QVERIFY(q.value(0, col).isNull());
        Query whole(db()); // read whole, not on demand
        whole.setSql(QStringLiteral("select distinct 照片3 from carinfo where 序列号='A'"));
        whole.open();
        QCOMPARE(whole.value(0, 0).toByteArray(), QByteArray());
    }

    // A number that is infinite or not a number is refused with a message
    // before anything is written.
    void nonFiniteNumbers_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message");
        // The float row checks that a single-precision infinity is refused like a double one.
        QTest::newRow("plus infinity") << QVariant(std::numeric_limits<double>::infinity()) << "无穷大";
        QTest::newRow("minus infinity") << QVariant(-std::numeric_limits<double>::infinity()) << "无穷大";
        QTest::newRow("not a number") << QVariant(std::numeric_limits<double>::quiet_NaN()) << "不是数字";
        QTest::newRow("float infinity") << QVariant(std::numeric_limits<float>::infinity()) << "无穷大";
    }
    void nonFiniteNumbers()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        // refused runs f and passes only if f throws a DataError whose text holds both the row's
        // reason and the parameter or field name. A call that throws nothing fails the row.
        auto refused = [&](const std::function<void()>& f, const QString& name) {
            try {
                f();
            } catch (const data::DataError& e) {
                QVERIFY2(e.text().contains(message) && e.text().contains(name), qPrintable(e.text()));
                return;
            }
            QFAIL("the value was accepted");
        };
        Query ins(db());
        ins.setSql(QStringLiteral("update carinfo set 吨位=:t"));
        refused([&] { ins.setParam(QStringLiteral("t"), value); }, QStringLiteral("t"));
        // Because setParam refused the value, :t is still unbound and execute must throw rather
        // than update every row.
        QVERIFY_THROWS_EXCEPTION(data::DataError, ins.execute()); // :t still has no value

        Query q(db());
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        q.edit();
        // A number, a text and a key field must all refuse the value alike, so the refusal does
        // not depend on the field's type.
        for (const QString& field : {QStringLiteral("吨位"), QStringLiteral("姓名"), QStringLiteral("编号")})
            refused([&] { q.setField(field, value); }, field);
        // The post after the refused setField calls must write nothing new. The distinct count of
        // 吨位 in (10,20) staying at 2 shows both rows kept 10 and 20.
        q.post();
        QCOMPARE(fx->scalar(QStringLiteral("select count(distinct 吨位) from carinfo where 吨位 in (10,20)")).toInt(), 2); // unchanged
    }

    // Texts typed into a number box that read as no finite number.
    void nonFiniteTexts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("inf") << "inf";
        QTest::newRow("minus inf") << "-inf";
        QTest::newRow("nan") << "nan";
        // 1e999 overflows a double to infinity, so it is refused like a typed inf.
        QTest::newRow("too large") << "1e999";
    }
    void nonFiniteTexts()
    {
        QFETCH(QString, typed);
        Query q(db());
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        q.edit();
        QVERIFY_THROWS_EXCEPTION(data::DataError, q.setField(QStringLiteral("吨位"), typed));
        // cancel drops the edit that setField left open before the table is checked.
        q.cancel();
        QCOMPARE(fx->scalar(QStringLiteral("select count(distinct 吨位) from carinfo where 吨位 in (10,20)")).toInt(), 2); // unchanged
    }
};

// QTEST_GUILESS_MAIN runs the tests under a core application without a GUI, since none of these
// tests opens a window.
QTEST_GUILESS_MAIN(TestValues)
#include "test_values.moc"
