// The practitioner list: its columns and controls, the search typed into the
// search box, deleting the practitioner clicked (named in the question, logged
// first), the entry and edit windows it opens, the export, and "短信群发".
#include "../reports/samples.h"
#include "controls.h"
#include "data/query.h"
#include "fixture.h"
#include "practitioners/cyry_fr.h"
#include "rows.h"
#include "shell/commands.h"
#include "widgets/datagrid.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace hb;

namespace {

// P1 and P2 drive 冀A11111; P3 (a quote in the name) drives a vehicle since deleted.
void addPractitioners(ProgramDirFixture& fx)
{
    fx.exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,车号) values ('S1',10000,'张三','冀A11111')"));
    fx.exec(QStringLiteral(
        "insert into DM_CYRY (序列号,车序列号,所驾车号,档案号,姓名,性别,年龄,从业资格证号,电话,从业资格有效期) values "
        "('P1','S1','冀A11111','C1','王师傅','男',40,'Z100','13900000001','2027-01-31'),"
        "('P2','S1','冀A11111','C2','李师傅','女',35,'Z200','139','2026-12-01'),"
        "('P3','GONE','鲁A99999','C3','O''Neil','男',50,'Z300',NULL,NULL)"));
}

// Returns the serials in the grid's query order, which the tests compare as the order the list
// shows.
QStringList listed(Tcyry_form& w)
{
    return listedSerials(*child<DataGrid>(w, "cxGrid1")->query());
}

// Clicks the row of the given serial in column 2, which holds 姓名 according to the captions checked
// in opensWithEveryPractitioner.
void click(Tcyry_form& w, const QString& serial)
{
    clickRow(child<DataGrid>(w, "cxGrid1"), serial, 2);
}

QPushButton* button(Tcyry_form& w, const char* name)
{
    return child<QPushButton>(w, name);
}

} // namespace

