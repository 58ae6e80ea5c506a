// The vehicle list: its five statements, searches with quotes and wildcards,
// the grid's columns, deletion, and the print and export buttons.
#include "data/query.h"
#include "controls.h"
#include "fixture.h"
#include "reports/prepared.h"
#include "reports/preview.h"
#include "rows.h"
#include "vehicles/carinfo_fr.h"
#include "vehicles/carlist.h"
#include "widgets/datagrid.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

using namespace hb;

namespace {

// Three vehicles: 冀A11111 driven by two practitioners, 冀B22222 by none,
// 鲁A33333 (owner with a quote in the name) by one.
void addVehicles(ProgramDirFixture& fx)
{
    // Serials and archive numbers are seeded in different orders. S1 has 10003, S2 has 10001 and
    // S3 has 10002, so a load ordered by archive number reads S2, S3, S1 and a sorted unordered
    // load reads S1, S2, S3. The expectations below depend on that difference. S2 leaves engine,
    // frame, trailer and amount NULL. The doubled quote in S3's owner is SQL escaping, so the
    // stored name holds a single quote.
    fx.exec(QStringLiteral(
        "insert into carinfo (序列号,编号,姓名,手机号,车号,挂车号,车型,发动机号,车架号,车架号挂,还款总金额,超赔险公司) values "
        "('S1',10003,'张三','13900000001','冀A11111','冀A1挂','解放','E1','J1','G1',1234.5,'人保'),"
        "('S2',10001,'李四','13900000002','冀B22222',NULL,'东风',NULL,NULL,NULL,NULL,NULL),"
        "('S3',10002,'D''Arcy','13900000003','鲁A33333','鲁A3挂','陕汽','E9','J3',NULL,NULL,NULL)"));
    // Practitioners point at their vehicle through 车序列号: two for S1, one for S3 and none for S2.
    // The joined view is therefore expected to list S3 once, S1 twice and S2 not at all.
    fx.exec(QStringLiteral(
        "insert into DM_CYRY (序列号,车序列号,所驾车号,姓名,电话) values "
        "('P1','S1','冀A11111','司机甲','131'),('P2','S1','冀A11111','司机乙','132'),"
        "('P3','S3','鲁A33333','司机丙','133')"));
}

// Types a search text and leaves the search box.
void search(Tcarinfo_form& w, const QString& text)
{
    // The box is found by its object name, so the form must keep the name suiEdit1 for every test
    // that searches.
    auto* box = child<QLineEdit>(w, "suiEdit1");
    box->setText(text);
    // Leaving the box, not setting its text, is what these tests treat as running the search, so
    // the focus-out step is needed.
    leave(box);
}

// Clicks the first grid row showing the vehicle.
void clickVehicle(Tcarinfo_form& w, const QString& serial)
{
    // clickRow picks the grid row whose serial matches. The click, not the current row at load
    // time, is what sets the form's selected serial, as clickStoresTheSerial checks.
    clickRow(child<DataGrid>(w, "cxGrid1"), serial);
}

} // namespace

