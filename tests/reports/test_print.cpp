// Printing a list through a template: pages and rows, the PDF written from
// the preview, and the messages for a missing template or an unknown column.
#include "data/query.h"
#include "controls.h"
#include "fixture.h"
#include "reports/prepared.h"
#include "reports/preview.h"
#include "reports/render.h"
#include "reports/reports.h"
#include "reports/template.h"
#include "samples.h"
#include "util/error.h"
#include "widgets/modaldialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace hb;

using namespace reports;

namespace {

// A4 portrait, 10 mm margins: 277 mm for bands. Title 20, header 10,
// footer 7; detail rows 10 mm: 24 rows on the first page, 26 on the others.
QByteArray sized(bool summary, double summaryHeight = 10)
{
    // Builds a template whose band heights make the page arithmetic exact. The first page gives
    // 277 − 20 − 10 − 7 = 240 mm to rows (24 rows), and later pages give 277 − 10 − 7 = 260 mm (26
    // rows).
    QByteArray x = "<report><page size=\"A4\"/>"
                   "<band type=\"title\" height=\"20\"><text width=\"100\">标题</text></band>"
                   "<band type=\"pageheader\" height=\"10\"><text width=\"50\">车号</text></band>"
                   "<band type=\"detail\" height=\"10\"><text width=\"50\">[车号]</text></band>";
    // The summary band is added only when asked for, with the given height, so tests can vary
    // whether it fits.
    if (summary)
        x += "<band type=\"summary\" height=\"" + QByteArray::number(summaryHeight) + "\"><text width=\"50\">[count]</text></band>";
    // The footer uses [page] and [pages], so it needs the full page count before any page is
    // drawn.
    x += "<band type=\"pagefooter\" height=\"7\"><text width=\"50\">第 [page] 页 / 共 [pages] 页</text></band></report>";
    return x;
}

// Ordering by 编号 makes row index i hold vehicle i + 1, which the expected texts rely on.
void openVehicles(data::Query& q)
{
    q.setSql(QStringLiteral("select * from carinfo order by 编号"));
    q.open();
}

// Prints straight to a PDF through QPrinter and printPages, without going through the preview.
// Returns the path on success or an empty string when printing failed.
QString writePdf(const PreparedReport& r, const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // The paper size and orientation come from the report's template.
    applyPaper(r, printer);
    return printPages(r, printer) ? path : QString();
}

} // namespace