// Each test starts from a fresh fixture holding vehicle S1, the practitioners P1, P2 and P3, and
// the user 小王. cleanup drops it, so neither rows nor shared state reach the next test.
class TestList : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // Returns all stored serials sorted and joined with commas, for example "P1,P2,P3" after init.
    // It shows what a delete or an entry left in the table, whatever the grid shows.
    QString stored() { return fx->scalar(QStringLiteral("select group_concat(序列号) from (select 序列号 from DM_CYRY order by 序列号)")).toString(); }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->state.userName = QStringLiteral("小王");
        addPractitioners(*fx);
    }
    void cleanup() { fx.reset(); }

    void opensWithEveryPractitioner()
    {
        Tcyry_form w(fx->ctx());
        QCOMPARE(w.objectName(), QStringLiteral("Tcyry_form"));
        QCOMPARE(w.windowTitle(), QStringLiteral("从业人员管理"));
        auto* grid = child<DataGrid>(w, "cxGrid1");
        // The tester checks the grid's model for consistency for as long as it lives, and reports
        // failures through QtTest.
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(grid->view(), child<QTableView>(w, "cxGrid1DBTableView1"));
        // With an empty search box every practitioner is listed, including P3, whose vehicle is
        // gone.
        QCOMPARE(listed(w), (QStringList{"P1", "P2", "P3"}));
        QStringList captions;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            captions << grid->model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(captions, QStringLiteral("档案号 车号 姓名 性别 年龄 身份证号 手机 驾驶证类别 从业资格 从业资格证号 "
                                          "从业资格有效期 诚信考核日期 地址 备注").split(QLatin1Char(' ')));
        // The footer under 档案号 shows the number of rows listed.
        QCOMPARE(grid->footerText(QStringLiteral("档案号")), QStringLiteral("3"));
        // Column 4 is 年龄 and shows the whole number 40; column 10 is 从业资格有效期 in ISO form.
        QCOMPARE(grid->model()->index(0, 4).data().toString(), QStringLiteral("40"));
        QCOMPARE(grid->model()->index(0, 10).data().toString(), QStringLiteral("2027-01-31"));
        // Delete stays disabled until a row is clicked in this window.
        QVERIFY(!button(w, "suiButton3")->isEnabled());
    }

    // "从业人员" opens a new list window each time.
    void openedByTheCommand()
    {
        ModalDriver driver;
        QWidget opener;
        // Running N34 twice opens two separate list windows and shows no message.
        QVERIFY(commands::isBuilt(QStringLiteral("N34")));
        commands::run(QStringLiteral("N34"), &opener, fx->ctx());
        commands::run(QStringLiteral("N34"), &opener, fx->ctx());
        QCOMPARE(driver.modalsOpened, (QStringList{"Tcyry_form", "Tcyry_form"}));
        QCOMPARE(driver.shown.size(), 0);
    }

    void controlsByTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("增加") << "suiButton1" << "增加";
        QTest::newRow("删除") << "suiButton3" << "删除";
        QTest::newRow("导出") << "suiButton4" << "导出";
        QTest::newRow("退出") << "suiButton5" << "退出";
        QTest::newRow("短信群发") << "suiButton6" << "短信群发";
    }
    void controlsByTheirNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        Tcyry_form w(fx->ctx());
        QCOMPARE(child<QPushButton>(w, name)->text(), caption);
    }

    // Typed into the search box, then Enter: the search runs as the focus leaves.
    void searchTypedWithEnter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("serials");
        // The search matches names, plates and certificate numbers. An apostrophe is taken
        // literally, so "'" finds only O'Neil. _ and % act as wildcards: Z_00 matches Z100, Z200
        // and Z300, while Z%3 matches only Z300. An empty search lists everyone.
        QTest::newRow("apostrophe in a name") << "O'N" << QStringList{"P3"};
        QTest::newRow("lone apostrophe") << "'" << QStringList{"P3"};
        QTest::newRow("certificate number") << "Z200" << QStringList{"P2"};
        QTest::newRow("plate") << "A11" << QStringList{"P1", "P2"};
        QTest::newRow("underscore wildcard") << "Z_00" << QStringList{"P1", "P2", "P3"};
        QTest::newRow("percent wildcard") << "Z%3" << QStringList{"P3"};
        QTest::newRow("nothing found") << "XYZ" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{"P1", "P2", "P3"};
    }
    void searchTypedWithEnter()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, serials);
        ModalDriver driver;
        Tcyry_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* box = child<QLineEdit>(w, "suiEdit1");
        box->setFocus();
        QTest::keyClicks(box, typed);
        // Return moves the focus out of the box, and leaving the box is what runs the search.
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!box->hasFocus());
        QCOMPARE(listed(w), serials);
        // The footer count follows the filtered list.
        QCOMPARE(child<DataGrid>(w, "cxGrid1")->footerText(QStringLiteral("档案号")), QString::number(serials.size()));
        QCOMPARE(driver.shown.size(), 0);
        // Escape in the search box closes the list window.
        QTest::keyClick(box, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    void searchByChineseName()
    {
        Tcyry_form w(fx->ctx());
        auto* box = child<QLineEdit>(w, "suiEdit1");
        type(box, QStringLiteral("师傅"));
        // Leaving the box runs the search without Return; 师傅 matches P1 and P2 but not O'Neil.
        leave(box);
        QCOMPARE(listed(w), (QStringList{"P1", "P2"}));
    }

    void clickStoresTheValues()
    {
        Tcyry_form w(fx->ctx());
        w.show();
        // A click writes the practitioner's serial, his vehicle serial and his name into the
        // shared state and enables delete. P3's vehicle serial GONE is stored even though that
        // vehicle no longer exists.
        click(w, QStringLiteral("P3"));
        QCOMPARE(w.selectedSerial(), QStringLiteral("P3"));
        QCOMPARE(fx->state.SelectedSerial, QStringLiteral("P3"));
        QCOMPARE(fx->state.PickedVehicleSerial, QStringLiteral("GONE"));
        QCOMPARE(fx->state.SelectedPractitionerName, QStringLiteral("O'Neil"));
        QVERIFY(button(w, "suiButton3")->isEnabled());
    }

    // The practitioner highlighted when "删除" is pressed goes, however the
    // highlight got there, and the question names him. The list shows P1,
    // P2, P3.
    void deleteTakesTheHighlightedRow_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("left");
        const QString p1 = QStringLiteral("是否要删除此从业人员信息？\n姓名：王师傅（档案号：C1）");
        const QString p2 = QStringLiteral("是否要删除此从业人员信息？\n姓名：李师傅（档案号：C2）");
        const QString p3 = QStringLiteral("是否要删除此从业人员信息？\n姓名：O'Neil（档案号：C3）");
        // Traces of the cases: clicking P1, then Down twice, lands on P3. Clicking P3, then Up,
        // lands on P2. After sorting by name P1 follows P2, so Down from P2 reaches P1. The search
        // Z matches all three certificate numbers, so P3 stays listed and highlighted.
        QTest::newRow("clicked") << "P1" << "" << p1 << "P2,P3";
        QTest::newRow("arrow keys after the click") << "P1" << "down down" << p3 << "P1,P2";
        QTest::newRow("up") << "P3" << "up" << p2 << "P1,P3";
        QTest::newRow("sorted by name, then down") << "P2" << "sort down" << p1 << "P2,P3";
        QTest::newRow("searched, still listed") << "P3" << "search" << p3 << "P1,P2";
        QTest::newRow("searched, then up") << "P3" << "search up" << p2 << "P1,P3";
    }
    void deleteTakesTheHighlightedRow()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, moves);
        QFETCH(QString, question);
        QFETCH(QString, left);
        ModalDriver driver;
        Tcyry_form w(fx->ctx());
        w.show();
        click(w, clicked);
        QTableView* view = child<DataGrid>(w, "cxGrid1")->view();
        for (const QString& m : moves.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // "sort" emits the header's click on column 2, the name column. "search" types Z and
            // leaves the box to run it.
            if (m == QLatin1String("down"))
                QTest::keyClick(view, Qt::Key_Down);
            else if (m == QLatin1String("up"))
                QTest::keyClick(view, Qt::Key_Up);
            else if (m == QLatin1String("sort"))
                view->horizontalHeader()->sectionClicked(2);
            else if (m == QLatin1String("search")) {
                auto* box = child<QLineEdit>(w, "suiEdit1");
                box->setText(QStringLiteral("Z"));
                leave(box);
            }
        }
        QVERIFY(button(w, "suiButton3")->isEnabled());
        // The shared state follows the highlight, not only the click.
        QCOMPARE(fx->state.SelectedSerial, w.selectedSerial());
        button(w, "suiButton3")->click();
        QCOMPARE(driver.texts(), QStringList{question}); // no message after the deletion
        QCOMPARE(driver.shown.first().kind, msg::Kind::Question);
        QCOMPARE(stored(), left);
        // One log line starting with 删除从业人员： is written, and the list no longer shows the deleted
        // row.
        QCOMPARE(fx->logged().size(), 1);
        QVERIFY(fx->logged().first().startsWith(QStringLiteral("删除从业人员：")));
        QCOMPARE(listed(w).join(QLatin1Char(',')), left);
        // After a delete nothing is highlighted, so delete is disabled again.
        QVERIFY(!button(w, "suiButton3")->isEnabled());
    }

    // The arrow keys store the values a click stores.
    void arrowKeysStoreTheValues()
    {
        Tcyry_form w(fx->ctx());
        w.show();
        click(w, QStringLiteral("P1"));
        // Down from P1 reaches P2 and stores P2's serial, his vehicle S1 and his name, just as a
        // click would.
        QTest::keyClick(child<DataGrid>(w, "cxGrid1")->view(), Qt::Key_Down);
        QCOMPARE(w.selectedSerial(), QStringLiteral("P2"));
        QCOMPARE(fx->state.SelectedSerial, QStringLiteral("P2"));
        QCOMPARE(fx->state.PickedVehicleSerial, QStringLiteral("S1"));
        QCOMPARE(fx->state.SelectedPractitionerName, QStringLiteral("李师傅"));
    }

    // After an edit, a delete or an entry the list shows what the search box
    // says, with the values stored now.
    void listShowsWhatTheSearchBoxSays_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("listedAfter");
        QTest::addColumn<QString>("phones");
        // Every case first searches 师傅, which lists P1 and P2. An edit keeps the search and shows
        // P2's new phone. A delete of P2 leaves only P1. An entry empties the search box, so NEW
        // is listed with everyone. An empty phones value skips the phone check.
        QTest::newRow("edit") << "edit" << "师傅" << "P1,P2" << "13811112222,13900000001";
        QTest::newRow("delete") << "delete" << "师傅" << "P1" << "13900000001";
        QTest::newRow("entry") << "entry" << "" << "NEW,P1,P2,P3" << "";
    }
    void listShowsWhatTheSearchBoxSays()
    {
        QFETCH(QString, action);
        QFETCH(QString, box);
        QFETCH(QString, listedAfter);
        QFETCH(QString, phones);
        ModalDriver driver;
        // Runs when a window opens. For the edit it changes P2's phone, otherwise it inserts NEW;
        // either way it returns the dialog's own result.
        driver.onModal([&](QDialog* d) {
            if (action == QLatin1String("edit"))
                fx->exec(QStringLiteral("update DM_CYRY set 电话='13811112222' where 序列号='P2'"));
            else
                fx->exec(QStringLiteral("insert into DM_CYRY (序列号,姓名) values ('NEW','新人')"));
            return int(d->result());
        });
        Tcyry_form w(fx->ctx());
        w.show();
        auto* search = child<QLineEdit>(w, "suiEdit1");
        type(search, QStringLiteral("师傅"));
        leave(search);
        QCOMPARE(listed(w), (QStringList{"P1", "P2"}));
        auto* grid = child<DataGrid>(w, "cxGrid1");
        // The point is taken before any action, so both clicks hit P2's name cell.
        const QPoint at = cellOf(grid, QStringLiteral("P2"), 2);
        if (action == QLatin1String("edit")) {
            QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
        } else if (action == QLatin1String("delete")) {
            click(w, QStringLiteral("P2"));
            button(w, "suiButton3")->click();
        } else {
            button(w, "suiButton1")->click();
        }
        QCOMPARE(search->text(), box);
        QCOMPARE(listed(w).join(QLatin1Char(',')), listedAfter);
        if (!phones.isEmpty()) {
            // Phones are sorted before comparing, so the check does not depend on the list's
            // order.
            QStringList shown = fieldTexts(*grid->query(), QStringLiteral("电话"));
            shown.sort();
            QCOMPARE(shown.join(QLatin1Char(',')), phones);
        }
    }

    void deleteCancelled()
    {
        ModalDriver driver;
        // Answers no to the question, so nothing is deleted or logged.
        driver.answer(false);
        Tcyry_form w(fx->ctx());
        w.show();
        click(w, QStringLiteral("P2"));
        button(w, "suiButton3")->click();
        QCOMPARE(driver.texts(), QStringList{"是否要删除此从业人员信息？\n姓名：李师傅（档案号：C2）"});
        QCOMPARE(stored(), QStringLiteral("P1,P2,P3"));
        QVERIFY(fx->logged().isEmpty());
    }

    // A serial left by another window is no click in this list.
    void deleteWithoutClickDoesNothing()
    {
        fx->state.SelectedSerial = QStringLiteral("P1");
        ModalDriver driver;
        Tcyry_form w(fx->ctx());
        QVERIFY(!button(w, "suiButton3")->isEnabled());
        // Calling the slot directly, past the disabled button, shows no question and deletes
        // nothing.
        w.suiButton3Click();
        QCOMPARE(driver.shown.size(), 0);
        QCOMPARE(stored(), QStringLiteral("P1,P2,P3"));
    }

    // A search that no longer lists the practitioner clicked forgets him.
    void searchForgetsTheClick()
    {
        ModalDriver driver;
        Tcyry_form w(fx->ctx());
        w.show();
        click(w, QStringLiteral("P3"));
        auto* box = child<QLineEdit>(w, "suiEdit1");
        // Z100 lists only P1, so the earlier click on P3 is dropped and delete is disabled.
        box->setText(QStringLiteral("Z100"));
        leave(box);
        QVERIFY(!button(w, "suiButton3")->isEnabled());
        // Even the slot called directly does nothing.
        w.suiButton3Click();
        QCOMPARE(driver.shown.size(), 0);
        QCOMPARE(stored(), QStringLiteral("P1,P2,P3"));
    }

    void deletedElsewhereMeanwhile()
    {
        ModalDriver driver;
        Tcyry_form w(fx->ctx());
        w.show();
        click(w, QStringLiteral("P2"));
        // P2 is deleted from the table after the click, while the list still shows it.
        fx->exec(QStringLiteral("delete from DM_CYRY where 序列号='P2'"));
        button(w, "suiButton3")->click();
        // The delete reports the missing record, logs nothing and refreshes the list to P1 and P3.
        QCOMPARE(driver.texts(), QStringList{"找不到这个从业人员的档案（可能已被删除），没有删除任何人员！"});
        QCOMPARE(stored(), QStringLiteral("P1,P3"));
        QVERIFY(fx->logged().isEmpty());
        QCOMPARE(listed(w), (QStringList{"P1", "P3"}));
    }

    // The row clicked before "增加" is the one "删除" takes afterwards.
    void addThenDeleteTakesTheEarlierClick()
    {
        ModalDriver driver;
        // Adds the row NEW while the entry window is open, then returns that window's result.
        driver.onModal([&](QDialog* d) {
            fx->exec(QStringLiteral("insert into DM_CYRY (序列号,姓名) values ('NEW','新人')"));
            return int(d->result());
        });
        Tcyry_form w(fx->ctx());
        w.show();
        click(w, QStringLiteral("P1"));
        button(w, "suiButton1")->click();
        QCOMPARE(driver.modalsOpened, QStringList{"Tcyad_form"});
        // The list is refreshed with NEW first. Delete still stays enabled and asks about P1, the
        // row clicked before the entry window.
        QCOMPARE(listed(w), (QStringList{"NEW", "P1", "P2", "P3"}));
        QVERIFY(button(w, "suiButton3")->isEnabled());
        button(w, "suiButton3")->click();
        QCOMPARE(driver.texts(), QStringList{"是否要删除此从业人员信息？\n姓名：王师傅（档案号：C1）"});
        QCOMPARE(stored(), QStringLiteral("NEW,P2,P3"));
    }

    void doubleClickOpensTheEditor()
    {
        ModalDriver driver;
        // Renames P2 while the edit window is open and closes it as accepted.
        driver.onModal([&](QDialog*) {
            fx->exec(QStringLiteral("update DM_CYRY set 姓名='李改' where 序列号='P2'"));
            return int(QDialog::Accepted);
        });
        Tcyry_form w(fx->ctx());
        w.show();
        const QPoint at = cellOf(child<DataGrid>(w, "cxGrid1"), QStringLiteral("P2"), 2);
        QTableView* view = child<DataGrid>(w, "cxGrid1")->view();
        // A click followed by a double-click on P2's name opens the edit window for P2.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(driver.modalsOpened, QStringList{"Tcyed_form"});
        QCOMPARE(fx->state.SelectedSerial, QStringLiteral("P2"));
        // Delete is disabled after the editor closes, even though the selection is kept.
        QVERIFY(!button(w, "suiButton3")->isEnabled());
        // The list shows the edited values, the edited row still highlighted.
        QVERIFY(fieldTexts(*child<DataGrid>(w, "cxGrid1")->query(), "姓名").contains(QStringLiteral("李改")));
        QCOMPARE(w.selectedSerial(), QStringLiteral("P2"));
    }

    void exportWritesTheListAsShown()
    {
        ModalDriver driver;
        Tcyry_form w(fx->ctx());
        auto* box = child<QLineEdit>(w, "suiEdit1");
        box->setText(QStringLiteral("师傅"));
        leave(box);
        const QString path = fx->file(QStringLiteral("从业人员.xlsx"));
        // The driver answers the next prompt with this path. The first recorded text is empty, and
        // the second is the success message naming the path.
        driver.answer(path);
        button(w, "suiButton4")->click();
        QCOMPARE(driver.texts(), (QStringList{QString(), QStringLiteral("Excel文档导出到路径 ") + path + QStringLiteral(" 成功！")}));
        QVERIFY(samples::zipEntry(path, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"从业人员档案\"")));
        const QString sheet = samples::zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        // The sheet has one header row plus the two practitioners that the search 师傅 lists, so the
        // export follows the filter.
        QCOMPARE(sheet.count(QStringLiteral("<row ")), 1 + 2);
        // The 驾驶证号 caption may be written inline or in the shared strings part, so either is
        // accepted.
        QVERIFY(sheet.contains(QStringLiteral("驾驶证号")) || samples::zipEntry(path, QStringLiteral("xl/sharedStrings.xml")).contains(QStringLiteral("驾驶证号")));
    }

    void exportOfAnEmptyList()
    {
        fx->exec(QStringLiteral("delete from DM_CYRY"));
        ModalDriver driver;
        Tcyry_form w(fx->ctx());
        button(w, "suiButton4")->click();
        // With no rows, only this message is shown.
        QCOMPARE(driver.texts(), QStringList{"没有数据可供导出！"});
    }

    void sendList_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QStringList>("texts");
        const QString asked = QStringLiteral("加入短信发送列表成功，是否打开短信发送界面？");
        // Each case asks the same question. Yes opens the send window, and an empty practitioner
        // table still gets the question.
        QTest::newRow("yes") << false << true << QStringList{asked};
        QTest::newRow("cancel") << false << false << QStringList{asked};
        QTest::newRow("empty table") << true << true << QStringList{asked};
    }
    void sendList()
    {
        QFETCH(bool, empty);
        QFETCH(bool, open);
        QFETCH(QStringList, texts);
        if (empty)
            fx->exec(QStringLiteral("delete from DM_CYRY"));
        // An earlier row of another kind is put into the send list. Afterwards the list holds only
        // practitioner rows, so the transfer clears it first.
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'保险到期','冀B1','旧','13000000000')"));
        ModalDriver driver;
        driver.answer(open);
        Tcyry_form w(fx->ctx());
        // Only what the list shows is searched; every practitioner is sent.
        auto* box = child<QLineEdit>(w, "suiEdit1");
        box->setText(QStringLiteral("O'N"));
        leave(box);
        button(w, "suiButton6")->click();
        QCOMPARE(driver.texts(), texts);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Question);
        // Yes opens the send window over the new list.
        QCOMPARE(driver.modalsOpened, open ? QStringList{"Tsdsms2_form"} : QStringList{});
        // With P1, P2 and P3 the list ends with three rows, each of kind 从业人员, unselected and with
        // an empty plate. With no practitioners it ends empty.
        QCOMPARE(fx->count(QStringLiteral("DM_DXB")), empty ? 0 : 3);
        QCOMPARE(fx->count(QStringLiteral("DM_DXB"), QStringLiteral("类别='从业人员' and 选择=0 and 车号=''")), empty ? 0 : 3);
        // Filling the send list writes no log line.
        QVERIFY(fx->logged().isEmpty());
    }

    void failedTransferKeepsTheSendList()
    {
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'保险到期','冀B1','旧','13000000000')"));
        // A trigger refuses inserts of practitioner rows, so the transfer fails part way.
        fx->refuseWrites(QStringLiteral("nope"), QStringLiteral("before insert on DM_DXB"), QStringLiteral("不行"), QStringLiteral("new.类别='从业人员'"));
        ModalDriver driver;
        Tcyry_form w(fx->ctx());
        button(w, "suiButton6")->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Error);
        // The earlier row is still there, so the clearing and the inserts are undone together.
        QCOMPARE(fx->scalar(QStringLiteral("select 姓名 from DM_DXB")).toString(), QStringLiteral("旧"));
    }
};

QTEST_MAIN(TestList)
#include "test_list.moc"
