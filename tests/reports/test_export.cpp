// Exporting a list to an xlsx workbook: the file read back holds the title
// row, every column and every row; the checks and messages around it.
#include "data/query.h"
#include "fixture.h"
#include "reports/reports.h"
#include "reports/workbook.h"
#include "samples.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace hb;

using namespace reports;

namespace {

// Collects the inner XML of each row element in document order. The pattern needs a space after
// "row", so it only matches rows that carry attributes. Since "." does not cross a newline here,
// each row has to be written on one line.
QStringList sheetRows(const QString& xml)
{
    QStringList rows;
    // Static, so the pattern is compiled once and reused by every test.
    static const QRegularExpression re(QStringLiteral("<row [^>]*>(.*?)</row>"));
    for (auto it = re.globalMatch(xml); it.hasNext();)
        rows << it.next().captured(1);
    return rows;
}

// Texts of a row's cells, in order: inline strings as they are, numbers as
// written.
QStringList cells(const QString& row)
{
    // Each entry is "letters=text". The digits of the cell reference are dropped, so `<c
    // r="AB3"><is><t>冀A10003</t></is></c>` gives "AB=冀A10003". A self-closing cell gives "AB="
    // with empty text.
    QStringList out;
    static const QRegularExpression re(QStringLiteral("<c r=\"([A-Z]+)\\d+\"[^>]*?(?:/>|>(.*?)</c>)"));
    for (auto it = re.globalMatch(row); it.hasNext();) {
        const auto m = it.next();
        QString inner = m.captured(2);
        // Looks for an inline string first and a stored value second. When the <t> capture is
        // empty, the <v> capture is used, so a numeric cell like `<v>301.5</v>` yields "301.5".
        static const QRegularExpression t(QStringLiteral("<t[^>]*>(.*?)</t>|<v>(.*?)</v>"));
        const auto tm = t.match(inner);
        out << m.captured(1) + QLatin1Char('=') + (tm.captured(1).isEmpty() ? tm.captured(2) : tm.captured(1));
    }
    return out;
}

// Matching on the column plus '=' keeps "A" from matching "AB=…". A column with no cell returns a
// null string, the same as an empty cell.
QString cellOf(const QStringList& cells, const QString& column)
{
    for (const QString& c : cells)
        if (c.startsWith(column + QLatin1Char('=')))
            return c.mid(column.size() + 1);
    return QString();
}

} // namespace

