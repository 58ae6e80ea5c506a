// A saved PDF gives back exactly the text that was drawn: every shipped
// template over demonstration data, read back with pdftotext, and the
// characters whose glyphs the CJK font shares with radicals.
#include "data/query.h"
#include "demodata.h"
#include "fixture.h"
#include "reports/pdftext.h"
#include "reports/prepared.h"
#include "reports/preview.h"
#include "reports/render.h"
#include "reports/template.h"
#include "samples.h"
#include "vehicles/carlist.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace hb;
using namespace reports;

namespace {

QString withoutSpace(QString text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.remove(space);
}

// The texts of one page in the order they are drawn, run together.
QString drawnTexts(const PreparedReport& r, int page)
{
    QString all;
    for (const PlacedBand& pb : r.layout(page))
        for (const TextObject& o : pb.band->objects)
            all += r.textOf(o, pb.row, page);
    return withoutSpace(all);
}

// Saves the report as the preview's "保存PDF" does.
void save(const PreparedReport& r, const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    applyPaper(r, printer);
    savePdfFile(r, printer.pageLayout(), path);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPdfText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!samples::haveTool(QStringLiteral("pdftotext")) || !samples::haveTool(QStringLiteral("pdfinfo")))
            QSKIP("poppler-utils not installed");
    }

    // Each template over the list its window prints, with demonstration
    // data: every page read back is the drawn texts, character for character.
    void everyTemplateGivesBackItsText_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("statement");
        const QStringList vehicles{QStringLiteral("select * from carinfo order by 编号")};
        const QStringList practitioners{QStringLiteral("select * from DM_CYRY order by 档案号")};
        for (const char* file : {"cx1.fr3", "cx2.fr3", "cx4.fr3", "cx5.fr3", "cx9.fr3", "cx11.fr3", "cx12.fr3", "cxcl.fr3"})
            QTest::newRow(file) << QString::fromLatin1(file) << vehicles;
        QTest::newRow("cx.fr3") << QStringLiteral("cx.fr3") << carlist::lines(carlist::Statement::Joined);
        QTest::newRow("cx7.fr3") << QStringLiteral("cx7.fr3") << practitioners;
        QTest::newRow("cx10.fr3") << QStringLiteral("cx10.fr3") << practitioners;
        QTest::newRow("hkmx.fr3") << QStringLiteral("hkmx.fr3")
                                  << QStringList{QStringLiteral("select * from DM_CWGL order by 记账时间")};
        QTest::newRow("skmx.fr3") << QStringLiteral("skmx.fr3")
                                  << QStringList{QStringLiteral("select * from DM_CWMX order by 收款时间")};
    }
    void everyTemplateGivesBackItsText()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, statement);
        ProgramDirFixture fx;
        fx.installReports();
        demodata::Options options;
        options.vehicles = 40;
        options.photoEvery = 0;
        demodata::fill(fx.dm().DataBase, options);

        data::Query q(fx.dm().DataBase);
        data::openLines(q, statement, std::nullopt);
        QVERIFY(q.recordCount() > 0);
        Template t = loadTemplate(fx.file(QStringLiteral("Report/") + file));
        t.fill(QStringLiteral("memo1"), QStringLiteral("马桂兰运输公司收款明细表"));
        t.fill(QStringLiteral("memo2"), QStringLiteral("车号：冀A12345 姓名：马桂兰"));
        const PreparedReport r(t, q, ReportContext{QStringLiteral("行车运输公司"), QDate(2026, 12, 12)});
        const QString pdf = fx.file(QStringLiteral("report.pdf"));
        save(r, pdf);
        QCOMPARE(samples::pdfPages(pdf), r.pageCount());
        for (int page = 0; page < r.pageCount(); ++page) {
            const QString drawn = drawnTexts(r, page);
            QVERIFY(!drawn.isEmpty());
            QCOMPARE(withoutSpace(samples::pdfText(pdf, page + 1)), drawn);
        }
    }

    // Characters that the font draws with the glyph of a radical or another
    // earlier code point, in the regular and the bold face; the maps of a
    // run of digits and letters stay as they were.
    void sharedGlyphsGiveBackTheDrawnCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::newRow("行车证") << QStringLiteral("行车证到期提醒") << false;
        QTest::newRow("马桂兰") << QStringLiteral("马桂兰") << false;
        QTest::newRow("bold") << QStringLiteral("行车证 马桂兰") << true;
        QTest::newRow("numerals") << QStringLiteral("十廿卅") << false;
        QTest::newRow("radicals and ideographs") << QStringLiteral("页长门见贝鱼风飞食齿龙龟") << false;
        QTest::newRow("digits") << QStringLiteral("0123456789 abcdefghijklmnop 13800138000") << false;
    }
    void sharedGlyphsGiveBackTheDrawnCharacter()
    {
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
        QFont font;
        font.setFamilies(fontFamilies(QString()));
        font.setStyleStrategy(QFont::PreferNoShaping);
        font.setPointSize(14);
        font.setBold(bold);
        DrawnText drawn;
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            QPainter p(&printer);
            p.setFont(font);
            p.drawText(QPointF(100, 300), text);
            drawn.add(text, font);
        }
        const QByteArray before = readFile(pdf);
        QVERIFY(makeTextExact(pdf, drawn));
        QCOMPARE(samples::pdfText(pdf, 1).trimmed(), text);
        // The file stays a whole PDF: the objects after a changed map are
        // found where the cross-reference table says.
        QVERIFY(samples::pdfPages(pdf) == 1);
        const QByteArray after = readFile(pdf);
        QCOMPARE(withDrawnText(after, drawn), after); // nothing more to put right
        QVERIFY(before.size() > 0);
    }

    // What is not a PDF as Qt writes it comes back unchanged.
    void otherFilesStayAsTheyAre_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no cross-reference table") << QByteArray("%PDF-1.4\n1 0 obj\n<< /ToUnicode 2 0 R >>\nendobj\n%%EOF\n");
        QTest::newRow("startxref beyond the end") << QByteArray("%PDF-1.4\nstartxref\n999999\n%%EOF\n");
        QTest::newRow("map object missing")
            << QByteArray("%PDF-1.4\n1 0 obj\n<< /ToUnicode 7 0 R >>\nendobj\nxref\n0 2\n0000000000 65535 f \n"
                          "0000000009 00000 n \ntrailer\n<< /Size 2 >>\nstartxref\n47\n%%EOF\n");
    }
    void otherFilesStayAsTheyAre()
    {
        QFETCH(QByteArray, bytes);
        DrawnText drawn;
        QFont font;
        font.setFamilies(fontFamilies(QString()));
        drawn.add(QStringLiteral("行车证"), font);
        QCOMPARE(withDrawnText(bytes, drawn), bytes);
    }
};

QTEST_MAIN(TestPdfText)
#include "test_pdftext.moc"
