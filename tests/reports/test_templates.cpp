// Reading report templates, memo fills, value formats, and every shipped
// template against the statements of the lists that print through it.
#include "data/query.h"
#include "fixture.h"
#include "reports/prepared.h"
#include "reports/template.h"
#include "samples.h"
#include "util/error.h"

#include <QDate>
#include <QDir>
#include <QTest>

using namespace hb;

using namespace reports;

// Lets a QList<QVariant> be carried in a QVariant, which is how QTest data columns hold their
// values.
Q_DECLARE_METATYPE(QList<QVariant>)

namespace {

// Wraps band XML in a report root that has an A4 page element ahead of the bands, so each refusal
// row changes only the part it tests.
QByteArray minimal(const QByteArray& bands)
{
    return "<report><page size=\"A4\"/>" + bands + "</report>";
}

// A valid one-object detail band naming one bracketed column; rows that need a legal detail band
// append it, and the duplicate case repeats it.
const QByteArray Detail = "<band type=\"detail\" height=\"6\"><text name=\"c1\" width=\"30\">[车号]</text></band>";

} // namespace

class TestTemplates : public QObject {
    Q_OBJECT

private slots:
    void readsBandsAndObjects()
    {
        // The report's size attribute is the default font size for objects that set none, so
        // object b gets 8 while the title memo's own 16 wins. Landscape A4 swaps the sides to 297
        // by 210 mm.
        const Template t = parseTemplate(
            "<report size=\"8\"><page size=\"A4\" orientation=\"landscape\" left=\"15\" top=\"12\" right=\"5\" bottom=\"8\"/>"
            "<band type=\"title\" height=\"12\"><text name=\"memo2\" width=\"100\" size=\"16\" bold=\"true\" align=\"center\">标题</text></band>"
            "<band type=\"detail\" height=\"6\" frame=\"true\"><text name=\"a\" width=\"20\">[编号]</text>"
            "<text name=\"b\" width=\"30\" format=\"0.00\" align=\"right\" wrap=\"true\">[还款总金额]</text></band>"
            "</report>",
            QStringLiteral("t.fr3"));
        QCOMPARE(t.paperMm(), QSizeF(297, 210));
        // The printable area is the paper minus the margins: width 297 − 15 − 5 = 277, height 210
        // − 12 − 8 = 190, with its origin at the left and top margins.
        QCOMPARE(t.printableMm(), QRectF(15, 12, 277, 190));
        const Band* d = t.band(BandKind::Detail);
        QVERIFY(d);
        QCOMPARE(d->objects.size(), 2);
        // Objects without x follow the one before them; height fills the band.
        QCOMPARE(d->objects[1].rect, QRectF(20, 0, 30, 6));
        // Object b has no frame attribute of its own, so its frame comes from the frame="true" on
        // its band.
        QVERIFY(d->objects[1].frame);
        QVERIFY(d->objects[1].wrap);
        // Wrap is off when the attribute is absent.
        QVERIFY(!d->objects[0].wrap);
        QCOMPARE(d->objects[1].format, QStringLiteral("0.00"));
        QCOMPARE(d->objects[1].fontSize, 8.0);
        QCOMPARE(t.band(BandKind::Title)->objects[0].fontSize, 16.0);
        // band() returns null for a kind the template lacks, so callers must check it before
        // dereferencing.
        QVERIFY(!t.band(BandKind::Summary));
        // Bracketed names are listed without their brackets and in the order they appear; the
        // title's plain text adds nothing.
        QCOMPARE(t.columnsUsed(), (QStringList{QStringLiteral("编号"), QStringLiteral("还款总金额")}));
    }

