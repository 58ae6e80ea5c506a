// The data dictionary: the category tree, adding, renaming, saving and
// deleting entries, and what happens to changes that were not saved.
#include "data/query.h"
#include "controls.h"
#include "fixture.h"
#include "vehicles/carinfo_add.h"
#include "vehicles/zd_fr.h"
#include "widgets/datagrid.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace hb;

namespace {

// Clicks a node of the tree by its text.
void clickNode(Tzd_form& w, const QString& text)
{
    // Matches the exact text at any depth and requires exactly one match, so category names must
    // be unique in the tree.
    auto* tree = child<QTreeWidget>(w, "tv1");
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(found.size() == 1);
    // The node is made current and then clicked at the centre of its rectangle, so the window sees
    // both the current-item change and the click.
    tree->setCurrentItem(found.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
}

void press(Tzd_form& w, const char* button)
{
    child<QPushButton>(w, button)->click();
}

QStringList shownNames(Tzd_form& w)
{
    // Reads column 0 of what the grid shows, which can differ from stored() until SpeedButton2
    // saves.
    QAbstractItemModel* m = child<DataGrid>(w, "cxGrid1")->view()->model();
    QStringList names;
    for (int r = 0; r < m->rowCount(); ++r)
        names << m->index(r, 0).data().toString();
    return names;
}

// Types a name into a grid row, as the cell editor does when it closes.
void typeName(Tzd_form& w, int row, const QString& name)
{
    QAbstractItemModel* m = child<DataGrid>(w, "cxGrid1")->view()->model();
    // The cell must be editable and the write accepted; this commits a name without opening an
    // editor, which typedInTheCellEditor covers.
    QVERIFY(m->flags(m->index(row, 0)) & Qt::ItemIsEditable);
    QVERIFY(m->setData(m->index(row, 0), name, Qt::EditRole));
}

} // namespace

class TestDictionary : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    QStringList stored(const QString& category)
    {
        data::Query q(fx->dm().DataBase);
        // Names of one category in rowid order, which here follows insertion order, so tests can
        // check where added rows land and that renamed rows keep their place.
        q.setSql(QStringLiteral("select 名称 from DM_ZD where 类别=:c order by rowid"));
        q.setParam(QStringLiteral("c"), category);
        q.open();
        QStringList names;
        for (; !q.eof(); q.next())
            names << q.text(QStringLiteral("名称"));
        return names;
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        // The table is emptied first, leaving exactly three entries: two under 车牌号码, one under
        // 保险公司 and none under 车辆厂牌.
        fx->exec(QStringLiteral("delete from DM_ZD"));
        fx->exec(QStringLiteral("insert into DM_ZD (类别,名称) values ('车牌号码','冀A'),('车牌号码','冀B'),('保险公司','人保')"));
    }
    void cleanup() { fx.reset(); }