// Every test gets a fresh fixture with the three vehicles and their practitioners, so tests that
// insert, edit or delete rows never affect one another.
class TestList : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init()
    {
        // QtTest calls init before each test function and before each data row, so a row that
        // deletes or edits data leaves the next row untouched.
        fx = std::make_unique<ProgramDirFixture>();
        addVehicles(*fx);
    }
    // The fixture is dropped after each test so the next init starts from a new one.
    void cleanup() { fx.reset(); }

    // How the list got loaded, and the vehicles it then shows in order
    // (sorted when the statement has no order).
    void statements_data()
    {
        // "open" only builds the form, "entry" and "batch" press their buttons, "search" searches
        // in the basic view, and "joined" ticks rb2 and then searches.
        QTest::addColumn<QString>("action"); // open, entry, batch, search, joined search
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QStringList>("drivers");

        // Three empty driver texts for rows where all three vehicles are listed and no driver cell
        // holds anything.
        const QStringList none{"", "", ""};
        // The load on opening is ordered by archive number: 10001, 10002, 10003 gives S2, S3, S1.
        QTest::newRow("opened: ordered by archive number") << "open" << "" << QStringList{"S2", "S3", "S1"} << none;
        // After an entry the load has no order, so the test sorts the serials before comparing.
        QTest::newRow("after entry: every vehicle") << "entry" << "" << QStringList{"S1", "S2", "S3"} << none;
        QTest::newRow("after batch: the same view") << "batch" << "" << QStringList{"S2", "S3", "S1"} << none;
        // "冀" matches both 冀 plates, and the archive-number order puts S2 (10001) before S1
        // (10003).
        QTest::newRow("search plate") << "search" << "冀" << QStringList{"S2", "S1"} << QStringList{"", ""};
        // A quote in the search text has to match the owner D'Arcy rather than break the
        // statement.
        QTest::newRow("search quote") << "search" << "D'A" << QStringList{"S3"} << QStringList{""};
        // A lone quote matches only S3, the one vehicle with a quote in any searched field.
        QTest::newRow("search lone quote") << "search" << "'" << QStringList{"S3"} << QStringList{""};
        // The underscore acts as a one-character wildcard. In 冀A11111 it stands for A, so S1
        // matches. 冀B22222 has 2 after its second character, so S2 does not.
        QTest::newRow("search underscore wildcard") << "search" << "冀_1" << QStringList{"S1"} << QStringList{""};
        // The percent sign spans any run. A then 3 occurs only in 鲁A33333.
        QTest::newRow("search percent wildcard") << "search" << "A%3" << QStringList{"S3"} << QStringList{""};
        // A lone percent sign matches everything, so it gives the same list as an empty search.
        QTest::newRow("search percent alone") << "search" << "%" << QStringList{"S2", "S3", "S1"} << none;
        QTest::newRow("search empty") << "search" << "" << QStringList{"S2", "S3", "S1"} << none;
        // The basic search also covers the engine number (E9 on S3) and, in the next row, the
        // trailer frame number (G1 on S1).
        QTest::newRow("search engine number") << "search" << "E9" << QStringList{"S3"} << QStringList{""};
        QTest::newRow("search trailer frame") << "search" << "G1" << QStringList{"S1"} << QStringList{""};
        // With no match the list is empty, and the footer count must read 0.
        QTest::newRow("search nothing") << "search" << "没有" << QStringList{} << QStringList{};
        // In the joined view the quote again finds S3, now with its one practitioner in the driver
        // column.
        QTest::newRow("joined search quote") << "joined" << "'" << QStringList{"S3"} << QStringList{"司机丙"};
        // S1 comes twice, once per practitioner, in an order the test does not fix.
        QTest::newRow("joined search plate") << "joined" << "冀" << QStringList{"S1", "S1"}
                                             << QStringList{"司机甲", "司机乙"};
        // The joined search does not look at the engine number, so E9 finds nothing there although
        // the basic search finds S3.
        QTest::newRow("joined search skips engine number") << "joined" << "E9" << QStringList{} << QStringList{};
        // An empty joined search lists every practitioner row. S2, having none, is absent.
        QTest::newRow("joined search empty") << "joined" << "" << QStringList{"S3", "S1", "S1"}
                                             << QStringList{"司机丙", "司机甲", "司机乙"};
    }

    void statements()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QFETCH(QStringList, serials);
        QFETCH(QStringList, drivers);

        // The driver records the modal windows and messages the form opens, so no real dialog
        // blocks the test.
        ModalDriver driver;
        Tcarinfo_form w(fx->ctx());
        auto* grid = child<DataGrid>(w, "cxGrid1");
        // The tester checks the grid's model for consistency on every change and turns any breach
        // into a QtTest failure.
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (action == QLatin1String("entry")) {
            // rb2 is ticked first to show that the view choice does not matter: the list after an
            // entry holds every vehicle either way.
            child<QRadioButton>(w, "rb2")->setChecked(true); // the view choice does not matter
            child<QPushButton>(w, "suiButton1")->click();
            QCOMPARE(driver.modalsOpened, QStringList{"Tcarinfo_add"});
        } else if (action == QLatin1String("batch")) {
            child<QPushButton>(w, "suiButton6")->click();
            QCOMPARE(driver.modalsOpened, QStringList{"Tpl_form"});
        } else if (action == QLatin1String("search")) {
            search(w, text);
        } else if (action == QLatin1String("joined")) {
            child<QRadioButton>(w, "rb2")->setChecked(true);
            search(w, text);
        }
        // Any message at all, error or warning, counts as a failure of the load.
        QCOMPARE(driver.shown.size(), 0); // no error of any kind
        data::Query* q = grid->query();
        QStringList got = fieldTexts(*q, QStringLiteral("序列号"));
        // The load after an entry has no order, so only this action is sorted before comparing.
        if (action == QLatin1String("entry"))
            got.sort();
        QCOMPARE(got, serials);
        // The footer under 选择 shows the number of rows loaded, e.g. "2" after the search for 冀.
        QCOMPARE(grid->footerText(QStringLiteral("选择")), QString::number(serials.size()));
        QCOMPARE(grid->model()->rowCount(), serials.size());
        // The captions end with 驾驶员姓名 and 驾驶员电话, so the column two from the end holds the driver's
        // name.
        const int driverColumn = int(grid->model()->columns().size()) - 2;
        // Rows of one vehicle come in the engine's order: compare the pairs.
        QStringList shown, expected;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            // Each query row's serial is paired with the driver cell shown for that row. viewRow
            // maps the query row to the row the view shows, so a reordered view still pairs
            // correctly.
            shown << got[r] + QLatin1Char('/') + grid->model()->index(grid->viewRow(r), driverColumn).data().toString();
            expected << serials[r] + QLatin1Char('/') + drivers[r];
        }
        // Both sides are sorted because the two S1 rows may come in either order, e.g. S1/司机甲
        // before or after S1/司机乙.
        shown.sort();
        expected.sort();
        QCOMPARE(shown, expected);
    }

    // Return in the search box has to act like leaving it: the search runs and focus moves on.
    void enterInTheSearchBoxSearches()
    {
        ModalDriver driver;
        Tcarinfo_form w(fx->ctx());
        w.show();
        // The window must be active for setFocus and the key click to reach the box.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* box = child<QLineEdit>(w, "suiEdit1");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        // Focus leaves the box on Return, which is what starts the search.
        QVERIFY(!box->hasFocus());
        // An empty box still runs the Search statement, which lists all three vehicles.
        QCOMPARE(w.statement(), carlist::Statement::Search);
        QCOMPARE(child<DataGrid>(w, "cxGrid1")->query()->recordCount(), 3);
        // Escape, sent to any button, closes the form.
        QTest::keyClick(child<QPushButton>(w, "suiButton3"), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    void gridColumnsAndCaptions()
    {
        Tcarinfo_form w(fx->ctx());
        auto* grid = child<DataGrid>(w, "cxGrid1");
        QStringList captions;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            captions << grid->model()->headerData(i, Qt::Horizontal).toString();
        // The captions must match in number and order. 保险金额 appears twice, once after 交强险公司 and
        // once after 商业险公司.
        const QStringList expected = QStringLiteral(
            "选择 档案号 姓名 手机号 地址 身份证号 车号 车型 吨位 颜色 发动机号 车架号 挂车号 车型挂 吨位挂 颜色挂 "
            "车架号挂 行车证注册日期 行车证年审日期 营运证号 营运证号挂 营运证年审日期 交强险公司 保险金额 车船使用税 "
            "到期时间 商业险公司 保险金额 到期日期 人员险所属公司 人员综合险金额 人员综合险到期 货物险公司 货物险金额 "
            "货物险到期 担保姓名 担保电话 消费贷款日期 每月还款日期 行车证年审日期挂 营运证年审日期挂 交强险到期挂 "
            "商业险到期挂 挂靠日期 挂靠到期 备注 还款总金额 超赔险公司 超赔险金额 超赔险到期 保费总额 已交保费 未交保费 "
            "贷款金额 贷款年限 所属银行 驾驶员姓名 驾驶员电话").split(QLatin1Char(' '));
        QCOMPARE(captions, expected);
        QCOMPARE(w.windowTitle(), QStringLiteral("车辆档案管理"));
        // The basic view, rb1, is ticked when the form opens.
        QVERIFY(child<QRadioButton>(w, "rb1")->isChecked());

        // S1 is the last row of the basic view.
        auto cell = [&](int row, const QString& caption) {
            // indexOf returns the first column with the caption, so a caption that appears twice
            // would always read its first occurrence.
            return grid->model()->index(row, int(captions.indexOf(caption))).data().toString();
        };
        // Row 2 of the basic view is S1, the last by archive number.
        QCOMPARE(cell(2, QStringLiteral("档案号")), QStringLiteral("10003"));
        // The amount is shown with two decimals: the stored 1234.5 reads as 1234.50.
        QCOMPARE(cell(2, QStringLiteral("还款总金额")), QStringLiteral("1234.50"));
        // Column 0 is the 选择 tick box. It starts unchecked because the seeded rows leave 选择 unset.
        QCOMPARE(grid->model()->index(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // The joined view delivers the columns the basic view has as well.
        child<QRadioButton>(w, "rb2")->setChecked(true);
        // Searching by S1's owner in the joined view returns S1's rows. The first one must carry
        // the basic columns, such as 超赔险公司, as well as a driver's phone.
        search(w, QStringLiteral("张三"));
        QCOMPARE(cell(0, QStringLiteral("超赔险公司")), QStringLiteral("人保"));
        QCOMPARE(cell(0, QStringLiteral("驾驶员电话")), QStringLiteral("131"));
    }

    // Each row pairs an object name with the caption its button must show.
    void controlsByTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("录入") << "suiButton1" << "录入";
        QTest::newRow("删除") << "suiButton2" << "删除";
        QTest::newRow("打印") << "suiButton3" << "打印";
        QTest::newRow("退出") << "suiButton4" << "退出";
        QTest::newRow("导出") << "suiButton5" << "导出";
        QTest::newRow("批量修改") << "suiButton6" << "批量修改";
        QTest::newRow("rb1") << "rb1" << "车辆档案";
        QTest::newRow("rb2") << "rb2" << "车辆档案含从业人员";
    }
    void controlsByTheirNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        Tcarinfo_form w(fx->ctx());
        // The form, its buttons and its table view must keep these object names, because every
        // lookup here goes by name.
        QCOMPARE(w.objectName(), QStringLiteral("Tcarinfo_form"));
        QCOMPARE(child<QAbstractButton>(w, name)->text(), caption);
        // The grid's view() must return the table view named cxGrid1DBTableView1, not some other
        // view.
        QCOMPARE(child<DataGrid>(w, "cxGrid1")->view(), child<QTableView>(w, "cxGrid1DBTableView1"));
    }

    void tickIsStoredAtOnce()
    {
        Tcarinfo_form w(fx->ctx());
        auto* grid = child<DataGrid>(w, "cxGrid1");
        // Row 1 of the basic view is S3. Ticking it must write 选择=1 to the database at once,
        // without any save step.
        QVERIFY(grid->model()->setData(grid->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(fx->scalar(QStringLiteral("select 选择 from carinfo where 序列号='S3'")).toInt(), 1);
        // Unticking writes back too, and afterwards no vehicle has 选择=1.
        QVERIFY(grid->model()->setData(grid->model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("选择=1")), 0);
    }

    void clickStoresTheSerial()
    {
        // A serial left behind by another window must not count as a click in this list.
        fx->state.SelectedSerial = QStringLiteral("OLD");
        Tcarinfo_form w(fx->ctx());
        w.show();
        // A new form starts with no selection, whatever the shared state holds.
        QVERIFY(w.selectedSerial().isEmpty());
        clickVehicle(w, QStringLiteral("S3"));
        QCOMPARE(w.selectedSerial(), QStringLiteral("S3"));
        // The click updates both the form's selection and the shared state that other windows
        // read.
        QCOMPARE(fx->state.SelectedSerial, QStringLiteral("S3"));
    }

    void doubleClickOpensTheEditorAndReloads()
    {
        ModalDriver driver;
        Tcarinfo_form w(fx->ctx());
        w.show();
        search(w, QStringLiteral("冀"));
        auto* grid = child<DataGrid>(w, "cxGrid1");
        // While the edit window is open, the handler edits S1 in the database, as the window
        // would, and closes it with result 0.
        driver.onModal([&](QDialog*) {
            fx->exec(QStringLiteral("update carinfo set 姓名='张三改' where 序列号='S1'"));
            return 0;
        });
        // With the 冀 search the list reads S2, S1, so row 1 is S1 and column 2 is its 姓名 cell.
        const QModelIndex index = grid->view()->model()->index(1, 2);
        const QPoint at = grid->view()->visualRect(index).center();
        // A single click first selects the row, then the double click on the same cell opens the
        // editor for it.
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(driver.modalsOpened, QStringList{"Tcarinfo_edit"});
        // The double-clicked vehicle is stored for the edit window before it opens.
        QCOMPARE(fx->state.SelectedSerial, QStringLiteral("S1"));
        // The same search again, with the edited values.
        QCOMPARE(fieldTexts(*grid->query(), QStringLiteral("姓名")), (QStringList{"李四", "张三改"}));
    }

    void deleteWithoutClickWarns()
    {
        // The serial stored by another window is not enough: the list needs a click of its own.
        fx->state.SelectedSerial = QStringLiteral("S1"); // set by another list earlier
        ModalDriver driver;
        Tcarinfo_form w(fx->ctx());
        child<QPushButton>(w, "suiButton2")->click();
        // A lone warning is shown, with no question, so nothing can be deleted.
        QCOMPARE(driver.texts(), QStringList{"请先选择一个车辆信息！"});
        QCOMPARE(driver.shown.first().caption, QStringLiteral("警告"));
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 3);
        // Without a deletion no log row is written.
        QCOMPARE(fx->count(QStringLiteral("LOG")), 0);
    }

    void deleteAfterClick_data()
    {
        QTest::addColumn<bool>("joined");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("question");
        // The log event names the plate and trailer. The question names the plate and the owner,
        // quote included.
        QTest::newRow("basic view") << false << "S3" << "删除车辆信息，车号：鲁A33333 挂车号：鲁A3挂"
                                    << "是否要删除此车信息？\n车号：鲁A33333（业户：D'Arcy）";
        // Without a trailer the event ends right after 挂车号：.
        QTest::newRow("no trailer") << false << "S2" << "删除车辆信息，车号：冀B22222 挂车号："
                                    << "是否要删除此车信息？\n车号：冀B22222（业户：李四）";
        // S1 is listed twice in the joined view, and one deletion must remove the vehicle and both
        // of its lines.
        QTest::newRow("joined view, listed twice") << true << "S1" << "删除车辆信息，车号：冀A11111 挂车号：冀A1挂"
                                                   << "是否要删除此车信息？\n车号：冀A11111（业户：张三）";
    }

    void deleteAfterClick()
    {
        QFETCH(bool, joined);
        QFETCH(QString, serial);
        QFETCH(QString, event);
        QFETCH(QString, question);
        // The log's 操作员 is taken from userName, as checked below.
        fx->state.department = QStringLiteral("办公室");
        fx->state.userName = QStringLiteral("小王");
        ModalDriver driver;
        Tcarinfo_form w(fx->ctx());
        w.show();
        if (joined) {
            child<QRadioButton>(w, "rb2")->setChecked(true);
            // An empty search after ticking rb2 loads the joined rows, so the click lands on a
            // joined line.
            search(w, QString());
        }
        clickVehicle(w, serial);
        child<QPushButton>(w, "suiButton2")->click();
        QCOMPARE(driver.texts(), (QStringList{question, "信息删除成功！"}));
        // The first message is the confirmation question. The last is the success notice,
        // captioned 信息.
        QCOMPARE(driver.shown.first().kind, msg::Kind::Question);
        QCOMPARE(driver.shown.last().caption, QStringLiteral("信息"));
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='%1'").arg(serial)), 0);
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 2);
        // Deleting a vehicle leaves its practitioner rows in DM_CYRY.
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 3); // practitioners stay
        QCOMPARE(fx->scalar(QStringLiteral("select 事件 from LOG")).toString(), event);
        QCOMPARE(fx->scalar(QStringLiteral("select 操作员 from LOG")).toString(), QStringLiteral("小王"));
        auto* grid = child<DataGrid>(w, "cxGrid1");
        QVERIFY(!fieldTexts(*grid->query(), QStringLiteral("序列号")).contains(serial));
        // After the reload the footer count matches the rows that remain, e.g. 2 in the basic
        // view.
        QCOMPARE(grid->footerText(QStringLiteral("选择")), QString::number(grid->query()->recordCount()));

        // A second press needs a new click.
        child<QPushButton>(w, "suiButton2")->click();
        // The deletion clears the selection, so pressing again only warns and nothing more is
        // deleted.
        QCOMPARE(driver.lastText(), QStringLiteral("请先选择一个车辆信息！"));
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 2);
    }

    void deleteCancelled()
    {
        ModalDriver driver;
        // Answering no to the question must stop the deletion.
        driver.answer(false);
        Tcarinfo_form w(fx->ctx());
        w.show();
        clickVehicle(w, QStringLiteral("S1"));
        child<QPushButton>(w, "suiButton2")->click();
        QCOMPARE(driver.texts(), QStringList{"是否要删除此车信息？\n车号：冀A11111（业户：张三）"});
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 3);
        // A cancelled deletion writes no log row.
        QCOMPARE(fx->count(QStringLiteral("LOG")), 0);
    }

    // A search keeps the clicked vehicle when it lists it: the deletion takes
    // that vehicle, not the first row of the new list.
    void searchKeepsTheClickedVehicle()
    {
        ModalDriver driver;
        Tcarinfo_form w(fx->ctx());
        w.show();
        clickVehicle(w, QStringLiteral("S1"));
        // The new list still contains S1, so the click survives the search.
        search(w, QStringLiteral("冀")); // lists S2, then S1
        QCOMPARE(w.selectedSerial(), QStringLiteral("S1"));
        child<QPushButton>(w, "suiButton2")->click();
        // Only S1 is gone. S2, the first row of the new list, stays.
        QCOMPARE(fx->scalar(QStringLiteral("select group_concat(序列号) from carinfo")).toString(), QStringLiteral("S2,S3"));
    }

    // A search that no longer lists the clicked vehicle forgets it.
    void searchForgetsTheClick()
    {
        ModalDriver driver;
        Tcarinfo_form w(fx->ctx());
        w.show();
        clickVehicle(w, QStringLiteral("S3"));
        // The 冀 search lists S2 and S1 but not S3, so the click on S3 is dropped.
        search(w, QStringLiteral("冀"));
        child<QPushButton>(w, "suiButton2")->click();
        QCOMPARE(driver.texts(), QStringList{"请先选择一个车辆信息！"});
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 3);
    }

    // The vehicle highlighted when "删除" is pressed goes, however the
    // highlight got there (a click, the arrow keys, a sort, a reload), and
    // the question names it. The basic view lists S2, S3, S1.
    void deleteTakesTheHighlightedVehicle_data()
    {
        // The vehicle clicked first. The moves then run in order from there.
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("moves"); // keys and actions after the click, in order
        QTest::addColumn<QString>("serial"); // the vehicle deleted
        // In basic order S2, S3, S1, each case traces the highlight: "two rows down" goes
        // S2→S3→S1, and "up" goes S1→S3.
        QTest::newRow("clicked only") << "S3" << "" << "S3";
        QTest::newRow("two rows down") << "S2" << "down down" << "S1";
        QTest::newRow("up") << "S1" << "up" << "S3";
        // Ctrl+Home goes to S2, Ctrl+End to S1, Ctrl+Home back to S2, and down to S3.
        QTest::newRow("end and home") << "S1" << "home end home down" << "S3";
        // The sort cases rely on the owner order the view gives: after sorting, S1 follows S2.
        QTest::newRow("sorted by owner, then down") << "S2" << "sort down" << "S1";
        QTest::newRow("sorted, then up") << "S1" << "sort up" << "S2";
        // Scrolling alone leaves the highlight on S2, so the result is S3 only if a later down
        // moves it. Here scrolling must not move it at all.
        QTest::newRow("scrolled") << "S2" << "scroll down" << "S3";
        // The reload keeps the highlight on S3, so the next down reaches S1.
        QTest::newRow("reloaded") << "S2" << "down reload down" << "S1";
        // The rename writes S1's own plate again, so the reload must keep S1 highlighted and up
        // then reaches S3.
        QTest::newRow("edited elsewhere and reloaded") << "S1" << "rename reload up" << "S3";
    }
    void deleteTakesTheHighlightedVehicle()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, moves);
        QFETCH(QString, serial);
        const QHash<QString, QPair<QString, QString>> named{
            {"S1", {"是否要删除此车信息？\n车号：冀A11111（业户：张三）", "删除车辆信息，车号：冀A11111 挂车号：冀A1挂"}},
            {"S2", {"是否要删除此车信息？\n车号：冀B22222（业户：李四）", "删除车辆信息，车号：冀B22222 挂车号："}},
            {"S3", {"是否要删除此车信息？\n车号：鲁A33333（业户：D'Arcy）", "删除车辆信息，车号：鲁A33333 挂车号：鲁A3挂"}}};
        ModalDriver driver;
        Tcarinfo_form w(fx->ctx());
        w.show();
        // The window must be exposed so header positions and key clicks refer to real geometry.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* grid = child<DataGrid>(w, "cxGrid1");
        QTableView* view = grid->view();
        clickVehicle(w, clicked);
        for (const QString& move : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (move == QLatin1String("down"))
                QTest::keyClick(view, Qt::Key_Down);
            else if (move == QLatin1String("up"))
                QTest::keyClick(view, Qt::Key_Up);
            else if (move == QLatin1String("end"))
                QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            else if (move == QLatin1String("home"))
                QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
            else if (move == QLatin1String("sort")) {
                QHeaderView* header = view->horizontalHeader();
                // Section 2 is the 姓名 column, the third caption after 选择 and 档案号.
                const int section = 2; // 姓名
                // The click lands in the middle of the section's header, which asks the view to
                // sort by that column.
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                                         header->height() / 2));
            } else if (move == QLatin1String("scroll"))
                view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
            else if (move == QLatin1String("reload"))
                search(w, QString());
            else if (move == QLatin1String("rename"))
                fx->exec(QStringLiteral("update carinfo set 车号='冀A11111' where 序列号='S1'"));
        }
        // What is highlighted is what is selected, here and for the edit window.
        const QModelIndexList highlighted = view->selectionModel()->selectedRows();
        // Exactly one row may be highlighted. Otherwise it would be unclear which vehicle goes.
        QCOMPARE(highlighted.size(), 1);
        // queryRow maps the highlighted view row back to its query row, so the serial is read from
        // the data the view shows there.
        QCOMPARE(grid->query()->value(grid->queryRow(highlighted.first().row()),
                                      grid->query()->columnIndex(QStringLiteral("序列号"))).toString(), serial);
        // The highlight, the form's selection and the shared state must all name the same vehicle
        // before the deletion.
        QCOMPARE(w.selectedSerial(), serial);
        QCOMPARE(fx->state.SelectedSerial, serial);
        child<QPushButton>(w, "suiButton2")->click();
        QCOMPARE(driver.texts(), (QStringList{named[serial].first, "信息删除成功！"}));
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 2);
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("序列号='%1'").arg(serial)), 0);
        // group_concat with a separator would show a second event, so one matching string proves a
        // single log row.
        QCOMPARE(fx->scalar(QStringLiteral("select group_concat(事件, '|') from LOG")).toString(), named[serial].second);
    }

    // The list shows what its radio buttons and search box say: after the
    // batch window the same view and search, after an entry every vehicle
    // with "车辆档案" ticked and the box empty, a ticked view at once.
    void listShowsWhatItsBoxesSay_data()
    {
        // One word for the view, basic or joined, optionally followed by a space and a search
        // text.
        QTest::addColumn<QString>("before"); // view ticked and text searched before the action
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("joined");    // rb2 ticked afterwards
        QTest::addColumn<QString>("text");   // the search box afterwards
        QTest::addColumn<QStringList>("serials");
        // A batch in the basic view reloads the same unsearched basic list.
        QTest::newRow("batch in the basic view") << "basic" << "batch" << false << "" << QStringList{"S2", "S3", "S1"};
        QTest::newRow("batch after a search") << "basic 冀" << "batch" << false << "冀" << QStringList{"S2", "S1"};
        // After a joined 冀 search the batch reload keeps both the joined view and the text, so S1
        // appears twice.
        QTest::newRow("batch after a joined search")
            << "joined 冀" << "batch" << true << "冀" << QStringList{"S1", "S1"};
        // An entry resets the form to the basic view with an empty box and lists the new S4 as
        // well.
        QTest::newRow("entry after a joined search")
            << "joined 冀" << "entry" << false << "" << QStringList{"S1", "S2", "S3", "S4"};
        // Ticking rb2 reloads at once, without a search, giving the joined rows.
        QTest::newRow("joined view ticked") << "basic" << "tick joined" << true << "" << QStringList{"S3", "S1", "S1"};
        // Ticking rb1 again reloads the basic view with the text still in the box.
        QTest::newRow("basic view ticked again, with the search")
            << "joined 冀" << "tick basic" << false << "冀" << QStringList{"S2", "S1"};
    }
    void listShowsWhatItsBoxesSay()
    {
        QFETCH(QString, before);
        QFETCH(QString, action);
        QFETCH(bool, joined);
        QFETCH(QString, text);
        QFETCH(QStringList, serials);
        ModalDriver driver;
        // The handler stands in for whichever window opens: the entry window adds S4 and the batch
        // window updates every vehicle.
        driver.onModal([&](QDialog* d) {
            // The batch window sets a date; the entry window stores a vehicle.
            if (action == QLatin1String("entry"))
                fx->exec(QStringLiteral("insert into carinfo (序列号,编号,车号) values ('S4',10004,'津C1')"));
            else
                fx->exec(QStringLiteral("update carinfo set 行车证年审日期='2027-05-01'"));
            // The dialog's own current result code is returned as its outcome.
            return int(d->result());
        });
        Tcarinfo_form w(fx->ctx());
        w.show();
        // The text after the first space is the search to run before the action, if any.
        const QStringList parts = before.split(QLatin1Char(' '));
        if (parts.first() == QLatin1String("joined"))
            child<QRadioButton>(w, "rb2")->click();
        if (parts.size() > 1)
            search(w, parts.at(1));
        if (action == QLatin1String("batch"))
            child<QPushButton>(w, "suiButton6")->click();
        else if (action == QLatin1String("entry"))
            child<QPushButton>(w, "suiButton1")->click();
        else if (action == QLatin1String("tick joined"))
            child<QRadioButton>(w, "rb2")->click();
        else if (action == QLatin1String("tick basic"))
            child<QRadioButton>(w, "rb1")->click();
        // Exactly one of the two radio buttons stays ticked, and it must match the rows shown.
        QCOMPARE(child<QRadioButton>(w, "rb2")->isChecked(), joined);
        QCOMPARE(child<QRadioButton>(w, "rb1")->isChecked(), !joined);
        QCOMPARE(child<QLineEdit>(w, "suiEdit1")->text(), text);
        data::Query* q = child<DataGrid>(w, "cxGrid1")->query();
        QStringList got = fieldTexts(*q, QStringLiteral("序列号"));
        if (action == QLatin1String("entry"))
            got.sort(); // that load has no order
        // The reload after the window must show the rows its statement selects, in the expected
        // order.
        QCOMPARE(got, serials);
        // With the values stored now.
        if (action == QLatin1String("batch"))
            for (const QString& date : fieldTexts(*q, QStringLiteral("行车证年审日期")))
                QCOMPARE(date, QStringLiteral("2027-05-01"));
        // None of these reloads may show a message.
        QCOMPARE(driver.shown.size(), 0);
    }

    // Deleted by another copy of the program after the click: nothing else goes.
    void deleteOfAVehicleGoneMeanwhile()
    {
        ModalDriver driver;
        Tcarinfo_form w(fx->ctx());
        w.show();
        clickVehicle(w, QStringLiteral("S1"));
        // The row disappears from the database after the click and before the press, as another
        // copy of the program would do it.
        fx->exec(QStringLiteral("delete from carinfo where 序列号='S1'"));
        child<QPushButton>(w, "suiButton2")->click();
        // Only one message is shown, a warning: no question is asked for a vehicle that no longer
        // exists.
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Warning);
        QVERIFY(driver.lastText().contains(QStringLiteral("没有删除任何车辆")));
        // S2 and S3 remain, so nothing else was deleted in S1's place.
        QCOMPARE(fx->scalar(QStringLiteral("select group_concat(序列号) from carinfo")).toString(), QStringLiteral("S2,S3"));
        QCOMPARE(fx->count(QStringLiteral("LOG")), 0);
        // The refreshed list no longer shows S1, so the selection is cleared.
        QVERIFY(w.selectedSerial().isEmpty()); // the list no longer shows it
    }

    // The ledger prints under "挂靠到期" what the list shows there: the
    // affiliation end entered with the vehicle.
    void ledgerPrintsTheAffiliationEndOfTheList_data()
    {
        QTest::addColumn<bool>("joined");
        QTest::newRow("车辆档案, cxcl.fr3") << false;
        QTest::newRow("含从业人员, cx.fr3") << true;
    }
    void ledgerPrintsTheAffiliationEndOfTheList()
    {
        QFETCH(bool, joined);
        // The report templates are installed into the program directory so the print button can
        // find them.
        fx->installReports();
        // The two fields differ, and the list's 挂靠到期 column is expected to show the 挂靠到期日期 field,
        // as checked below.
        fx->exec(QStringLiteral("update carinfo set 挂靠到期日期='2027-05-01', 挂靠到期='2031-12-31' where 序列号='S1'"));
        ModalDriver driver;
        QString printed;
        driver.onModal([&](QDialog* d) {
            // Only the report preview is inspected. Any other modal is closed with 0.
            auto* preview = qobject_cast<reports::ReportPreview*>(d);
            if (!preview)
                return 0;
            const reports::PreparedReport& report = preview->report();
            const reports::Band* header = report.tmpl().band(reports::BandKind::PageHeader);
            const reports::Band* detail = report.tmpl().band(reports::BandKind::Detail);
            // The preview's parent is the form. Its grid query gives the index of S1's record,
            // which the report rows follow.
            const data::Query& list = *child<DataGrid>(qobject_cast<QWidget*>(d->parent()), "cxGrid1")->query();
            int row = -1;
            // The loop stops at the first S1 record. In the joined view that is S1's first
            // practitioner line.
            for (int r = 0; r < list.recordCount() && row < 0; ++r)
                if (list.value(r, list.columnIndex(QStringLiteral("序列号"))).toString() == QLatin1String("S1"))
                    row = r;
            // A detail cell belongs to the 挂靠到期 header when its left edge lies within 0.01 of the
            // header's left edge.
            for (const reports::TextObject& head : header->objects)
                if (head.text == QStringLiteral("挂靠到期"))
                    for (const reports::TextObject& cell : detail->objects)
                        if (qAbs(cell.rect.left() - head.rect.left()) < 0.01)
                            printed = report.textOf(cell, row, 0);
            return 0;
        });
        Tcarinfo_form w(fx->ctx());
        if (joined) {
            child<QRadioButton>(w, "rb2")->setChecked(true);
            search(w, QString());
        }
        auto* grid = child<DataGrid>(w, "cxGrid1");
        QString shown;
        // The column is found by caption, and S1's row by its query serial. Model row r and query
        // row r are taken to be the same row here.
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("挂靠到期"))
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    if (grid->query()->value(r, grid->query()->columnIndex(QStringLiteral("序列号"))).toString()
                        == QLatin1String("S1"))
                        shown = grid->model()->index(r, c).data().toString();
        QCOMPARE(shown, QStringLiteral("2027-05-01"));
        child<QPushButton>(w, "suiButton3")->click();
        QCOMPARE(driver.modalsOpened, QStringList{"ReportPreview"});
        QCOMPARE(printed, shown);
    }

    void printFollowsTheRadioButton_data()
    {
        QTest::addColumn<bool>("joined");
        QTest::addColumn<bool>("searchFirst");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rows");
        // The basic view prints from cxcl.fr3 and the joined view from cx.fr3. Both yield three
        // rows here, because the joined list has S3 once and S1 twice.
        QTest::newRow("车辆档案") << false << false << "cxcl.fr3" << 3;
        // With rb2 ticked but no search run, the joined template must still print three rows.
        QTest::newRow("含从业人员 ticked: its rows") << true << false << "cx.fr3" << 3;
        QTest::newRow("含从业人员 after its search") << true << true << "cx.fr3" << 3;
    }

    // The template follows the radio button, the rows the list as it stands;
    // the title names the company.
    void printFollowsTheRadioButton()
    {
        QFETCH(bool, joined);
        QFETCH(bool, searchFirst);
        QFETCH(QString, file);
        QFETCH(int, rows);
        fx->installReports();
        // The report title is built from the company name followed by 车辆档案台账报表.
        fx->state.companyName = QStringLiteral("宏达物流");
        ModalDriver driver;
        QString usedFile, title;
        int printed = -1;
        driver.onModal([&](QDialog* d) {
            auto* preview = qobject_cast<reports::ReportPreview*>(d);
            if (preview) {
                usedFile = QFileInfo(preview->report().tmpl().fileName).fileName();
                // memo2 is the template object that holds the report title.
                title = preview->report().tmpl().object(QStringLiteral("memo2"))->text;
                printed = preview->report().rowCount();
            }
            return 0;
        });
        Tcarinfo_form w(fx->ctx());
        child<QRadioButton>(w, joined ? "rb2" : "rb1")->setChecked(true);
        if (searchFirst)
            search(w, QString());
        child<QPushButton>(w, "suiButton3")->click();
        // Printing shows no message, only the preview.
        QCOMPARE(driver.texts(), QStringList{});
        QCOMPARE(driver.modalsOpened, QStringList{"ReportPreview"});
        QCOMPARE(usedFile, file);
        QCOMPARE(title, QStringLiteral("宏达物流车辆档案台账报表"));
        // The preview's row count must equal the rows of the list as it stands.
        QCOMPARE(printed, rows);
    }

    void exportWritesTheList()
    {
        ModalDriver driver;
        // The file lies in the fixture's directory, and the save dialog is answered with its path.
        const QString path = fx->file(QStringLiteral("车辆.xlsx"));
        driver.answer(path);
        Tcarinfo_form w(fx->ctx());
        child<QPushButton>(w, "suiButton5")->click();
        // The save-file dialog and the success notice are the two messages.
        QCOMPARE(driver.shown.size(), 2);
        QCOMPARE(driver.shown.first().kind, msg::Kind::SaveFile);
        QVERIFY2(driver.lastText().contains(QStringLiteral(" 成功！")), qPrintable(driver.lastText()));
        QVERIFY(QFile::exists(path));

        // A search with no match empties the list, and export then refuses with a message instead
        // of writing a file.
        search(w, QStringLiteral("没有"));
        child<QPushButton>(w, "suiButton5")->click();
        QCOMPARE(driver.lastText(), QStringLiteral("没有数据可供导出！"));
    }
};

// QTEST_MAIN creates the application and runs every private slot, with init and cleanup around
// each one. Including the .moc is required because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestList)
#include "test_list.moc"