    // Each row pairs template XML with text the error must contain. An empty fault checks only the
    // file name, because every string contains the empty string.
    void refusesBadTemplates_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("fault");
        QTest::newRow("not xml") << QByteArray("车辆档案") << QString();
        QTest::newRow("other root") << QByteArray("<html/>") << QStringLiteral("不是报表模板");
        QTest::newRow("no detail") << minimal("<band type=\"title\" height=\"6\"/>") << QStringLiteral("没有明细区域");
        QTest::newRow("unknown band") << minimal("<band type=\"footer\" height=\"6\"/>" + Detail) << QStringLiteral("footer");
        QTest::newRow("two details") << minimal(Detail + Detail) << QStringLiteral("重复");
        QTest::newRow("no width") << minimal("<band type=\"detail\" height=\"6\"><text>[车号]</text></band>") << QStringLiteral("宽度");
        // A value that does not parse as a number must name the attribute it came from.
        QTest::newRow("bad number") << minimal("<band type=\"detail\" height=\"六\"><text width=\"5\">x</text></band>") << QStringLiteral("height");
        // Object names clash regardless of letter case, even across bands, and the error quotes
        // the later spelling.
        QTest::newRow("same name, other case")
            << minimal("<band type=\"title\" height=\"6\"><text name=\"memo2\" width=\"9\"/></band>"
                       "<band type=\"detail\" height=\"6\"><text name=\"Memo2\" width=\"9\"/></band>")
            << QStringLiteral("Memo2");
        // 300 mm of bands is more than even the 297 mm height of A4 portrait, so the band heights
        // together are checked against the paper.
        QTest::newRow("bands taller than paper")
            << minimal("<band type=\"title\" height=\"200\"/><band type=\"detail\" height=\"100\"><text width=\"9\"/></band>")
            << QStringLiteral("超出纸张");
        QTest::newRow("unknown paper") << QByteArray("<report><page size=\"A9\"/>" + Detail + "</report>") << QStringLiteral("A9");
    }
    // Each refusal must throw hb::Error whose text names both the file that was passed in and the
    // row's fault. Returning normally fails the row.
    void refusesBadTemplates()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, fault);
        try {
            parseTemplate(xml, QStringLiteral("坏.fr3"));
            QFAIL("accepted");
        } catch (const hb::Error& e) {
            QVERIFY2(e.text().contains(QStringLiteral("坏.fr3")), qPrintable(e.text()));
            QVERIFY2(e.text().contains(fault), qPrintable(e.text()));
        }
    }

    // The lookup by object name ignores letter case. An absent or empty name finds nothing.
    void memoFills_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::newRow("same case") << QStringLiteral("memo2") << true;
        QTest::newRow("other case") << QStringLiteral("Memo2") << true;
        QTest::newRow("upper case") << QStringLiteral("MEMO2") << true;
        QTest::newRow("missing") << QStringLiteral("memo9") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void memoFills()
    {
        QFETCH(QString, name);
        QFETCH(bool, found);
        // Not const, because fill changes the template in place.
        Template t = parseTemplate(
            minimal("<band type=\"title\" height=\"9\"><text name=\"memo2\" width=\"90\">旧标题</text>"
                    "<text width=\"90\">[company]</text></band>" + Detail),
            QStringLiteral("m.fr3"));
        // A fill is taken as it is: brackets in a company name are no column.
        const QString text = QStringLiteral("[新]运输公司车辆档案台账报表");
        // fill reports whether a memo matched. On a miss the old text stays, as the next check
        // shows.
        QCOMPARE(t.fill(name, text), found);
        const TextObject& memo = t.band(BandKind::Title)->objects[0];
        QCOMPARE(memo.text, found ? text : QStringLiteral("旧标题"));
        // Neither the filled memo nor the title's [company] object shows up here; only the detail
        // band's column does.
        QCOMPARE(t.columnsUsed(), QStringList{QStringLiteral("车号")});
        // The unnamed object keeps its bracketed text as written; fill touches only the named
        // memo.
        QCOMPARE(t.band(BandKind::Title)->objects[1].text, QStringLiteral("[company]"));
    }

    // Patterns use 0 and # digits with optional comma grouping. -0.001 rounded to two places
    // prints with no sign. 2.675 with pattern 0 gives 3. Integers take their decimals from the
    // pattern. An empty pattern prints numbers plainly and dates as yyyy-MM-dd. Text ignores a
    // number pattern, and null gives an empty string.
    void formatsValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("money") << QVariant(1234.5) << QStringLiteral("0.00") << QStringLiteral("1234.50");
        QTest::newRow("grouped") << QVariant(1234567.891) << QStringLiteral("#,##0.00") << QStringLiteral("1,234,567.89");
        QTest::newRow("grouped negative") << QVariant(-1234.5) << QStringLiteral("#,##0.00") << QStringLiteral("-1,234.50");
        QTest::newRow("no minus zero") << QVariant(-0.001) << QStringLiteral("0.00") << QStringLiteral("0.00");
        QTest::newRow("whole") << QVariant(qlonglong(12)) << QStringLiteral("0.00") << QStringLiteral("12.00");
        QTest::newRow("round") << QVariant(2.675) << QStringLiteral("0") << QStringLiteral("3");
        QTest::newRow("as listed") << QVariant(3.0) << QString() << QStringLiteral("3");
        QTest::newRow("date") << QVariant(QDate(2026, 3, 5)) << QStringLiteral("yyyy-MM-dd") << QStringLiteral("2026-03-05");
        QTest::newRow("date other") << QVariant(QDate(2026, 3, 5)) << QStringLiteral("yyyy年M月d日") << QStringLiteral("2026年3月5日");
        QTest::newRow("date as listed") << QVariant(QDate(2026, 3, 5)) << QString() << QStringLiteral("2026-03-05");
        QTest::newRow("text ignores number format") << QVariant(QStringLiteral("冀A123")) << QStringLiteral("0.00") << QStringLiteral("冀A123");
        QTest::newRow("null") << QVariant() << QStringLiteral("0.00") << QString();
    }
    void formatsValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, text);
        // formatValue is a free function of the value and its pattern; no template is involved.
        QCOMPARE(formatValue(value, format), text);
    }

    // Each shipped template over the statements of the lists printed through
    // it: it parses, and every column it names comes with the list.
    void shippedTemplateFitsItsLists_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("memos");
        QTest::addColumn<bool>("complete"); // the list has even the optional columns
        // Every vehicle column joined with the driver table on the vehicle number, with the
        // driver's name and phone renamed. Both the cxcl and cx rows share it.
        const QString joined = QStringLiteral(
            "select a.序列号, a.选择, a.编号, a.挂靠日期, a.姓名, a.电话, a.手机号, a.身份证号, a.地址, a.挂靠费, a.二维周期, "
            "a.车号, a.车型, a.吨位, a.颜色, a.发动机号, a.车架号, a.行车证注册日期, a.行车证年审日期, a.营运证号, "
            "a.营运证年审日期, a.二维卡号, a.二级维护日期, a.下次到期日期, a.所属公司1, a.交强单号, a.保险金额1, a.车船使用税, "
            "a.到期时间, a.所属公司2, a.商业保险单号, a.保险金额2, a.到期日期, a.挂靠到期, a.挂车号, a.车型挂, a.吨位挂, "
            "a.颜色挂, a.车架号挂, a.行车证注册日期挂, a.行车证年审日期挂, a.营运证号挂, a.营运证年审日期挂, a.二级维护日期挂, "
            "a.下次到期日期挂, a.所属公司挂1, a.交强单号挂, a.保险金额挂1, a.车船使用税挂, a.到期时间挂, a.所属公司挂2, "
            "a.商业保险单号挂, a.保险金额挂2, a.到期日期挂, a.挂靠到期挂, a.人员综合险单号, a.人员综合险金额, a.人员综合险到期, "
            "a.货物险单号, a.货物险金额, a.货物险到期, a.担保姓名, a.担保电话, a.担保身份证号, a.担保地址, a.借款姓名, "
            "a.借款电话, a.借款地址, a.消费贷款日期, a.每月还款日期, a.备注, a.罐体编号, a.罐体检验日期, a.罐体下次检验日期, "
            "a.等级评定日期, a.照片1, a.照片2, a.照片3, b.姓名 as 驾驶员姓名, b.电话 as 驾驶员电话, a.还款总金额, "
            "a.挂靠到期日期, a.超赔险公司, a.超赔险金额, a.超赔险到期, a.保费总额, a.已交保费, a.未交保费, "
            "a.贷款金额, a.贷款年限, a.所属银行\n"
            " from carinfo a,DM_CYRY b where a.车号=b.所驾车号 order by a.编号");
        // Adds one row. Memos default to none and complete to true, so only rows that say
        // otherwise skip the column check.
        auto row = [](const char* tag, const char* file, const QString& sql, QStringList memos = {}, bool complete = true) {
            QTest::newRow(tag) << QString::fromUtf8(file) << sql << memos << complete;
        };
        // Date windows use :rqN parameters in start/end pairs. The test body binds the
        // odd-numbered ones to a low date and the even-numbered ones to a high date.
        row("cx1", "cx1.fr3", QStringLiteral("select * from carinfo where (行车证年审日期>=:rq1 and 行车证年审日期<=:rq2) or (行车证年审日期挂>=:rq3 and 行车证年审日期挂<=:rq4) order by 行车证年审日期 desc"));
        row("cx2", "cx2.fr3", QStringLiteral("select * from carinfo where (营运证年审日期>=:rq1 and 营运证年审日期<=:rq2) or (营运证年审日期挂>=:rq3 and 营运证年审日期挂<=:rq4) order by 营运证年审日期 desc"));
        row("cx4", "cx4.fr3", QStringLiteral("select * from carinfo where (到期时间>=:rq1 and 到期时间<=:rq2) or (到期日期>=:rq3 and 到期日期<=:rq4) or (超赔险到期>=:rq11 and 超赔险到期<=:rq12) or \n"
                                             " (到期日期挂>=:rq13 and 到期日期挂<=:rq14) or (人员综合险到期>=:rq5 and 人员综合险到期<=:rq6) or (货物险到期>=:rq7 and 货物险到期<=:rq8) order by 到期时间 desc"));
        row("cx5", "cx5.fr3", QStringLiteral("select * from carinfo where 每月还款日期>=:rq1 and 每月还款日期<=:rq2"));
        row("cx7", "cx7.fr3", QStringLiteral("select * from DM_CYRY where (从业资格有效期>=:rq1 and 从业资格有效期<=:rq2) order by 档案号"));
        row("cx9", "cx9.fr3", QStringLiteral("select * from CARINFO where (罐体下次检验日期>=:rq1 and 罐体下次检验日期<=:rq2) order by 编号"));
        row("cx10", "cx10.fr3", QStringLiteral("select * from DM_CYRY where (诚信考核日期>=:rq1 and 诚信考核日期<=:rq2) order by 档案号"));
        row("cx11", "cx11.fr3", QStringLiteral("select * from carinfo where (挂靠到期>=:rq1 and 挂靠到期<=:rq2) or (挂靠到期挂>=:rq3 and 挂靠到期挂<=:rq4) order by 编号"));
        row("cx12", "cx12.fr3", QStringLiteral("select * from carinfo where (服务费到期日期>=:rq1 and 服务费到期日期<=:rq2) order by 编号"));
        // Reminder windows print their plain selection before the first listing.
        row("cx1 before listing", "cx1.fr3", QStringLiteral("select * from carinfo"));
        row("cx7 before listing", "cx7.fr3", QStringLiteral("select * from DM_CYRY"));
        row("cxcl basic", "cxcl.fr3", QStringLiteral("select * from carinfo order by 编号"), {QStringLiteral("memo2")});
        row("cxcl after entry", "cxcl.fr3", QStringLiteral("select * from carinfo"), {QStringLiteral("memo2")});
        row("cxcl joined", "cxcl.fr3", joined, {QStringLiteral("memo2")});
        row("cx joined", "cx.fr3", joined, {QStringLiteral("memo2")});
        // After an entry the vehicle list holds the basic view whatever report is chosen.
        row("cx after entry", "cx.fr3", QStringLiteral("select * from carinfo"), {QStringLiteral("memo2")}, false);
        row("hkmx", "hkmx.fr3", QStringLiteral("select * from DM_cwgl order by 记账时间 desc"));
        row("hkmx latest 30", "hkmx.fr3", QStringLiteral("select top 30 * from DM_cwgl order by 记账时间 desc"));
        row("txjl", "txjl.fr3", QStringLiteral("select 时间,类别,车号,姓名,手机号,到期日期,状态,信息 from YW_TX order by 时间 desc,车号"));
        // This statement has no :rq parameters, so none are bound, and the template's two memos
        // must both be fillable.
        row("skmx", "skmx.fr3", QStringLiteral("select * from DM_CWMX where 上级序列号='ABCDEFGHIJKL'"),
            {QStringLiteral("memo1"), QStringLiteral("memo2")});
    }
    void shippedTemplateFitsItsLists()
    {
        QFETCH(QString, file);
        QFETCH(QString, sql);
        QFETCH(QStringList, memos);
        QFETCH(bool, complete);
        // Each row gets a fresh program folder with two sample vehicles, so the statements run
        // against real tables.
        ProgramDirFixture fx;
        samples::addVehicles(fx, 2);
        // The template is read from the source tree's resources, the same folder the final test
        // counts.
        Template t = loadTemplate(QStringLiteral(HB_SOURCE_DIR "/resources/Report/") + file);
        // Each memo the list fills must exist in the template; a miss fails the row and names the
        // memo.
        for (const QString& m : memos)
            QVERIFY2(t.fill(m, QStringLiteral("填入")), qPrintable(m));
        data::Query q(fx.dm().DataBase);
        q.setSql(sql);
        // Only the parameters the statement names are bound. The window from 2000 to 2100 covers
        // any sample date.
        for (const char* p : {"rq1", "rq3", "rq5", "rq7", "rq11", "rq13"})
            if (sql.contains(QLatin1Char(':') + QLatin1String(p)))
                q.setParam(QLatin1String(p), QDate(2000, 1, 1));
        for (const char* p : {"rq2", "rq4", "rq6", "rq8", "rq12", "rq14"})
            if (sql.contains(QLatin1Char(':') + QLatin1String(p)))
                q.setParam(QLatin1String(p), QDate(2100, 1, 1));
        q.open();
        try {
            // Any hb::Error while the pages are laid out becomes a test failure that carries its
            // text.
            const PreparedReport r(t, q, ReportContext{QStringLiteral("公司"), QDate(2026, 1, 1)});
            QVERIFY(r.pageCount() >= 1);
        } catch (const hb::Error& e) {
            QFAIL(qPrintable(e.text()));
        }
        // Only for complete rows: every column the template names, as columnsUsed(true) reports
        // them, must be in the query's result.
        if (complete)
            for (const QString& c : t.columnsUsed(true))
                QVERIFY2(q.columnIndex(c) >= 0, qPrintable(c));
        // Every shipped template must have a page header and a page footer, unlike the minimal
        // templates above.
        QVERIFY(t.band(BandKind::PageHeader));
        QVERIFY(t.band(BandKind::PageFooter));
    }

    void everyShippedTemplateIsTested()
    {
        // Only the count is compared. 14 equals the distinct files named in the rows above, cx1
        // through skmx, so a new template fails here until the count and a row for it are added.
        const QStringList files = QDir(QStringLiteral(HB_SOURCE_DIR "/resources/Report")).entryList({QStringLiteral("*.fr3")});
        QCOMPARE(files.size(), 14);
    }
};

// QTEST_MAIN creates the application object and runs each private slot in turn, with each _data
// slot supplying the rows for its test.
QTEST_MAIN(TestTemplates)
#include "test_templates.moc"