// Every test gets a fresh program directory from init() and drops it in cleanup(), so rows and
// files never carry from one test to the next.
class TestExport : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void initTestCase()
    {
        // Every check reads the workbook back through unzip, so the whole class is skipped without
        // it.
        if (!samples::haveTool(QStringLiteral("unzip")))
            QSKIP("unzip not installed");
    }
    void init() { fx = std::make_unique<ProgramDirFixture>(); }
    void cleanup() { fx.reset(); }

    void workbookHoldsEveryColumnAndRow()
    {
        // Seven vehicles, numbered 1 to 7. Because the query orders by 编号, sheet row r holds
        // vehicle r.
        samples::addVehicles(*fx, 7);
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        // The driver records each prompt. The save dialog is answered with the path given to
        // answer().
        ModalDriver driver;
        const QString path = fx->file(QStringLiteral("车辆.xlsx"));
        driver.answer(path);
        ExportListToExcel(nullptr, q, QStringLiteral("车辆档案"));
        // Two prompts: the save-file dialog, which has no text, and the success message that names
        // the path.
        QCOMPARE(driver.texts(), (QStringList{QString(), QStringLiteral("Excel文档导出到路径 ") + path + QStringLiteral(" 成功！")}));
        QCOMPARE(driver.shown[0].kind, msg::Kind::SaveFile);
        QCOMPARE(driver.shown[0].filter, QStringLiteral("Excel文档(*.xlsx)|*.xlsx"));
        QCOMPARE(driver.shown[1].kind, msg::Kind::Info);

        // The sheet is named after the title passed to the export.
        QVERIFY(samples::zipEntry(path, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"车辆档案\"")));
        const QStringList rows = sheetRows(samples::zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
        // One title row, then one row per vehicle.
        QCOMPARE(rows.size(), 1 + 7);

        // The title row: every column of the list in its order, the pictures left out.
        QStringList expected;
        // The expected header is built from the query's own columns, so any column the list
        // returns is checked. Image columns are skipped because pictures are not exported.
        for (int c = 0; c < q.columnCount(); ++c)
            if (q.columnKind(c) != data::ColumnKind::Image)
                expected << q.columnName(c);
        QStringList title;
        // section() drops the "letters=" prefix and keeps the header text.
        for (const QString& c : cells(rows[0]))
            title << c.section(QLatin1Char('='), 1);
        QCOMPARE(title, expected);
        QVERIFY(!title.contains(QStringLiteral("照片1")));
        QVERIFY(title.contains(QStringLiteral("挂靠到期日期"))); // not shown by the grid, exported all the same

        // Turns a header name into spreadsheet column letters. For example, index 0 is "A", 25 is
        // "Z", and 27 is letters[0] + letters[1] = "AB". This only covers two-letter columns and
        // assumes the name is in the title.
        auto column = [&](const QString& name) {
            const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
            const int i = int(title.indexOf(name));
            return i < 26 ? QString(letters[i]) : QString(letters[i / 26 - 1]) + letters[i % 26];
        };
        // rows[3] is the third data row, because rows[0] is the title.
        const QStringList third = cells(rows[3]); // vehicle 3
        QCOMPARE(cellOf(third, column(QStringLiteral("车号"))), samples::plate(3));
        QCOMPARE(cellOf(third, column(QStringLiteral("编号"))), QStringLiteral("3"));
        // Vehicle 3 owes 3 × 100.5 = 301.50. It is stored as a number, so the XML holds 301.5.
        QCOMPARE(cellOf(third, column(QStringLiteral("还款总金额"))), QStringLiteral("301.5"));
        // A date is a real date: days since 1899-12-30.
        QCOMPARE(cellOf(third, column(QStringLiteral("行车证年审日期"))),
                 QString::number(QDate(1899, 12, 30).daysTo(QDate(2026, 4, 15))));
        // Vehicle 3 was inserted with a NULL 到期时间. Whether the cell is left out or written empty,
        // cellOf returns an empty string.
        QCOMPARE(cellOf(third, column(QStringLiteral("到期时间"))), QString()); // empty stays empty
        // Every plate lands in its own row, which checks both the order of the rows and that none
        // was skipped.
        for (int r = 1; r <= 7; ++r)
            QCOMPARE(cellOf(cells(rows[r]), column(QStringLiteral("车号"))), samples::plate(r));

        // The styles must define a date format and a two-decimal number format. The <cols> element
        // is where xlsx keeps column widths.
        const QString styles = samples::zipEntry(path, QStringLiteral("xl/styles.xml"));
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy-mm-dd\"")));
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"0.00\"")));
        QVERIFY(samples::zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")).contains(QStringLiteral("<cols>")));
    }

    // carinfo is left empty here, so the open query has no rows. The export stops with an error
    // before any save dialog appears.
    void emptyListHasNothingToExport()
    {
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        ModalDriver driver;
        ExportListToExcel(nullptr, q, QStringLiteral("车辆档案"));
        QCOMPARE(driver.texts(), QStringList{QStringLiteral("没有数据可供导出！")});
        QCOMPARE(driver.shown[0].kind, msg::Kind::Error);
    }

    // The query is never opened. The export raises a data error instead of showing a message, and
    // it does not open the query itself.
    void closedListRaisesTheDataError()
    {
        samples::addVehicles(*fx, 2);
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        ModalDriver driver;
        try {
            ExportListToExcel(nullptr, q, QStringLiteral("行车证档案"));
            QFAIL("exported");
        } catch (const data::DataError& e) {
            QCOMPARE(e.text(), QStringLiteral("数据集没有打开"));
        }
        // The error is thrown before any dialog appears.
        QVERIFY(driver.shown.isEmpty());
        QVERIFY(!q.isActive());
    }

    // A null answer stands for a cancelled save dialog.
    void cancelledDialogWritesNothing()
    {
        samples::addVehicles(*fx, 2);
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        ModalDriver driver;
        driver.answer(QVariant()); // cancel
        ExportListToExcel(nullptr, q, QStringLiteral("车辆档案"));
        QCOMPARE(driver.shown.size(), 1);
        // Hidden is included so that dot-named temporary files would also be caught. Neither a
        // workbook nor a temporary file may be left behind.
        QCOMPARE(QDir(fx->dir()).entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("existing");
        // The dialog adds the suffix (and asks before it replaces a file):
        // the export adds nothing to the name it gives.
        QTest::newRow("name as the dialog gives it") << QStringLiteral("财务") << QStringLiteral("财务") << false;
        // The chosen name is written exactly as given.
        QTest::newRow("as chosen") << QStringLiteral("财务.xlsx") << QStringLiteral("财务.xlsx") << false;
        // A different suffix is kept and not replaced with .xlsx.
        QTest::newRow("other suffix kept") << QStringLiteral("财务.xls") << QStringLiteral("财务.xls") << false;
        // An older file already sits at the target; the new export must take its place.
        QTest::newRow("over an old file") << QStringLiteral("财务.xlsx") << QStringLiteral("财务.xlsx") << true;
    }
    void fileNames()
    {
        QFETCH(QString, answer);
        QFETCH(QString, written);
        QFETCH(bool, existing);
        // Two bookings on different dates, so the descending order below is visible.
        fx->exec(QStringLiteral("insert into DM_CWGL (序列号,车号,姓名,记账时间,应收金额,已收金额,未收金额) values "
                                "('A','冀A1','张三','2026-12-01',100,20.5,79.5),('B','冀A2','李四','2026-12-02',50,50,0)"));
        // target is where the file should end up. In the "existing" row, an old plain-text file is
        // put there first.
        const QString target = fx->file(written);
        if (existing) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older export");
        }
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from DM_cwgl order by 记账时间 desc"));
        q.open();
        ModalDriver driver;
        driver.answer(fx->file(answer));
        ExportListToExcel(nullptr, q, QStringLiteral("财务管理"));
        QCOMPARE(driver.lastText(), QStringLiteral("Excel文档导出到路径 ") + target + QStringLiteral(" 成功！"));
        // run() returns empty on a non-zero exit. Output from "unzip -tq" therefore means the
        // archive tested whole, and the old text file was replaced by a real zip.
        QVERIFY(!samples::run(QStringLiteral("unzip"), {QStringLiteral("-tq"), target}).isEmpty());
        const QStringList rows = sheetRows(samples::zipEntry(target, QStringLiteral("xl/worksheets/sheet1.xml")));
        QCOMPARE(rows.size(), 3);
        // Row 1 is the first data row. The descending date order puts the 2026-12-02 booking for
        // 冀A2 there, in column D.
        QCOMPARE(cellOf(cells(rows[1]), QStringLiteral("D")), QStringLiteral("冀A2")); // newest booking first
        QCOMPARE(QDir(fx->dir()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void failureLeavesNoFile_data()
    {
        QTest::addColumn<QString>("answer");
        // The parent folder does not exist.
        QTest::newRow("missing folder") << QStringLiteral("没有/车辆.xlsx");
        // A directory with this name is created at the start of every row, so the export must fail
        // rather than replace it.
        QTest::newRow("a folder of that name") << QStringLiteral("旧.xlsx");
    }
    void failureLeavesNoFile()
    {
        // Made for both rows, so the "missing folder" row also checks that the directory survives.
        QDir(fx->dir()).mkdir(QStringLiteral("旧.xlsx"));
        samples::addVehicles(*fx, 3);
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        QFETCH(QString, answer);
        ModalDriver driver;
        driver.answer(fx->file(answer));
        ExportListToExcel(nullptr, q, QStringLiteral("车辆档案"));
        // The save dialog, then the error message.
        QCOMPARE(driver.shown.size(), 2);
        QCOMPARE(driver.shown[1].kind, msg::Kind::Error);
        QVERIFY2(driver.lastText().startsWith(QStringLiteral("Excel文档导出到路径 ") + fx->file(answer) + QStringLiteral(" 失败：")),
                 qPrintable(driver.lastText()));
        // The directory with the target's name is still a directory and was not replaced.
        QVERIFY(QFileInfo(fx->file(QStringLiteral("旧.xlsx"))).isDir());
        // A failed export leaves neither a workbook nor a temporary file behind.
        QCOMPARE(QDir(fx->dir()).entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void cancelLeavesOldFileAndNoMessage()
    {
        // 350 rows, so the progress callback is called several times before the end.
        samples::addVehicles(*fx, 350);
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        const QString path = fx->file(QStringLiteral("车辆.xlsx"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older export");
        old.close();
        int calls = 0;
        // The callback returns false to cancel. It returns true until done reaches 200 with total
        // 350.
        const WorkbookResult r = writeWorkbook(q, path, QStringLiteral("车辆档案"), [&calls](int done, int total) {
            ++calls;
            return !(done >= 200 && total == 350);
        });
        QVERIFY(r.cancelled);
        QVERIFY(!r.written);
        // The callback runs every 100 rows: at 0 and 100 it continues, and at 200 it returns
        // false. The writer stops there, after three calls.
        QCOMPARE(calls, 3); // rows 0, 100, 200
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // The cancelled export left the old file untouched.
        QCOMPARE(again.readAll(), QByteArray("an older export"));
        QCOMPARE(QDir(fx->dir()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    // A new export takes the place of an older one as the settings file
    // does: written beside it with its permissions (an export kept private
    // stays private), then put in place in one step.
    void replacedExportKeepsPermissions()
    {
        samples::addVehicles(*fx, 3);
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        const QString path = fx->file(QStringLiteral("车辆.xlsx"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older export");
        old.close();
        // Readable and writable by the owner only.
        const auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QVERIFY(QFile::setPermissions(path, privateFile));
        // An empty callback means the workbook is written with no progress reports.
        const WorkbookResult r = writeWorkbook(q, path, QStringLiteral("车辆档案"), {});
        QVERIFY2(r.written, qPrintable(r.error));
        // Qt reports ReadUser and WriteUser for the current user on top of the owner bits, so they
        // are masked out. What remains must be exactly the owner-only permissions of the old file.
        QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), privateFile);
        QFile again(path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        // "PK" is the zip signature, so the file now holds the new workbook.
        QVERIFY(again.read(2) == "PK"); // the new workbook, not the old text
        QCOMPARE(QDir(fx->dir()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void sheetNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        // Characters that are allowed stay as they are.
        QTest::newRow("plain") << QStringLiteral("行车证档案") << QStringLiteral("行车证档案");
        QTest::newRow("forbidden") << QStringLiteral("a[b]c:d*e?f/g\\h") << QStringLiteral("a_b_c_d_e_f_g_h");
        // A name longer than 31 characters is cut to 31, the sheet-name limit that xlsx keeps.
        QTest::newRow("long") << QString(40, QChar(u'车')) << QString(31, QChar(u'车'));
        // An empty title falls back to a default sheet name.
        QTest::newRow("empty") << QString() << QStringLiteral("Sheet1");
        // Quotes around the title are removed.
        QTest::newRow("quotes") << QStringLiteral("'财务'") << QStringLiteral("财务");
    }
    void sheetNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        // sheetName works on the title alone, so no fixture or file is needed.
        QCOMPARE(sheetName(title), name);
    }
};

QTEST_MAIN(TestExport)
#include "test_export.moc"