// Every test gets a new program directory with the shipped templates and a known company name.
// Fixture state never carries over.
class TestPrint : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // Prints cx1.fr3 over that many vehicles and presses "保存PDF" in the
    // preview, answering the file dialog with target; returns what was shown.
    QList<msg::Prompt> saveThroughPreview(int vehicles, const QString& target)
    {
        // Vehicles are added before the query is opened, so they all appear in the list.
        samples::addVehicles(*fx, vehicles);
        ModalDriver driver;
        driver.answer(target);
        // When the preview opens, this presses its save-PDF action. The file dialog this raises is
        // answered with target, and the preview is then closed.
        driver.onModal([](QDialog* d) {
            child<QAction>(d, "actPdf")->trigger();
            return int(QDialog::Rejected);
        });
        data::Query q(fx->dm().DataBase);
        openVehicles(q);
        // Runs the preview modally and returns once the handler above has closed it.
        PrintThroughTemplate(nullptr, fx->ctx(), QStringLiteral("cx1.fr3"), q);
        return driver.shown;
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        // Templates print the company name, so the tests can look for this text.
        fx->state.companyName = QStringLiteral("测试运输公司");
        // Copies the shipped templates into Report/ so they can be loaded by file name.
        fx->installReports();
    }
    void cleanup() { fx.reset(); }

    void pagesFollowRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("summary");
        QTest::addColumn<double>("summaryHeight");
        QTest::addColumn<QList<int>>("perPage");
        QTest::addColumn<int>("summaryPage");
        // With no rows there is still one page. It has no rows, and the summary is on it.
        QTest::newRow("empty list") << 0 << true << 10.0 << QList<int>{0} << 0;
        QTest::newRow("one row") << 1 << false << 0.0 << QList<int>{1} << -1;
        QTest::newRow("first page full") << 24 << false << 0.0 << QList<int>{24} << -1;
        // The 25th row does not fit in 240 mm and starts page 2.
        QTest::newRow("one more") << 25 << false << 0.0 << QList<int>{24, 1} << -1;
        // 24 + 26 + 26 = 76 rows fill three pages, so the 77th row is alone on page 4.
        QTest::newRow("three pages") << 77 << false << 0.0 << QList<int>{24, 26, 26, 1} << -1;
        QTest::newRow("summary fits") << 5 << true << 10.0 << QList<int>{5} << 0;
        // 24 rows fill all 240 mm, so the 10 mm summary gets a page with no rows.
        QTest::newRow("summary on a page of its own") << 24 << true << 10.0 << QList<int>{24, 0} << 1;
        // 23 rows use 230 mm, which leaves exactly 10 mm for the summary.
        QTest::newRow("summary just fits") << 23 << true << 10.0 << QList<int>{23} << 0;
        // 20 rows use 200 mm, and a 45 mm summary needs 245 mm in all, so it moves to a new page.
        QTest::newRow("tall summary") << 20 << true << 45.0 << QList<int>{20, 0} << 1;
    }
    void pagesFollowRows()
    {
        QFETCH(int, rows);
        QFETCH(bool, summary);
        QFETCH(double, summaryHeight);
        QFETCH(QList<int>, perPage);
        QFETCH(int, summaryPage);
        samples::addVehicles(*fx, rows);
        data::Query q(fx->dm().DataBase);
        openVehicles(q);
        // An empty context is enough here; no object prints the company or the date.
        const PreparedReport r(parseTemplate(sized(summary, summaryHeight), QStringLiteral("t.fr3")), q, {});
        QList<int> got;
        int next = 0;
        for (int p = 0; p < r.pageCount(); ++p) {
            // Each page starts at the row after the last row of the page before it.
            QCOMPARE(r.page(p).firstRow, next); // no row lost or printed twice
            got << r.page(p).rowCount;
            next += r.page(p).rowCount;
            // The title band appears on the first page only.
            QCOMPARE(r.page(p).title, p == 0);
            QCOMPARE(r.page(p).summary, p == summaryPage);
            // Every page ends with its footer at the bottom margin.
            const QList<PlacedBand> bands = r.layout(p);
            QCOMPARE(bands.last().band->kind, BandKind::PageFooter);
            // 297 mm of A4 height minus the 10 mm bottom margin puts the footer's lower edge at
            // 287.
            QCOMPARE(bands.last().top + bands.last().band->height, 287.0);
            // Every band between the first and the footer must end above the footer. The 1e-6
            // allows for rounding in the positions.
            for (int i = 1; i + 1 < bands.size(); ++i)
                QVERIFY(bands[i].top + bands[i].band->height <= bands.last().top + 1e-6);
        }
        QCOMPARE(got, perPage);
        // The page row counts add up to every row of the list.
        QCOMPARE(next, rows);
    }

    void textsOfObjects()
    {
        samples::addVehicles(*fx, 3);
        data::Query q(fx->dm().DataBase);
        openVehicles(q);
        Template t = parseTemplate(
            "<report><page/><band type=\"detail\" height=\"6\">"
            "<text name=\"a\" width=\"9\">[row]. [车号]/[姓名]</text>"
            "<text name=\"b\" width=\"9\" format=\"0.00\">[还款总金额]</text>"
            "<text name=\"c\" width=\"9\" format=\"yyyy/MM/dd\">[行车证年审日期]</text>"
            "<text name=\"d\" width=\"9\">[照片1]</text></band>"
            "<band type=\"summary\" height=\"6\"><text name=\"e\" width=\"9\" format=\"#,##0.00\">共[count]辆 [sum(还款总金额)] [sum(挂靠费)]</text>"
            "<text name=\"f\" width=\"9\">[company] [date] [page]/[pages]</text></band></report>",
            QStringLiteral("t.fr3"));
        // The company name contains brackets. The test checks that they print as plain text and
        // are not read as a field.
        const PreparedReport r(t, q, ReportContext{QStringLiteral("某[甲]公司"), QDate(2026, 12, 12)});
        auto text = [&](const char* name, int row) { return r.textOf(*r.tmpl().object(QLatin1String(name)), row, 0); };
        // Row index 1 is vehicle 2, and [row] counts from 1, so it prints "2.".
        QCOMPARE(text("a", 1), QStringLiteral("2. 冀A10002/车主2"));
        // Row index 2 is vehicle 3: 3 × 100.5 = 301.5, formatted "0.00" as 301.50.
        QCOMPARE(text("b", 2), QStringLiteral("301.50"));
        // Vehicle 1 has month 1 + 1 % 12 = 2, so its inspection date 2026-02-15 prints as
        // 2026/02/15.
        QCOMPARE(text("c", 0), QStringLiteral("2026/02/15"));
        QCOMPARE(text("d", 2), QString()); // a picture prints nothing and is not read
        // Row −1 is the summary. 100.5 × (1 + 2 + 3) = 603.00. 挂靠费 is 300.25 for the odd vehicles
        // 1 and 3 and NULL for 2, which gives 600.50.
        QCOMPARE(text("e", -1), QStringLiteral("共3辆 603.00 600.50"));
        // [date] prints in yyyy-MM-dd form. The brackets in the company name come through
        // unchanged.
        QCOMPARE(text("f", -1), QStringLiteral("某[甲]公司 2026-12-12 1/1"));
    }

    // An optional object prints empty when the list lacks its column; a
    // required one stops the report.
    void optionalObjectsMayLackTheirColumn()
    {
        // Vehicle 1 only, so row 0 is plate 冀A10001.
        samples::addVehicles(*fx, 1);
        data::Query q(fx->dm().DataBase);
        openVehicles(q);
        const PreparedReport r(parseTemplate("<report><band type=\"detail\" height=\"6\"><text name=\"a\" width=\"9\">[车号]</text>"
                                             "<text name=\"b\" width=\"9\" optional=\"true\">司机：[驾驶员姓名]</text>"
                                             "<text name=\"c\" width=\"9\" optional=\"true\">[sum(运费)]</text></band></report>",
                                             QStringLiteral("o.fr3")),
                               q, {});
        QCOMPARE(r.textOf(*r.tmpl().object(QStringLiteral("a")), 0, 0), samples::plate(1));
        // The literal text of an optional object still prints; only the missing field is empty.
        QCOMPARE(r.textOf(*r.tmpl().object(QStringLiteral("b")), 0, 0), QStringLiteral("司机："));
        // A sum over a missing column in an optional object gives an empty string and raises no
        // error.
        QCOMPARE(r.textOf(*r.tmpl().object(QStringLiteral("c")), -1, 0), QString());
    }

    // The list has no rows here. The field check is made against the query's columns, not its
    // data.
    void unknownColumnsAreNamed()
    {
        data::Query q(fx->dm().DataBase);
        openVehicles(q);
        try {
            // [车号] exists and [page] is a report variable. Neither is named in the error, which
            // lists each missing field in the order found, joined with "、".
            PreparedReport(parseTemplate("<report><band type=\"detail\" height=\"6\"><text width=\"9\">[车号][驾驶员姓名]</text>"
                                         "<text width=\"9\">[sum(金额)] [CHEHAO] [page]</text></band></report>",
                                         QStringLiteral("x.fr3")),
                           q, {});
            QFAIL("prepared");
        } catch (const hb::Error& e) {
            QCOMPARE(e.text(), QStringLiteral("报表模板 x.fr3 中的字段在数据中不存在：驾驶员姓名、金额、CHEHAO"));
        }
    }

    // The ledger over 60 vehicles: 22 rows on the first landscape page, 24 on
    // the next; the PDF has the pages the paginator counted, with the
    // headings and the page numbers on every page.
    void ledgerPdfHasEveryPage()
    {
        // The PDF is read back with poppler tools, so the test is skipped without them.
        if (!samples::haveTool(QStringLiteral("pdfinfo")) || !samples::haveTool(QStringLiteral("pdftotext")))
            QSKIP("poppler-utils not installed");
        samples::addVehicles(*fx, 60);
        data::Query q(fx->dm().DataBase);
        openVehicles(q);
        Template t = loadTemplate(fx->file(QStringLiteral("Report/cxcl.fr3")));
        // The ledger template's Memo2 gets the heading that the first-page check looks for.
        t.fill(QStringLiteral("Memo2"), fx->state.companyName + QStringLiteral("车辆档案台账报表"));
        const PreparedReport r(t, q, ReportContext{fx->state.companyName, QDate(2026, 12, 12)});
        // 22 + 24 + 14 = 60 rows over three landscape pages.
        QCOMPARE(r.pageCount(), 3);
        QCOMPARE(r.page(0).rowCount, 22);
        QCOMPARE(r.page(1).rowCount, 24);
        QCOMPARE(r.page(2).rowCount, 14);
        const QString pdf = writePdf(r, fx->file(QStringLiteral("ledger.pdf")));
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(samples::pdfPages(pdf), 3);
        const QString p1 = samples::pdfText(pdf, 1);
        QVERIFY2(p1.contains(QStringLiteral("测试运输公司车辆档案台账报表")), qPrintable(p1));
        // Vehicle 22 is the last row on page 1, and vehicle 23 opens page 2.
        QVERIFY(p1.contains(samples::plate(22)));
        QVERIFY(!p1.contains(samples::plate(23)));
        const QString p2 = samples::pdfText(pdf, 2);
        QVERIFY2(p2.contains(QStringLiteral("档案号")), qPrintable(p2));
        QVERIFY(p2.contains(QStringLiteral("打印日期：2026-12-12")));
        QVERIFY(p2.contains(QStringLiteral("第 2 页 / 共 3 页")));
        QVERIFY(p2.contains(samples::plate(23)) && p2.contains(samples::plate(46)));
        QVERIFY(!p2.contains(QStringLiteral("车辆档案台账报表"))); // the title is on the first page only
        const QString p3 = samples::pdfText(pdf, 3);
        QVERIFY(p3.contains(QStringLiteral("合计：60 条")));
        // 1 + … + 60 = 1830, and 1830 × 100.5 = 183915.00.
        QVERIFY2(p3.contains(QStringLiteral("183915.00")), qPrintable(p3)); // 100.5 * (1 + ... + 60)
    }

    void pageImageShowsInk()
    {
        samples::addVehicles(*fx, 5);
        data::Query q(fx->dm().DataBase);
        openVehicles(q);
        const PreparedReport r(loadTemplate(fx->file(QStringLiteral("Report/cxcl.fr3"))), q, {});
        // The ledger page is landscape A4, so at 50 dpi the width is 297 / 25.4 × 50 ≈ 584.6 and
        // the height is 210 / 25.4 × 50 ≈ 413.4, rounded to 585 × 413.
        const QImage img = pageImage(r, 0, 50);
        QCOMPARE(img.size(), QSize(585, 413)); // 297 x 210 mm at 50 dpi
        // Counts pixels darker than mid-grey. More than 1000 means text and lines were really
        // drawn.
        int dark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        QVERIFY(dark > 1000);
    }

    void missingTemplateWarnsAndPrintsNothing()
    {
        // The template is removed from Report/, so loading it must fail.
        QFile::remove(fx->file(QStringLiteral("Report/cx1.fr3")));
        ModalDriver driver;
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        // The query is left closed, and the missing template stops printing before it is opened.
        PrintThroughTemplate(nullptr, fx->ctx(), QStringLiteral("cx1.fr3"), q);
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown[0].kind, msg::Kind::Warning);
        QCOMPARE(driver.shown[0].text, QStringLiteral("找不到报表模板文件 Report/cx1.fr3，不能打印！"));
        QVERIFY(driver.modalsOpened.isEmpty());
        QVERIFY(!q.isActive());
    }

    void unknownColumnGivesErrorAndNoPreview()
    {
        QFile f(fx->file(QStringLiteral("Report/bad.fr3")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A well-formed template with one unknown field. The report is refused after loading and
        // before any preview opens.
        f.write("<report><band type=\"detail\" height=\"6\"><text width=\"9\">[驾驶员姓名]</text></band></report>");
        f.close();
        ModalDriver driver;
        data::Query q(fx->dm().DataBase);
        openVehicles(q);
        PrintThroughTemplate(nullptr, fx->ctx(), QStringLiteral("bad.fr3"), q);
        QCOMPARE(driver.texts(), QStringList{QStringLiteral("报表模板 bad.fr3 中的字段在数据中不存在：驾驶员姓名")});
        QCOMPARE(driver.shown[0].kind, msg::Kind::Error);
        QVERIFY(driver.modalsOpened.isEmpty());
    }

    void brokenTemplateGivesError()
    {
        QFile f(fx->file(QStringLiteral("Report/cx2.fr3")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Cut off in the middle of a tag, so parsing fails and the message starts with the
        // format-error text.
        f.write("<report><band type=\"detail\"");
        f.close();
        ModalDriver driver;
        data::Query q(fx->dm().DataBase);
        openVehicles(q);
        PrintThroughTemplate(nullptr, fx->ctx(), QStringLiteral("cx2.fr3"), q);
        QCOMPARE(driver.shown.size(), 1);
        QVERIFY(driver.lastText().startsWith(QStringLiteral("报表模板 cx2.fr3 格式错误")));
        QVERIFY(driver.modalsOpened.isEmpty());
    }

    // A closed list is opened with the statement it holds and stays open; the
    // fills reach their objects whatever the case of their names.
    void previewOfAClosedListWithFills()
    {
        // 30 vehicles, of which 25 pass the filter. Those 25 fill two ledger pages.
        samples::addVehicles(*fx, 30);
        ModalDriver driver;
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo where 编号<=25"));
        QStringList seen;
        // Records the preview's state and then walks its page actions. actNext on the last page
        // and actPrevious on the first page both stay where they are. One zoom step takes 1 to
        // 1.25.
        driver.onModal([&](QDialog* d) {
            auto* preview = qobject_cast<ReportPreview*>(d);
            if (!preview)
                return int(QDialog::Rejected);
            const PreparedReport& r = preview->report();
            seen << QString::number(r.rowCount()) << QString::number(r.pageCount())
                 << r.tmpl().object(QStringLiteral("memo2"))->text
                 << QString::number(preview->currentPage()) << QString::number(preview->zoom())
                 << QString::number(bool(d->windowState() & Qt::WindowMaximized));
            child<QAction>(d, "actLast")->trigger();
            seen << QString::number(preview->currentPage());
            child<QAction>(d, "actNext")->trigger();
            seen << QString::number(preview->currentPage());
            child<QAction>(d, "actFirst")->trigger();
            child<QAction>(d, "actPrevious")->trigger();
            seen << QString::number(preview->currentPage());
            child<QAction>(d, "actZoomIn")->trigger();
            seen << QString::number(preview->zoom());
            return int(QDialog::Rejected);
        });
        // Templates are found in the program directory whatever the working directory.
        QTemporaryDir elsewhere;
        const QString before = QDir::currentPath();
        // Runs from another working directory so that relative template paths would fail. The old
        // directory is restored right after the call.
        QDir::setCurrent(elsewhere.path());
        // "Memo2" reaches the object named memo2 despite the different case. "memo7" has no object
        // and is passed over without a message.
        PrintThroughTemplate(nullptr, fx->ctx(), QStringLiteral("cxcl.fr3"), q,
                             {{QStringLiteral("Memo2"), QStringLiteral("测试运输公司车辆档案台账报表")},
                              {QStringLiteral("memo7"), QStringLiteral("没有这个对象")}});
        QDir::setCurrent(before);
        QCOMPARE(driver.modalsOpened, QStringList{QStringLiteral("ReportPreview")});
        QCOMPARE(seen, (QStringList{QStringLiteral("25"), QStringLiteral("2"), QStringLiteral("测试运输公司车辆档案台账报表"),
                                    QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2"),
                                    QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1.25")}));
        QVERIFY(driver.shown.isEmpty());
        // PrintThroughTemplate opened the closed query with its own statement and left it open
        // with the filtered rows.
        QVERIFY(q.isActive());
        QCOMPARE(q.recordCount(), 25);
    }

    void previewSavesPdf_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("written");
        QTest::newRow("with suffix") << QStringLiteral("账.pdf") << QStringLiteral("账.pdf");
        QTest::newRow("name as the dialog gives it") << QStringLiteral("账") << QStringLiteral("账");
        QTest::newRow("over an old file") << QStringLiteral("old.pdf") << QStringLiteral("old.pdf");
    }
    void previewSavesPdf()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        // old.pdf is created in every row; only the "over an old file" row writes over it.
        QFile old(fx->file(QStringLiteral("old.pdf")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a pdf");
        old.close();
        const QList<msg::Prompt> shown = saveThroughPreview(30, fx->file(answer));
        // The save dialog, then the success message naming the file as given.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, msg::Kind::SaveFile);
        QCOMPARE(shown[1].text, QStringLiteral("PDF文档保存到路径 ") + fx->file(written) + QStringLiteral(" 成功！"));
        QFile pdf(fx->file(written));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        if (samples::haveTool(QStringLiteral("pdfinfo")))
            QCOMPARE(samples::pdfPages(fx->file(written)), 2);
        // No temporary file remains after the PDF is put in place.
        QCOMPARE(QDir(fx->dir()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Printing goes through the print dialog, run like every other window;
    // the pages chosen there are the pages printed.
    void printDialogChoosesPages_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("pages");
        // from 0 leaves the print range unset, so all three pages of 60 ledger rows print.
        QTest::newRow("all pages") << true << 0 << 0 << 3;
        QTest::newRow("page 2 only") << true << 2 << 2 << 1;
        // A "to" beyond the last page ends the range at page 3, so pages 2 and 3 print.
        QTest::newRow("from 2 on") << true << 2 << 9 << 2;
        QTest::newRow("cancelled") << false << 0 << 0 << 0;
    }
    void printDialogChoosesPages()
    {
        QFETCH(bool, accept);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, pages);
        samples::addVehicles(*fx, 60);
        const QString pdf = fx->file(QStringLiteral("printed.pdf"));
        ModalDriver driver;
        // The first handler presses Print in the preview. The second answers the print dialog that
        // this opens.
        driver.onModal([](QDialog* d) {
            child<QAction>(d, "actPrint")->trigger();
            return int(QDialog::Rejected);
        });
        // Sends the printer's output to a PDF file and sets the chosen range before accepting. A
        // cancelled row rejects the dialog, so no file is written.
        driver.onModal([&](QDialog* d) {
            auto* dialog = qobject_cast<QPrintDialog*>(d);
            if (!dialog || !accept)
                return int(QDialog::Rejected);
            QPrinter* printer = dialog->printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            if (from > 0) {
                printer->setPrintRange(QPrinter::PageRange);
                printer->setFromTo(from, to);
            }
            return int(QDialog::Accepted);
        });
        data::Query q(fx->dm().DataBase);
        openVehicles(q);
        PrintThroughTemplate(nullptr, fx->ctx(), QStringLiteral("cxcl.fr3"), q);
        // The preview and the print dialog were both opened modally.
        QCOMPARE(driver.modalsOpened.size(), 2);
        QVERIFY(driver.shown.isEmpty());
        // The file only exists when the dialog was accepted.
        QCOMPARE(QFileInfo::exists(pdf), pages > 0);
        if (pages > 0 && samples::haveTool(QStringLiteral("pdfinfo"))) {
            QCOMPARE(samples::pdfPages(pdf), pages);
            // The first page printed for the range is report page 2, and it keeps the report's own
            // numbering.
            if (from == 2)
                QVERIFY(samples::pdfText(pdf, 1).contains(QStringLiteral("第 2 页 / 共 3 页")));
        }
    }

    void pdfToAMissingFolderFails()
    {
        // The parent folder does not exist, so writing must fail with a message naming the path.
        const QString target = fx->file(QStringLiteral("没有/账.pdf"));
        const QList<msg::Prompt> shown = saveThroughPreview(2, target);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].kind, msg::Kind::Error);
        QCOMPARE(shown[1].text, QStringLiteral("PDF文档不能写入：") + target + QStringLiteral("\n文件夹不存在。"));
    }

    // A PDF that could not be written whole is never reported as saved and
    // never takes the place of the file it would replace.
    void incompletePdfKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        const QString full = QStringLiteral("写出的文件不完整，磁盘空间可能已满。");
        // The output is cut to 4096 bytes after a successful print.
        QTest::newRow("disk full after 4 KiB") << "4k" << full;
        // The output is emptied completely.
        QTest::newRow("disk full at once") << "empty" << full;
        // The last six bytes are dropped, which removes the PDF's closing end-of-file mark.
        QTest::newRow("end mark missing") << "no-eof" << full;
        // 4 KiB is cut out of the middle while the start and the end stay intact.
        QTest::newRow("4 KiB lost in the middle") << "middle" << full;
        // The printer hook reports failure without writing anything.
        QTest::newRow("printer error") << "error" << QStringLiteral("打印引擎报告了错误。");
        // A folder has the target's name; this case is set up at 1010.
        QTest::newRow("name is a folder") << "folder" << QStringLiteral("这个名字是一个文件夹。");
    }
    void incompletePdfKeepsTheOldFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        const QString target = fx->file(QStringLiteral("账.pdf"));
        // In the folder case, the target name is taken by a directory. In every other case, an old
        // statement sits at the target and must survive.
        if (fault == QLatin1String("folder")) {
            QVERIFY(QDir(fx->dir()).mkdir(QStringLiteral("账.pdf")));
        } else {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the statement printed last month");
        }
        // What the disk or the printer leaves in the file being written.
        setPdfPrinter([fault](const PreparedReport& r, const QPageLayout& layout, const QString& file) {
            // Reports failure without writing anything.
            if (fault == QLatin1String("error"))
                return false;
            // Writes a real PDF first, so each fault below damages an otherwise good file.
            if (!printPdf(r, layout, file))
                return false;
            QFile f(file);
            if (fault == QLatin1String("4k"))
                f.resize(4096);
            else if (fault == QLatin1String("empty"))
                f.resize(0);
            else if (fault == QLatin1String("no-eof"))
                f.resize(f.size() - 6);
            else if (fault == QLatin1String("middle") && f.open(QIODevice::ReadWrite)) {
                // Keeps everything except the 4096 bytes around the middle, so the file still
                // starts and ends like a PDF.
                const QByteArray all = f.readAll();
                f.resize(0);
                f.write(all.left(all.size() / 2 - 2048) + all.mid(all.size() / 2 + 2048));
            }
            return true;
        });
        const QList<msg::Prompt> shown = saveThroughPreview(30, target);
        // Clears the hook so that later saves write their PDFs normally.
        setPdfPrinter(nullptr);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].kind, msg::Kind::Error);
        // The message names the file, gives the reason, and says the old file was kept.
        QCOMPARE(shown[1].text, QStringLiteral("PDF文档不能写入：%1\n%2\n原有的文件保持不变。").arg(target, reason));
        if (fault == QLatin1String("folder")) {
            QVERIFY(QFileInfo(target).isDir());
        } else {
            QFile old(target);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("the statement printed last month"));
        }
        // The damaged temporary file was removed and did not take the target's place.
        QCOMPARE(QDir(fx->dir()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A new file gets the usual permissions, a replaced one keeps its own.
    void pdfPermissions()
    {
        // A name that did not exist before the save.
        const QString fresh = fx->file(QStringLiteral("新.pdf"));
        QCOMPARE(saveThroughPreview(5, fresh).size(), 2);
        // A newly created PDF is readable by others.
        QVERIFY(QFile::permissions(fresh) & QFile::ReadOther);
        const QString kept = fx->file(QStringLiteral("旧.pdf"));
        QFile old(kept);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        QVERIFY(QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner));
        // Zero new vehicles still gives a report that saves successfully over the old empty file.
        QCOMPARE(saveThroughPreview(0, kept).last().kind, msg::Kind::Info);
        // The replacement keeps the owner-only permissions of the file it replaced.
        QCOMPARE(QFile::permissions(kept) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        QFile pdf(kept);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // The file now holds the new PDF, not the empty old one.
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    }
};

QTEST_MAIN(TestPrint)
#include "test_print.moc"
