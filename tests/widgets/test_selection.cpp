// The selection of a list: the row highlighted, moved by clicks and arrow
// keys alike, kept across reloads while the rows show its record, kept on
// its record by a sort.
#include "data/query.h"
#include "fixture.h"
#include "rows.h"
#include "widgets/datagrid.h"
#include "widgets/gridselection.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

using namespace hb;

// Qt Test calls init() before, and cleanup() after, every test function and every data row, so
// each row starts from the four records S1 to S4, numbered 1 to 4.
class TestSelection : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init()
    {
        // The fixture is rebuilt for each row so that the rename and gone steps never reach later
        // rows.
        fx = std::make_unique<ProgramDirFixture>();
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名) values "
                                "('S1',1,'张三'),('S2',2,'李四'),('S3',3,'王五'),('S4',4,'阿明')"));
    }
    void cleanup() { fx.reset(); }

    // Steps are a small script: plain words are actions, and a word with ":" acts on the record
    // whose 序列号 follows the colon.
    void follows_data()
    {
        QTest::addColumn<QString>("steps"); // in order, separated by blanks
        QTest::addColumn<QString>("key");   // the record selected afterwards
        QTest::addColumn<QString>("name");
        QTest::newRow("nothing at first") << "" << "" << "";
        QTest::newRow("focus alone highlights nothing") << "focus" << "" << "";
        QTest::newRow("click") << "click:S2" << "S2" << "李四";
        QTest::newRow("click, down") << "click:S2 down" << "S3" << "王五";
        QTest::newRow("click, up, up") << "click:S2 up up" << "S1" << "张三";
        QTest::newRow("click, end") << "click:S2 end" << "S4" << "阿明";
        QTest::newRow("reload keeps the record") << "click:S2 down reload" << "S3" << "王五";
        QTest::newRow("reload with new values") << "click:S3 rename reload" << "S3" << "王五改";
        // When the selected record is deleted and the query reopened, the selection is dropped; it
        // does not move to a neighbouring row.
        QTest::newRow("reload without the record drops it") << "click:S3 gone" << "" << "";
        QTest::newRow("sort keeps the record") << "click:S1 sort" << "S1" << "张三";
        // After the sort, Down moves to the row below S4 in the sorted view, which the row expects
        // to be S2.
        QTest::newRow("sort, then down moves in sorted order") << "click:S4 sort down" << "S2" << "李四";
        QTest::newRow("ctrl-click takes the highlight away") << "click:S2 ctrlclick:S2" << "" << "";
        QTest::newRow("chosen by the program") << "select:S4" << "S4" << "阿明";
        // Selecting a key that is not listed clears the earlier selection.
        QTest::newRow("chosen, not listed") << "click:S1 select:S9" << "" << "";
        QTest::newRow("cleared") << "click:S1 clear" << "" << "";
    }
    // The query is ordered by 编号, and the selection identifies records by 序列号, a column the grid
    // does not show.
    void follows()
    {
        QFETCH(QString, steps);
        QFETCH(QString, key);
        QFETCH(QString, name);
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo order by 编号"));
        DataGrid grid;
        grid.setQuery(&q);
        grid.setColumns({{QStringLiteral("编号"), {}, {}, false, 0}, {QStringLiteral("姓名"), {}, {}, false, 0}});
        GridSelection selection(&grid, QStringLiteral("序列号"));
        // The spy is attached before open(), so the "nothing at first" row also proves that
        // loading alone signals nothing.
        QSignalSpy changed(&selection, &GridSelection::changed);
        q.open();
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTableView* view = grid.view();
        // The text after the colon is the key; for plain words it is empty and unused.
        for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString arg = step.section(QLatin1Char(':'), 1);
            if (step == QLatin1String("focus"))
                view->setFocus(Qt::TabFocusReason);
            else if (step.startsWith(QLatin1String("click:")))
                clickRow(&grid, arg);
            else if (step.startsWith(QLatin1String("ctrlclick:")))
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, cellOf(&grid, arg));
            else if (step == QLatin1String("down"))
                QTest::keyClick(view, Qt::Key_Down);
            else if (step == QLatin1String("up"))
                QTest::keyClick(view, Qt::Key_Up);
            else if (step == QLatin1String("end"))
                QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            else if (step == QLatin1String("reload"))
                q.open();
            else if (step == QLatin1String("rename"))
                fx->exec(QStringLiteral("update carinfo set 姓名='王五改' where 序列号='S3'"));
            else if (step == QLatin1String("gone")) {
                fx->exec(QStringLiteral("delete from carinfo where 序列号='S3'"));
                // The query is reopened in the same step, so the deletion is seen at once.
                q.open();
            } else if (step == QLatin1String("sort"))
                view->horizontalHeader()->sectionClicked(1);
            else if (step.startsWith(QLatin1String("select:")))
                selection.select(arg);
            else if (step == QLatin1String("clear"))
                selection.clear();
        }
        QCOMPARE(selection.key(), key);
        QCOMPARE(selection.text(QStringLiteral("姓名")), name);
        // isEmpty() must agree with the key.
        QCOMPARE(selection.isEmpty(), key.isEmpty());
        // What is selected is what the grid highlights, and nothing else.
        const QModelIndexList highlighted = view->selectionModel()->selectedRows();
        // Exactly one row is highlighted when something is selected, and none otherwise.
        QCOMPARE(highlighted.size(), key.isEmpty() ? 0 : 1);
        if (!key.isEmpty()) {
            // Once sorted, a view row can differ from its query row, so the highlighted row is
            // mapped back through queryRow().
            QCOMPARE(grid.queryRow(highlighted.first().row()), selection.row());
            QCOMPARE(q.value(selection.row(), q.columnIndex(QStringLiteral("序列号"))).toString(), key);
            // The query's current row follows: the edit windows read it.
            QCOMPARE(q.row(), selection.row());
        }
        // Whoever listens has been told of every change.
        if (!steps.isEmpty() && steps != QLatin1String("focus"))
            QVERIFY(changed.count() > 0);
        else
            QCOMPARE(changed.count(), 0);
    }
};

// QTEST_MAIN supplies main(), which runs every test slot.
QTEST_MAIN(TestSelection)
#include "test_selection.moc"
