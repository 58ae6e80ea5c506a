// The data grid over a query: model consistency, display formats, footer,
// colour rules, check-box writes and pinyin sorting.
#include "data/query.h"
#include "fixture.h"
#include "widgets/datagrid.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>

using namespace hb;

// Tests DataGrid and its QueryModel over a data::Query on carinfo. The checks cover model signals
// as rows come and go, headings, display formats and colours, footer totals, column widths, writes
// through the check column, and header sorting. init fills a new fixture with four rows, S1 to S4.
// Each test then builds a grid, sets its columns and footer, and only after that opens the query,
// so the grid must follow the query as it opens. Expected values are read through the model, the
// header view or the fixture.
class TestGrid : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        // Each row gives a name, a tonnage, a due date and the 选择 tick. The tonnages add up to
        // 127.626, and only 张三 is ticked.
        const char* rows[][4] = {{"张三", "100.5", "2026-01-02", "1"}, {"李四", "0.126", "2026-03-04", "0"},
                                 {"王五", "20", "1900-01-01", "0"}, {"阿明", "7", "2025-12-31", "0"}};
        int n = 1;
        // n numbers the rows 1 to 4 as 编号 and S1 to S4. The first arg fills %1 and the second
        // fills %2 to %5, with tonnage and tick inserted unquoted as numbers.
        for (const auto& r : rows)
            fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,吨位,到期时间,选择) values ('S%1',%1,'%2',%3,'%4',%5)")
                         .arg(n++)
                         .arg(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]), QString::fromUtf8(r[3])));
    }
    void cleanup() { fx.reset(); }

    void modelStaysConsistent()
    {
        data::Query q(fx->dm().DataBase);
        QueryModel model(&q);
        // The tester checks every model signal and answer from here on, so it is attached before
        // the query opens.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        QCOMPARE(model.rowCount(), 4);
        // append then post adds a fifth row, removing row 0 leaves four, and close leaves the
        // model empty.
        q.append();
        q.setField(QStringLiteral("姓名"), QStringLiteral("赵六"));
        q.post();
        QCOMPARE(model.rowCount(), 5);
        q.setRow(0);
        q.remove();
        QCOMPARE(model.rowCount(), 4);
        q.close();
        QCOMPARE(model.rowCount(), 0);
    }

    void formatsFooterAndColours()
    {
        data::Query q(fx->dm().DataBase);
        DataGrid grid;
        grid.setQuery(&q);
        // Each entry gives the field, a heading, a display format and whether the column shows a
        // check box.
        grid.setColumns({{QStringLiteral("选择"), {}, {}, true, 0},
                         {QStringLiteral("姓名"), QStringLiteral("车主"), {}, false, 0},
                         {QStringLiteral("吨位"), {}, QStringLiteral("0.00"), false, 0},
                         {QStringLiteral("到期时间"), {}, QStringLiteral("yyyy-MM-dd"), false, 0},
                         {QStringLiteral("驾驶员姓名"), {}, {}, false, 0}});
        // Count counts rows, not ticks: it shows 4 once the query is open, though only one row is
        // ticked.
        grid.setFooter({{QStringLiteral("选择"), FooterCell::Count, {}}, {QStringLiteral("吨位"), FooterCell::Sum, QStringLiteral("0.00")}});
        grid.setTextColor([&q](int row, const QString& field) {
            // Only due dates before 2026 turn red. So 阿明's 2025-12-31 in row 3 is red, and 张三's
            // 2026-01-02 in row 0 gets no colour.
            return field == QStringLiteral("到期时间") && q.value(row, q.columnIndex(field)).toDate() < QDate(2026, 1, 1) ? QColor(Qt::red) : QColor();
        });
        QCOMPARE(grid.footerText(QStringLiteral("选择")), QStringLiteral("0"));
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        QAbstractItemModel* m = grid.model();
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("车主"));
        // A column without a heading shows its field name.
        QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("吨位"));
        // 李四's 0.126 in the format 0.00 rounds to 0.13.
        QCOMPARE(m->index(1, 2).data().toString(), QStringLiteral("0.13"));
        QCOMPARE(m->index(0, 3).data().toString(), QStringLiteral("2026-01-02"));
        QCOMPARE(m->index(0, 4).data().toString(), QString()); // a field the statement does not deliver
        QCOMPARE(m->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(m->index(3, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(!m->index(0, 3).data(Qt::ForegroundRole).isValid());
        QCOMPARE(grid.footerText(QStringLiteral("选择")), QStringLiteral("4"));
        // 100.5 + 0.126 + 20 + 7 = 127.626, shown as 127.63.
        QCOMPARE(grid.footerText(QStringLiteral("吨位")), QStringLiteral("127.63"));
    }

    // A cell text of the first screenful of rows wider than its heading
    // widens the column (a mobile number is read whole), up to a limit:
    // a very long remark does not push every other column off the screen.
    void cellTextWidensItsColumn()
    {
        const QString mobile = QStringLiteral("13912345678");
        // Only S1 gets the mobile number and a 400-character remark.
        fx->exec(QStringLiteral("update carinfo set 手机号='%1', 备注='%2' where 序列号='S1'").arg(mobile, QString(400, QLatin1Char('x'))));
        data::Query q(fx->dm().DataBase);
        DataGrid grid;
        grid.setQuery(&q);
        grid.setColumns({{QStringLiteral("手机号"), QStringLiteral("手机"), {}, false, 0}, {QStringLiteral("备注"), {}, {}, false, 0}});
        // Measured before any data, so this width comes from the heading 手机 alone.
        const int headingWidth = grid.view()->columnWidth(0);
        QVERIFY(QFontMetrics(grid.view()->font()).horizontalAdvance(mobile) > headingWidth);
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        // QTRY_ keeps polling because the widths may be set later through the event loop. The 6
        // pixels are the margin the test expects beside the text.
        QTRY_VERIFY(QFontMetrics(grid.view()->font()).horizontalAdvance(mobile) + 6 <= grid.view()->columnWidth(0));
        // The 400-character remark widens its column only to a width between 200 and 320 pixels.
        QVERIFY(grid.view()->columnWidth(1) <= 320);
        QVERIFY(grid.view()->columnWidth(1) > 200);
    }

    // A grid fitted to its width fills it exactly, also after a resize, with
    // no horizontal scrolling. Short of room, a column that wants little
    // keeps its whole text and the wide ones share the rest; with room to
    // spare, every column grows.
    void fitToWidthSharesTheWidth()
    {
        const QString remark(60, QLatin1Char('x'));
        fx->exec(QStringLiteral("update carinfo set 手机号='13912345678', 备注='%1'").arg(remark));
        data::Query q(fx->dm().DataBase);
        DataGrid grid;
        grid.setQuery(&q);
        grid.setColumns({{QStringLiteral("姓名"), {}, {}, false, 0}, {QStringLiteral("手机号"), {}, {}, false, 0},
                         {QStringLiteral("备注"), {}, {}, false, 0}});
        grid.setFitToWidth(true);
        // At 300 pixels the three columns cannot all show their whole text.
        grid.resize(300, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        QHeaderView* heading = grid.view()->horizontalHeader();
        const QFontMetrics fm(grid.view()->font());
        const auto total = [&] { return heading->sectionSize(0) + heading->sectionSize(1) + heading->sectionSize(2); };
        // Short of room, the mobile column still shows the whole number, while the remark column
        // is cut.
        QTRY_VERIFY(fm.horizontalAdvance(QStringLiteral("13912345678")) + 6 <= heading->sectionSize(1));
        QVERIFY(fm.horizontalAdvance(remark) > heading->sectionSize(2));
        // The section widths add up exactly to the viewport width.
        QCOMPARE(total(), grid.view()->viewport()->width());
        const int mobile = heading->sectionSize(1);
        grid.resize(1400, 300);
        QTRY_COMPARE(total(), grid.view()->viewport()->width());
        // At 1400 pixels every column grows: the mobile column is wider than before and the remark
        // now fits whole.
        QVERIFY(heading->sectionSize(1) > mobile);
        QVERIFY(fm.horizontalAdvance(remark) < heading->sectionSize(2));
        QVERIFY(!grid.view()->horizontalScrollBar()->isVisible());
    }

    // A footer text wider than its column widens the column, on opening and
    // after a change of the sum: the footer never shows a cut-off number.
    void footerTextIsNeverCut()
    {
        data::Query q(fx->dm().DataBase);
        DataGrid grid;
        grid.setQuery(&q);
        grid.setColumns({{QStringLiteral("姓名"), {}, {}, false, 0}, {QStringLiteral("吨位"), {}, QStringLiteral("0.00"), false, 0}});
        // The footer format adds a prefix and thousands separators, so the sum is wider than the
        // heading.
        grid.setFooter({{QStringLiteral("吨位"), FooterCell::Sum, QStringLiteral("吨位合计:#,##0.00")}});
        // Whole means the footer text plus a 6-pixel margin fits in the tonnage column.
        auto shownWhole = [&grid] {
            const QString text = grid.footerText(QStringLiteral("吨位"));
            return QFontMetrics(grid.font()).horizontalAdvance(text) + 6 <= grid.view()->columnWidth(1);
        };
        const int captionWidth = grid.view()->columnWidth(1);
        fx->exec(QStringLiteral("update carinfo set 吨位=123456.78 where 序列号='S1'"));
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        // 123456.78 + 0.126 + 20 + 7 = 123483.906, shown as 123,483.91.
        QCOMPARE(grid.footerText(QStringLiteral("吨位")), QStringLiteral("吨位合计:123,483.91"));
        QVERIFY(shownWhole());
        QVERIFY(grid.view()->columnWidth(1) > captionWidth);
        q.setRow(1);
        q.edit();
        // Row 1 is 李四's 0.126. Replacing it gives 123456.78 + 987654321 + 20 + 7 = 987777804.78,
        // and the column must widen again.
        q.setField(QStringLiteral("吨位"), 987654321.0);
        q.post();
        QCOMPARE(grid.footerText(QStringLiteral("吨位")), QStringLiteral("吨位合计:987,777,804.78"));
        QVERIFY(shownWhole());
    }

    // Footer sums are exact ten-thousandths however large the total: beyond
    // about 10^14 a double would already be off by cents.
    void footerSumIsExact_data()
    {
        // Each row gives the value put into every row, the number of rows, and the expected footer
        // in the format 0.00. For example, three rows of 0.1 must show 0.30.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("footer");
        QTest::newRow("tenths") << "0.1" << 3 << "0.30";
        QTest::newRow("ten near 10^14") << "123456789012345.67" << 10 << "1234567890123456.72";
        QTest::newRow("ten near 10^15") << "999999999999999.9" << 10 << "9999999999999998.75";
        QTest::newRow("negative") << "-123456789012345.67" << 10 << "-1234567890123456.72";
    }
    void footerSumIsExact()
    {
        QFETCH(QString, value);
        QFETCH(int, rows);
        QFETCH(QString, footer);
        // The table is emptied first, so the footer sums only the rows inserted here.
        fx->exec(QStringLiteral("delete from carinfo"));
        for (int i = 0; i < rows; ++i)
            fx->exec(QStringLiteral("insert into carinfo (序列号,编号,吨位) values ('T%1',%1,%2)").arg(i).arg(value));
        data::Query q(fx->dm().DataBase);
        DataGrid grid;
        grid.setQuery(&q);
        grid.setColumns({{QStringLiteral("吨位"), {}, QStringLiteral("0.00"), false, 0}});
        grid.setFooter({{QStringLiteral("吨位"), FooterCell::Sum, QStringLiteral("0.00")}});
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        QCOMPARE(grid.footerText(QStringLiteral("吨位")), footer);
    }

    void tickWritesTheRowAtOnce()
    {
        data::Query q(fx->dm().DataBase);
        DataGrid grid;
        grid.setQuery(&q);
        grid.setColumns({{QStringLiteral("选择"), {}, {}, true, 0}, {QStringLiteral("姓名"), {}, {}, false, 0}});
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        // Until setCheckEditable is called, the check column offers no check box to edit.
        QVERIFY(!(grid.model()->flags(grid.model()->index(1, 0)) & Qt::ItemIsUserCheckable)); // read-only grid
        grid.setCheckEditable(true);
        // Each setData writes its row to the database at once, with no post. Ticking S2 and
        // unticking S1 leaves S2 as the only ticked row.
        QVERIFY(grid.model()->setData(grid.model()->index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(grid.model()->setData(grid.model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(fx->scalar(QStringLiteral("select group_concat(序列号) from carinfo where 选择=1")).toString(), QStringLiteral("S2"));
        // Only the check column is checkable; the name column stays plain.
        QVERIFY(!grid.model()->flags(grid.model()->index(1, 1)).testFlag(Qt::ItemIsUserCheckable));
    }

    void headerClickSortsInPinyinOrder()
    {
        data::Query q(fx->dm().DataBase);
        DataGrid grid;
        grid.setQuery(&q);
        grid.setColumns({{QStringLiteral("姓名"), {}, {}, false, 0}, {QStringLiteral("吨位"), {}, {}, false, 0}});
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        q.open();
        auto column = [&grid](int c) {
            QStringList out;
            for (int r = 0; r < grid.view()->model()->rowCount(); ++r)
                out << grid.view()->model()->index(r, c).data().toString();
            return out;
        };
        // Emitted directly, as a click on the heading would. The first click sorts ascending in
        // pinyin order.
        emit grid.view()->horizontalHeader()->sectionClicked(0);
        QCOMPARE(column(0), (QStringList{"阿明", "李四", "王五", "张三"}));
        // A second click on the same heading reverses the order.
        emit grid.view()->horizontalHeader()->sectionClicked(0);
        QCOMPARE(column(0), (QStringList{"张三", "王五", "李四", "阿明"}));
        emit grid.view()->horizontalHeader()->sectionClicked(1);
        // Numbers sort by value; as text, "100.5" would come before "20" and "7".
        QCOMPARE(column(1), (QStringList{"0.126", "7", "20", "100.5"}));
        // The query's current row follows the row clicked in the sorted view.
        QSignalSpy clicked(&grid, &DataGrid::cellClicked);
        // After the tonnage sort, view row 0 is 李四 (0.126), and making it current moves the query
        // to that record.
        grid.view()->setCurrentIndex(grid.view()->model()->index(0, 0));
        QCOMPARE(q.text(QStringLiteral("姓名")), QStringLiteral("李四"));
        // View row 3 is 张三 (100.5), and cellClicked reports the query's row, not the view's.
        emit grid.view()->clicked(grid.view()->model()->index(3, 0));
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.first().at(0).toInt(), 0); // 张三 is the query's first row
    }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