    void opensWithTheTreeAndAnEmptyGrid()
    {
        Tzd_form w(fx->ctx());
        // The title has a trailing space.
        QCOMPARE(w.windowTitle(), QStringLiteral("数据字典 "));
        auto* tree = child<QTreeWidget>(w, "tv1");
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("数据字典"));
        QVERIFY(root->isExpanded());
        QStringList categories;
        for (int i = 0; i < root->childCount(); ++i)
            categories << root->child(i)->text(0);
        // 车辆厂牌 is listed although DM_ZD holds none of its entries.
        QCOMPARE(categories, (QStringList{"车牌号码", "车辆厂牌", "保险公司"}));
        QVERIFY(shownNames(w).isEmpty());
        QStringList buttons;
        for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"})
            buttons << child<QPushButton>(w, name)->text();
        QCOMPARE(buttons, (QStringList{"增加", "保存", "删除", "退出"}));
        // The grid's view must be the child named cxGrid1DBTableView1.
        QCOMPARE(child<DataGrid>(w, "cxGrid1")->view(), child<QTableView>(w, "cxGrid1DBTableView1"));
    }

    void categoryClickLoadsItsList()
    {
        ModalDriver driver;
        Tzd_form w(fx->ctx());
        w.show();
        auto* grid = child<DataGrid>(w, "cxGrid1");
        clickNode(w, QStringLiteral("车牌号码"));
        QCOMPARE(shownNames(w), (QStringList{"冀A", "冀B"}));
        // The footer of 名称 shows the row count, e.g. 2 here and 0 for 车辆厂牌.
        QCOMPARE(grid->footerText(QStringLiteral("名称")), QStringLiteral("2"));
        clickNode(w, QStringLiteral("数据字典")); // the root loads nothing
        QCOMPARE(shownNames(w), (QStringList{"冀A", "冀B"}));
        clickNode(w, QStringLiteral("车辆厂牌"));
        QVERIFY(shownNames(w).isEmpty());
        QCOMPARE(grid->footerText(QStringLiteral("名称")), QStringLiteral("0"));
    }

    void addRenameAndSave()
    {
        ModalDriver driver;
        Tzd_form w(fx->ctx());
        w.show();
        // The tester checks the grid model's consistency for the whole test and reports failures
        // through QtTest.
        QAbstractItemModelTester tester(child<DataGrid>(w, "cxGrid1")->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        clickNode(w, QStringLiteral("车牌号码"));
        // Adding appends a row named 新名称 at the end of the shown list.
        press(w, "SpeedButton1");
        QCOMPARE(shownNames(w), (QStringList{"冀A", "冀B", "新名称"}));
        QCOMPARE(stored(QStringLiteral("车牌号码")).size(), 2); // not stored before 保存
        typeName(w, 2, QStringLiteral("鲁Q"));
        typeName(w, 0, QStringLiteral("冀A0")); // moving to another row stores the new one
        press(w, "SpeedButton2");
        QCOMPARE(driver.texts(), QStringList{"数据保存成功！"});
        QCOMPARE(driver.shown.first().caption, QStringLiteral("信息"));
        QCOMPARE(stored(QStringLiteral("车牌号码")), (QStringList{"冀A0", "冀B", "鲁Q"}));
        QCOMPARE(shownNames(w), (QStringList{"冀A0", "冀B", "鲁Q"}));
        // The save writes no rows to LOG.
        QCOMPARE(fx->count(QStringLiteral("LOG")), 0);
    }

    void typedInTheCellEditor()
    {
        ModalDriver driver;
        Tzd_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        clickNode(w, QStringLiteral("保险公司"));
        press(w, "SpeedButton1");
        auto* view = child<DataGrid>(w, "cxGrid1")->view();
        // Opens the real editor on the row made current by the add; the editor takes focus and
        // starts with 新名称.
        view->edit(view->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("新名称"));
        editor->setText(QStringLiteral("太平洋"));
        QTest::keyClick(editor, Qt::Key_Return); // Enter leaves the cell
        press(w, "SpeedButton2");
        QCOMPARE(stored(QStringLiteral("保险公司")), (QStringList{"人保", "太平洋"}));
    }

    void addOnTheRoot()
    {
        ModalDriver driver;
        Tzd_form w(fx->ctx());
        w.show();
        clickNode(w, QStringLiteral("车牌号码"));
        // The root does not reload the grid, yet the entry added next is stored under the category
        // 数据字典 and not under 车牌号码.
        clickNode(w, QStringLiteral("数据字典"));
        press(w, "SpeedButton1");
        press(w, "SpeedButton2");
        QCOMPARE(stored(QStringLiteral("数据字典")), QStringList{"新名称"});
        QCOMPARE(stored(QStringLiteral("车牌号码")).size(), 2);
    }

    void addBeforeAnyCategory()
    {
        ModalDriver driver;
        Tzd_form w(fx->ctx());
        // The window is not shown and no node is clicked; the add must warn with caption 警告 and
        // store nothing.
        press(w, "SpeedButton1");
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().caption, QStringLiteral("警告"));
        QCOMPARE(fx->count(QStringLiteral("DM_ZD")), 3);
    }

    void unsavedChangesAreDropped()
    {
        ModalDriver driver;
        {
            Tzd_form w(fx->ctx());
            w.show();
            clickNode(w, QStringLiteral("车牌号码"));
            press(w, "SpeedButton1");
            typeName(w, 2, QStringLiteral("丢掉的"));
            // Switching category drops the pending new row.
            clickNode(w, QStringLiteral("保险公司")); // another category
            QCOMPARE(shownNames(w), QStringList{"人保"});
            // The window is then closed with this rename unsaved, and neither category may change
            // in the database.
            typeName(w, 0, QStringLiteral("改了没存"));
        } // closed
        QCOMPARE(stored(QStringLiteral("车牌号码")), (QStringList{"冀A", "冀B"}));
        QCOMPARE(stored(QStringLiteral("保险公司")), QStringList{"人保"});
    }

    void saveWithoutChange()
    {
        ModalDriver driver;
        Tzd_form w(fx->ctx());
        // Saving with nothing loaded still reports success and changes no row.
        press(w, "SpeedButton2");
        QCOMPARE(driver.texts(), QStringList{"数据保存成功！"});
        QCOMPARE(fx->count(QStringLiteral("DM_ZD")), 3);
    }

    void deleteEntry_data()
    {
        QTest::addColumn<QString>("category");
        // row -1 leaves the grid with no current index.
        QTest::addColumn<int>("row");      // grid row made current, -1: none
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("left");
        // The question names the entry of the chosen row.
        const QString ask = QStringLiteral("确定要删除此名称的数据吗？");
        // The question ends with the name of the current row; an empty category gets the question
        // without a name, followed by a no-data message, and a non-empty one with no current row
        // only asks for a choice.
        const QString askB = ask + QStringLiteral("\n名称：冀B");
        QTest::newRow("confirmed") << "车牌号码" << 1 << true << QStringList{askB} << QStringList{"冀A"};
        QTest::newRow("first row") << "车牌号码" << 0 << true << QStringList{ask + QStringLiteral("\n名称：冀A")}
                                   << QStringList{"冀B"};
        QTest::newRow("cancelled") << "车牌号码" << 1 << false << QStringList{askB} << QStringList{"冀A", "冀B"};
        QTest::newRow("empty list") << "车辆厂牌" << -1 << true << QStringList{ask, "没有数据可供删除！"}
                                    << QStringList{};
        QTest::newRow("nothing highlighted") << "车牌号码" << -1 << true << QStringList{"请先选择要删除的名称！"}
                                             << QStringList{"冀A", "冀B"};
    }

    void deleteEntry()
    {
        QFETCH(QString, category);
        QFETCH(int, row);
        QFETCH(bool, confirm);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, left);
        // Entries of other categories are counted first, to show at the end that deletion stayed
        // within the category.
        const int others = fx->count(QStringLiteral("DM_ZD"), QStringLiteral("类别<>'%1'").arg(category));
        ModalDriver driver;
        // Sets how the driver answers the confirmation question.
        driver.answer(confirm);
        Tzd_form w(fx->ctx());
        w.show();
        clickNode(w, category);
        if (row >= 0) {
            auto* view = child<DataGrid>(w, "cxGrid1")->view();
            view->setCurrentIndex(view->model()->index(row, 0));
        }
        press(w, "SpeedButton3");
        QCOMPARE(driver.texts(), messages);
        QCOMPARE(stored(category), left);
        QCOMPARE(shownNames(w), left);
        QCOMPARE(fx->count(QStringLiteral("DM_ZD"), QStringLiteral("类别<>'%1'").arg(category)), others);
    }

    // The row chosen with the keys is the one named and deleted.
    void deleteTheRowChosenWithTheKeys()
    {
        ModalDriver driver;
        Tzd_form w(fx->ctx());
        w.show();
        clickNode(w, QStringLiteral("车牌号码"));
        auto* view = child<DataGrid>(w, "cxGrid1")->view();
        // Clicking row 0 and pressing Down makes 冀B current; the deletion must follow the current
        // index, not the clicked row.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
        QTest::keyClick(view, Qt::Key_Down);
        press(w, "SpeedButton3");
        QCOMPARE(driver.texts(), QStringList{"确定要删除此名称的数据吗？\n名称：冀B"});
        QCOMPARE(stored(QStringLiteral("车牌号码")), QStringList{"冀A"});
    }

    // Deleting the row just added drops it; no stored entry goes instead.
    void deleteTheUnsavedRow()
    {
        ModalDriver driver;
        Tzd_form w(fx->ctx());
        w.show();
        clickNode(w, QStringLiteral("车牌号码"));
        press(w, "SpeedButton1");
        // The added row is current, so Delete drops it from the grid; the save afterwards must
        // leave both stored entries.
        press(w, "SpeedButton3");
        QCOMPARE(shownNames(w), (QStringList{"冀A", "冀B"}));
        press(w, "SpeedButton2");
        QCOMPARE(stored(QStringLiteral("车牌号码")), (QStringList{"冀A", "冀B"}));
    }

    // The entry window offers what the dictionary stored, and nothing of the
    // root's category.
    void entryWindowOffersTheEntries()
    {
        ModalDriver driver;
        {
            Tzd_form w(fx->ctx());
            w.show();
            clickNode(w, QStringLiteral("车辆厂牌"));
            press(w, "SpeedButton1");
            typeName(w, 0, QStringLiteral("福田"));
            clickNode(w, QStringLiteral("数据字典"));
            press(w, "SpeedButton1"); // stores 福田 first
            // The root still shows the 车辆厂牌 rows, so the new row is row 1; it is stored under
            // 数据字典, which no combo box of Tcarinfo_add may offer.
            typeName(w, 1, QStringLiteral("无人用"));
            press(w, "SpeedButton2");
        }
        Tcarinfo_add entry(fx->ctx());
        QStringList offered;
        // Gathers the items of every combo box in the entry window, whatever category each box
        // serves.
        for (QComboBox* box : entry.findChildren<QComboBox*>())
            for (int i = 0; i < box->count(); ++i)
                offered << box->itemText(i);
        QVERIFY(offered.contains(QStringLiteral("福田")));
        QVERIFY(offered.contains(QStringLiteral("冀A")));
        QVERIFY(!offered.contains(QStringLiteral("无人用")));
    }

    void sameNameTwice()
    {
        ModalDriver driver;
        Tzd_form w(fx->ctx());
        w.show();
        clickNode(w, QStringLiteral("保险公司"));
        press(w, "SpeedButton1");
        // A name equal to one already stored is accepted; the save keeps both, and the second
        // add's 新名称 as well.
        typeName(w, 1, QStringLiteral("人保"));
        press(w, "SpeedButton1"); // adding again stores the pending row first
        press(w, "SpeedButton2");
        QCOMPARE(stored(QStringLiteral("保险公司")), (QStringList{"人保", "人保", "新名称"}));
    }
};

QTEST_MAIN(TestDictionary)
#include "test_dictionary.moc"
