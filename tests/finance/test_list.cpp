// The finance window: its controls, footers and red rules, the range
// choices and the search worked from the keyboard, the current account and
// the commands it enables, voiding, the sub-windows it opens, print and
// export.
#include "../reports/samples.h"
#include "accounts.h"
#include "controls.h"
#include "finance/cwgl_fr.h"
#include "finance/cwmxed_fr.h"
#include "reports/prepared.h"
#include "reports/preview.h"
#include "reports/render.h"
#include "rows.h"
#include "shell/commands.h"
#include "widgets/datagrid.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

using namespace hb;

namespace {

// cxGrid1 is the account list. The helpers below all reach it through this function.
DataGrid* accountsGrid(Tcwgl_form& w)
{
    return child<DataGrid>(w, "cxGrid1");
}

// cxGrid2 lists the payments of the current account, and it is empty while no account is current.
DataGrid* paymentsGrid(Tcwgl_form& w)
{
    return child<DataGrid>(w, "cxGrid2");
}

// The serials of the rows the account grid's query holds, in that query's order.
QStringList listed(Tcwgl_form& w)
{
    return listedSerials(*accountsGrid(w)->query());
}

// Clicks the grid row whose serial matches. This makes the account current, which enables the
// commands and loads its payments.
void click(Tcwgl_form& w, const QString& serial)
{
    clickRow(accountsGrid(w), serial);
}

QPushButton* button(Tcwgl_form& w, const char* name)
{
    return child<QPushButton>(w, name);
}

// Whether the account commands are enabled: 修改, 作废, 单笔应收 and the
// menu entries 单笔收款 and 作废.
QString accountCommands(Tcwgl_form& w)
{
    // Five characters, 1 for enabled and 0 for disabled, in the order 修改, 作废, 单笔应收, then the menu
    // entries 单笔收款 and 作废. For example, "11001" means 修改 and both 作废 are on while the two payment
    // commands are off.
    QString s;
    for (const char* b : {"suiButton2", "suiButton3", "suiButton5"})
        s += button(w, b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    for (const char* a : {"N1", "N3"})
        s += child<QAction>(w, a)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Chooses a range with one press of an arrow key, as a user does in the
// closed drop-down: the box is first put beside the choice without choosing
// anything (each choice passed on the way would load the list).
void chooseRange(Tcwgl_form& w, int index)
{
    // For example, chooseRange(w, 2) first sets index 1, and Down lands on 2 (未结清). For index 0
    // the box is set to -1, which selects nothing, and Down picks the first item.
    auto* box = child<QComboBox>(w, "suiComboBox1");
    box->setFocus();
    box->setCurrentIndex(index - 1);
    QTest::keyClick(box, Qt::Key_Down);
}

} // namespace

// Each test starts from the six accounts of accounts::add. The company name set in init is the one
// the payment statement prints in its title.
class TestList : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->state.userName = QStringLiteral("小王");
        fx->state.companyName = QStringLiteral("宏达物流");
        accounts::add(*fx);
    }
    void cleanup() { fx.reset(); }

    // The first load lists the accounts newest booking date first: A1 (01-31), A4, A3, A2, A5, A6.
    // The model tester checks the grid model's consistency while the test runs.
    void opensWithEveryAccount()
    {
        Tcwgl_form w(fx->ctx());
        QCOMPARE(w.objectName(), QStringLiteral("Tcwgl_form"));
        QCOMPARE(w.windowTitle(), QStringLiteral("财务管理"));
        QCOMPARE(w.size(), QSize(891, 710));
        DataGrid* grid = accountsGrid(w);
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(grid->view(), child<QTableView>(w, "cxGrid1DBTableView1"));
        QCOMPARE(paymentsGrid(w)->view(), child<QTableView>(w, "cxGrid2DBTableView1"));
        QCOMPARE(fieldTexts(*grid->query(), "序列号"), (QStringList{"A1", "A4", "A3", "A2", "A5", "A6"}));
        QStringList captions;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            captions << grid->model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(captions, QStringLiteral("记账时间 车号 姓名 业务项目 应收金额 已收金额 未收金额 收款期限 经办人 备注").split(QLatin1Char(' ')));
        // Row 3 is A2 and column 5 is 已收金额, so its 30 is shown with two decimals.
        QCOMPARE(grid->model()->index(3, 5).data().toString(), QStringLiteral("30.00"));
        QCOMPARE(grid->footerText(QStringLiteral("记账时间")), QStringLiteral("合计：6"));
        // The footers are the sums over the six accounts: receivable 100+100+100+0+50+10 = 360,
        // received 100+30+120+0+10+0 = 260, and outstanding 0+70-20+0+40+10 = 100.
        QCOMPARE(grid->footerText(QStringLiteral("应收金额")), QStringLiteral("应收:360.00"));
        QCOMPARE(grid->footerText(QStringLiteral("已收金额")), QStringLiteral("已收:260.00"));
        QCOMPARE(grid->footerText(QStringLiteral("未收金额")), QStringLiteral("未收:100.00"));
        auto* range = child<QComboBox>(w, "suiComboBox1");
        QVERIFY(!range->isEditable());
        // The range box is not editable and starts with no choice; only a choice made by the user
        // sets it.
        QCOMPARE(range->currentIndex(), -1);
        QCOMPARE(range->count(), 9);
        QCOMPARE(accountCommands(w), QStringLiteral("00000"));
        QCOMPARE(paymentsGrid(w)->model()->rowCount(), 0);
        QCOMPARE(paymentsGrid(w)->footerText(QStringLiteral("收款时间")), QStringLiteral("合计：0"));
        QStringList menu;
        for (QAction* a : grid->view()->actions())
            menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(menu, (QStringList{"单笔收款", "-", "添加应收", "作废", "打印", "导出"}));
    }

    void controlsByTheirNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("添加应收") << "suiButton1" << "添加应收";
        QTest::newRow("修改") << "suiButton2" << "修改";
        QTest::newRow("作废") << "suiButton3" << "作废";
        QTest::newRow("打印") << "suiButton4" << "打印";
        QTest::newRow("单笔应收") << "suiButton5" << "单笔应收";
        QTest::newRow("退出") << "suiButton6" << "退出";
    }
    // Each button is looked up by its object name, and its caption must be the one the row names.
    void controlsByTheirNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        Tcwgl_form w(fx->ctx());
        QCOMPARE(child<QPushButton>(w, name)->text(), caption);
    }

    // 未收金额 is red in heading, cells and footer; a row past its deadline
    // (or without one) is red whether settled or not.
    void redRules()
    {
        // Column 6 is 未收金额 in caption order and has a red heading, while column 5 has no
        // foreground at all. A1's deadline, 2025-06-01, is past even though A1 is settled, and A5
        // has no deadline. A2's deadline, 2099-12-31, leaves its plate cell without a colour, but
        // its outstanding cell is red anyway.
        Tcwgl_form w(fx->ctx());
        DataGrid* grid = accountsGrid(w);
        const QColor red(Qt::red);
        QCOMPARE(grid->model()->headerData(6, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), red);
        QVERIFY(!grid->model()->headerData(5, Qt::Horizontal, Qt::ForegroundRole).isValid());
        QCOMPARE(grid->footerColor(QStringLiteral("未收金额")), red);
        QVERIFY(grid->footerColor(QStringLiteral("应收金额")) != red);
        // Finds the query row with the serial and maps it through viewRow to the row the view
        // shows. It returns that cell's foreground, or an invalid QColor when the serial is not
        // listed or the cell has no colour.
        auto colour = [&](const QString& serial, int col) {
            data::Query* q = grid->query();
            for (int r = 0; r < q->recordCount(); ++r)
                if (q->value(r, q->columnIndex(QStringLiteral("序列号"))).toString() == serial)
                    return grid->view()->model()->index(grid->viewRow(r), col).data(Qt::ForegroundRole).value<QColor>();
            return QColor();
        };
        QCOMPARE(colour(QStringLiteral("A1"), 1), red); // settled, deadline past
        QCOMPARE(colour(QStringLiteral("A5"), 1), red); // no deadline
        QVERIFY(!colour(QStringLiteral("A2"), 1).isValid());
        QCOMPARE(colour(QStringLiteral("A2"), 6), red);
    }

    // Choices made with the arrow keys; the payments shown follow the account
    // still highlighted.
    void rangeChoices_data()
    {
        // The index is the position among the nine choices. 已结清 gives A1 and A4, whose outstanding
        // amount is 0. 未结清 gives A2, A3, A5 and A6, so A3's -20 counts as unsettled. The search
        // text given with a row narrows the choice too: 李四 with 未结清 leaves only A2.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("serials");
        QTest::newRow("最近30条记录") << 0 << "" << "A1 A2 A3 A4 A5 A6";
        QTest::newRow("已结清") << 1 << "" << "A1 A4";
        QTest::newRow("未结清") << 2 << "" << "A2 A3 A5 A6";
        QTest::newRow("未结清 by name") << 2 << "李四" << "A2";
        QTest::newRow("所有记录") << 8 << "" << "A1 A2 A3 A4 A5 A6";
    }
    void rangeChoices()
    {
        QFETCH(int, index);
        QFETCH(QString, search);
        QFETCH(QString, serials);
        Tcwgl_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The search text is set without typing, before the click, so that it is applied when the
        // range is chosen, not on its own.
        child<QLineEdit>(w, "suiEdit1")->setText(search);
        click(w, QStringLiteral("A2"));
        QCOMPARE(paymentsGrid(w)->model()->rowCount(), 2);
        chooseRange(w, index);
        QCOMPARE(child<QComboBox>(w, "suiComboBox1")->currentText(), child<QComboBox>(w, "suiComboBox1")->itemText(index));
        const QStringList shown = serials.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(listed(w), shown);
        // The account clicked stays current, with its payments, while the
        // list shows it; otherwise no account is current.
        const bool kept = shown.contains(QStringLiteral("A2"));
        // While A2 is still listed it stays current with its 2 payments (M1, M2) and every command
        // enabled. When the list drops it, no account is current and the commands turn off.
        QCOMPARE(paymentsGrid(w)->model()->rowCount(), kept ? 2 : 0);
        QCOMPARE(w.current().has_value(), kept);
        QCOMPARE(accountCommands(w), kept ? QStringLiteral("11111") : QStringLiteral("00000"));
        if (kept)
            QCOMPARE(w.current()->serial, QStringLiteral("A2"));
    }

    // Typing searches on every change, over name, vehicle number and
    // business item, whatever the range shows.
    void searchTyped()
    {
        // 已结清 is chosen first. "A" matches only the plate 冀A11111 of A1 and A4. Deleting it lists
        // all six, so an empty search is not limited to the chosen range. "B22" matches A2's
        // plate, and a lone quote matches O'Neil in A6 as a plain character.
        Tcwgl_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        chooseRange(w, 1);
        QCOMPARE(listed(w), (QStringList{"A1", "A4"}));
        auto* box = child<QLineEdit>(w, "suiEdit1");
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("A"));
        QCOMPARE(listed(w), (QStringList{"A1", "A4"}));
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(listed(w).size(), 6);
        QTest::keyClicks(box, QStringLiteral("B22"));
        QCOMPARE(listed(w), QStringList{"A2"});
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(listed(w).size(), 6);
        QTest::keyClicks(box, QStringLiteral("'"));
        QCOMPARE(listed(w), QStringList{"A6"});
        // type adds to the quote, giving "'保险". The box is then set to "保险" alone, which matches
        // A2's business item 保险费.
        type(box, QStringLiteral("保险"));
        QCOMPARE(box->text(), QStringLiteral("'保险"));
        box->setText(QStringLiteral("保险"));
        QCOMPARE(listed(w), QStringList{"A2"});
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!box->hasFocus());
    }

    // A click and the arrow keys make the highlighted row the current
    // account, with its payments. The list shows A1, A4, A3, A2, A5, A6.
    void highlightMakesTheCurrentAccount()
    {
        // Clicking A2 also writes its serial and its vehicle S2 into shared state. Its payments M1
        // and M2 make a footer of 20+10 = 30.00. In the listed order A1, A4, A3, A2, two Up
        // presses go A2→A3→A4, so A4 (0 outstanding, no payments) becomes current, and one more
        // reaches A1 with its payment M3.
        Tcwgl_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w, QStringLiteral("A2"));
        QCOMPARE(fx->state.SelectedSerial, QStringLiteral("A2"));
        QCOMPARE(fx->state.PickedVehicleSerial, QStringLiteral("S2"));
        QCOMPARE(accountCommands(w), QStringLiteral("11111"));
        DataGrid* payments = paymentsGrid(w);
        QCOMPARE(fieldTexts(*payments->query(), "序列号"), (QStringList{"M1", "M2"}));
        QCOMPARE(payments->footerText(QStringLiteral("收款时间")), QStringLiteral("合计：2"));
        QCOMPARE(payments->footerText(QStringLiteral("本次收款金额")), QStringLiteral("30.00"));
        QTest::keyClick(accountsGrid(w)->view(), Qt::Key_Up);
        QTest::keyClick(accountsGrid(w)->view(), Qt::Key_Up);
        QCOMPARE(w.current()->serial, QStringLiteral("A4"));
        QCOMPARE(w.current()->outstanding, QStringLiteral("0"));
        QCOMPARE(fx->state.SelectedSerial, QStringLiteral("A4"));
        QCOMPARE(fx->state.PickedVehicleSerial, QStringLiteral("S1"));
        QCOMPARE(payments->model()->rowCount(), 0);
        QTest::keyClick(accountsGrid(w)->view(), Qt::Key_Up);
        QCOMPARE(w.current()->serial, QStringLiteral("A1"));
        QCOMPARE(fieldTexts(*payments->query(), "序列号"), QStringList{"M3"});
    }

    // The void takes the account highlighted, keeps its payments and leaves
    // the account commands disabled until another row is chosen.
    void voidTheHighlightedAccount_data()
    {
        // Each row gives how the void is started, the serial expected to go, the question and the
        // log line. The keys row voids A4 because two Up presses after clicking A2 land on A4. The
        // range row chooses 未结清, which still lists A2, so A2 is still the one voided.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("voided");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("event");
        const QString a2 = QStringLiteral("是否要作废此账目信息吗？\n车号：冀B22222 姓名：李四\n业务项目：保险费 应收金额：100");
        const QString a2Event = QStringLiteral("作废账目，车号：冀B22222 应收金额：100 已收金额：30 未收金额：70");
        QTest::newRow("button") << "button" << "A2" << a2 << a2Event;
        QTest::newRow("menu") << "menu" << "A2" << a2 << a2Event;
        QTest::newRow("arrow keys after the click")
            << "keys" << "A4" << QStringLiteral("是否要作废此账目信息吗？\n车号：冀A11111 姓名：张三\n业务项目：罚款 应收金额：0")
            << QStringLiteral("作废账目，车号：冀A11111 应收金额：0 已收金额：0 未收金额：0");
        QTest::newRow("range chosen, still listed") << "range" << "A2" << a2 << a2Event;
    }
    void voidTheHighlightedAccount()
    {
        QFETCH(QString, how);
        QFETCH(QString, voided);
        QFETCH(QString, question);
        QFETCH(QString, event);
        ModalDriver driver;
        Tcwgl_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w, QStringLiteral("A2"));
        if (how == QLatin1String("keys")) {
            QTest::keyClick(accountsGrid(w)->view(), Qt::Key_Up);
            QTest::keyClick(accountsGrid(w)->view(), Qt::Key_Up);
        }
        if (how == QLatin1String("range"))
            chooseRange(w, 2); // 未结清
        if (how == QLatin1String("menu"))
            child<QAction>(w, "N3")->trigger();
        else
            button(w, "suiButton3")->click();
        QCOMPARE(driver.texts(), (QStringList{question, "作废成功！"}));
        QCOMPARE(driver.shown.first().kind, msg::Kind::Question);
        QCOMPARE(driver.shown.last().kind, msg::Kind::Info);
        // One account is gone, while A2's two payments stay in DM_CWMX: voiding deletes the
        // account row only.
        QCOMPARE(fx->count(QStringLiteral("DM_CWGL")), 5);
        QCOMPARE(fx->count(QStringLiteral("DM_CWGL"), QStringLiteral("序列号='%1'").arg(voided)), 0);
        QCOMPARE(fx->count(QStringLiteral("DM_CWMX"), QStringLiteral("上级序列号='A2'")), 2);
        QCOMPARE(fx->logged(), QStringList{event});
        QVERIFY(!listed(w).contains(voided));
        QCOMPARE(paymentsGrid(w)->model()->rowCount(), 0);
        QCOMPARE(accountCommands(w), QStringLiteral("00000"));
        // Nothing to pay or edit until another row is chosen.
        w.suiButton5Click();
        w.suiButton2Click();
        w.suiButton3Click();
        QCOMPARE(driver.modalsOpened, QStringList{});
        QCOMPARE(driver.shown.size(), 2);
        click(w, QStringLiteral("A3"));
        QCOMPARE(accountCommands(w), QStringLiteral("11111"));
    }

    void voidCancelled()
    {
        ModalDriver driver;
        // The driver answers the question No, so only the question is shown, the 6 rows stay, and
        // A5 stays current with every command on.
        driver.answer(false);
        Tcwgl_form w(fx->ctx());
        w.show();
        click(w, QStringLiteral("A5"));
        button(w, "suiButton3")->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(fx->count(QStringLiteral("DM_CWGL")), 6);
        QVERIFY(fx->logged().isEmpty());
        QCOMPARE(accountCommands(w), QStringLiteral("11111"));
    }

    void voidedElsewhereMeanwhile()
    {
        // A5 is deleted behind the window after it was clicked. The void then reports that nothing
        // was found and logs nothing. The count of 5 comes from the outside delete alone.
        ModalDriver driver;
        Tcwgl_form w(fx->ctx());
        w.show();
        click(w, QStringLiteral("A5"));
        fx->exec(QStringLiteral("delete from DM_CWGL where 序列号='A5'"));
        button(w, "suiButton3")->click();
        QCOMPARE(driver.texts().last(), QStringLiteral("找不到这个账目（可能已被作废），没有作废任何账目！"));
        QVERIFY(fx->logged().isEmpty());
        QCOMPARE(fx->count(QStringLiteral("DM_CWGL")), 5);
    }

    // After a sub-window the list shows what the drop-down or the search box
    // last chose, with the values stored now.
    void reloadKeepsTheChoice_data()
    {
        // A range index given as digits, or otherwise a search text.
        QTest::addColumn<QString>("choice"); // range index or search text
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("serials");
        QTest::newRow("已结清, then 添加应收") << "1" << "add" << "A1 A4 NEW";
        QTest::newRow("search, then 添加应收 from the menu") << "Z1" << "menu" << "NEW";
        QTest::newRow("未结清, then 单笔应收 settles A2") << "2" << "pay" << "A3 A5 A6";
    }
    void reloadKeepsTheChoice()
    {
        QFETCH(QString, choice);
        QFETCH(QString, command);
        QFETCH(QString, serials);
        ModalDriver driver;
        // Runs while the sub-window is open: it writes to DM_CWGL and returns the dialog's own
        // result. This lets the test check that the list reloaded afterwards shows the stored
        // values under the choice made before. NEW has 1 received of 1, so it is settled and its
        // plate 冀Z1 matches the search Z1. A2 paid to 0 leaves 未结清 with A3, A5 and A6.
        driver.onModal([&](QDialog* d) {
            if (command == QLatin1String("pay"))
                fx->exec(QStringLiteral("update DM_CWGL set 已收金额=100,未收金额=0 where 序列号='A2'"));
            else
                fx->exec(QStringLiteral("insert into DM_CWGL (序列号,车号,记账时间,应收金额,已收金额,未收金额) values ('NEW','冀Z1','2026-02-01',1,1,0)"));
            return int(d->result());
        });
        Tcwgl_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        bool isRange = false;
        // "1" and "2" parse as range indexes. "Z1" fails toInt, so it is typed into the search box
        // instead.
        const int index = choice.toInt(&isRange);
        if (isRange) {
            chooseRange(w, index);
        } else {
            auto* box = child<QLineEdit>(w, "suiEdit1");
            box->setFocus();
            QTest::keyClicks(box, choice);
        }
        if (command == QLatin1String("add"))
            button(w, "suiButton1")->click();
        else if (command == QLatin1String("menu"))
            child<QAction>(w, "N2")->trigger();
        else {
            click(w, QStringLiteral("A2"));
            button(w, "suiButton5")->click();
        }
        QCOMPARE(driver.modalsOpened.size(), 1);
        QCOMPARE(listed(w), serials.split(QLatin1Char(' ')));
        if (command == QLatin1String("pay"))
            QVERIFY(!w.current()); // settled: no longer listed, no longer current
    }

    // 修改 opens the editor with the amounts open to change only while
    // nothing has been received; it stays disabled until the next click.
    void editFlag_data()
    {
        // A6 and A4 have 0 received, so their amounts are editable even though A4's receivable is
        // 0. A2 has 30 received, so they are not.
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<bool>("editable");
        QTest::newRow("nothing received") << "A6" << "鲁E55555" << true;
        QTest::newRow("0 and 0") << "A4" << "冀A11111" << true;
        QTest::newRow("money received") << "A2" << "冀B22222" << false;
    }
    void editFlag()
    {
        QFETCH(QString, serial);
        QFETCH(QString, plate);
        QFETCH(bool, editable);
        ModalDriver driver;
        QStringList seen;
        // Used for both openings, the button and the double click. Each records the plate and
        // whether the receivable box is enabled, then rejects the dialog.
        auto look = [&](QDialog* d) {
            seen << child<QLineEdit>(d, "suiDBEdit1")->text()
                 << QString::number(child<QLineEdit>(d, "suiDBEdit4")->isEnabled());
            return int(QDialog::Rejected);
        };
        driver.onModal(look);
        driver.onModal(look);
        Tcwgl_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w, serial);
        button(w, "suiButton2")->click();
        // 修改 turns off once it has been used. The single click before the double click makes the
        // row current again, so the double click can open the editor a second time.
        QVERIFY(!button(w, "suiButton2")->isEnabled());
        // A double click: a click, then the second press.
        QTest::mouseClick(accountsGrid(w)->view()->viewport(), Qt::LeftButton, {}, cellOf(accountsGrid(w), serial));
        QTest::mouseDClick(accountsGrid(w)->view()->viewport(), Qt::LeftButton, {}, cellOf(accountsGrid(w), serial));
        QCOMPARE(driver.modalsOpened, (QStringList{"Tcwed_form", "Tcwed_form"}));
        // QString::number gives "1" or "0" for the flag, the same form the handler recorded
        // isEnabled in.
        const QString flag = QString::number(editable);
        QCOMPARE(seen, (QStringList{plate, flag, plate, flag}));
    }

    // 单笔应收 and 单笔收款 open the payment window for the account clicked
    // and stay disabled until the next click; the payment grid then shows
    // the account's payments with the one just booked.
    void paymentCommands()
    {
        // The first handler inserts a payment of 5 for A2 while the window is open. After 单笔应收 the
        // payment grid then shows 3 rows adding to 20+10+5 = 35.00, which proves it reloads.
        // Label4 shows the outstanding amount of the account clicked each time: 70 for A2, then
        // -20 for A3.
        ModalDriver driver;
        QStringList shown;
        auto look = [&](QDialog* d) {
            shown << child<QLabel>(d, "Label4")->text();
            return int(QDialog::Rejected);
        };
        driver.onModal([&](QDialog* d) {
            fx->exec(QStringLiteral("insert into DM_CWMX (序列号,上级序列号,收款时间,本次收款金额) values ('MNEW','A2','2026-12-12',5)"));
            return look(d);
        });
        driver.onModal(look);
        Tcwgl_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w, QStringLiteral("A2"));
        QCOMPARE(paymentsGrid(w)->model()->rowCount(), 2);
        button(w, "suiButton5")->click();
        QCOMPARE(paymentsGrid(w)->model()->rowCount(), 3);
        QCOMPARE(paymentsGrid(w)->footerText(QStringLiteral("本次收款金额")), QStringLiteral("35.00"));
        // After use, 单笔应收 and 单笔收款 are off while 修改 and 作废 stay on. This holds again after the
        // menu entry is used for A3.
        QCOMPARE(accountCommands(w), QStringLiteral("11001"));
        click(w, QStringLiteral("A3"));
        child<QAction>(w, "N1")->trigger();
        QCOMPARE(driver.modalsOpened, (QStringList{"Tcwmx_form", "Tcwmx_form"}));
        QCOMPARE(shown, (QStringList{"70", "-20"}));
        QCOMPARE(accountCommands(w), QStringLiteral("11001"));
    }

    // A double-click on a payment opens its statement; printing it prints
    // every payment of the account.
    void statementPrintsEveryPayment()
    {
        // The added 5.5 makes A2's payments 20+10+5.5 = 35.50. The first modal is the editor for
        // M2: its header, its amount of 10 shown disabled, and then its suiButton1 opens the
        // preview. The preview records 3 rows, the two memos and the Sum3 total on the last page.
        fx->installReports();
        fx->exec(QStringLiteral("insert into DM_CWMX (序列号,上级序列号,收款时间,本次收款金额,备注) values ('M4','A2','2025-12-28',5.5,'第三笔')"));
        ModalDriver driver;
        QStringList seen;
        driver.onModal([&](QDialog* d) {
            seen << child<QLabel>(d, "Label1")->text() << child<QLineEdit>(d, "suiDBEdit1")->text()
                 << QString::number(child<QLineEdit>(d, "suiDBEdit1")->isEnabled());
            child<QPushButton>(d, "suiButton1")->click();
            return int(QDialog::Rejected);
        });
        driver.onModal([&](QDialog* d) {
            auto* preview = qobject_cast<reports::ReportPreview*>(d);
            const reports::PreparedReport& r = preview->report();
            seen << QString::number(r.rowCount()) << r.tmpl().object(QStringLiteral("memo1"))->text
                 << r.tmpl().object(QStringLiteral("memo2"))->text;
            const reports::TextObject* sum = nullptr;
            // Searches every band for the object named Sum3, so the total is found whichever band
            // holds it.
            for (const reports::Band& b : r.tmpl().bands)
                for (const reports::TextObject& o : b.objects)
                    if (o.name == QLatin1String("Sum3"))
                        sum = &o;
            seen << r.textOf(*sum, -1, r.pageCount() - 1);
            // The printed page names every payment.
            if (samples::haveTool(QStringLiteral("pdftotext"))) {
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(fx->file(QStringLiteral("statement.pdf")));
                reports::applyPaper(r, printer);
                if (reports::printPages(r, printer)) {
                    const QString text = samples::pdfText(fx->file(QStringLiteral("statement.pdf")), 1);
                    for (const char* remark : {"宏达物流收款明细表", "第一笔", "第二笔", "第三笔", "35.50"})
                        if (!text.contains(QString::fromUtf8(remark)))
                            seen << QStringLiteral("not printed: ") + QString::fromUtf8(remark);
                } else {
                    seen << QStringLiteral("not printed");
                }
            }
            return int(QDialog::Rejected);
        });
        Tcwgl_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w, QStringLiteral("A2"));
        DataGrid* payments = paymentsGrid(w);
        QTest::mouseClick(payments->view()->viewport(), Qt::LeftButton, {}, cellOf(payments, QStringLiteral("M2")));
        QTest::mouseDClick(payments->view()->viewport(), Qt::LeftButton, {}, cellOf(payments, QStringLiteral("M2")));
        QCOMPARE(driver.modalsOpened, (QStringList{"Tcwmxed_form", "ReportPreview"}));
        QCOMPARE(seen, (QStringList{"车号：冀B22222 姓名：李四", "10", "0", "3", "宏达物流收款明细表", "车号：冀B22222 姓名：李四", "35.50"}));
        QVERIFY(driver.shown.isEmpty());
    }

    void printTheList()
    {
        // 打印 previews all 6 accounts. After 未结清 is chosen, the menu entry N4 previews 4, so
        // printing follows the list as shown.
        fx->installReports();
        ModalDriver driver;
        QStringList seen;
        driver.onModal([&](QDialog* d) {
            seen << QString::number(qobject_cast<reports::ReportPreview*>(d)->report().rowCount());
            return int(QDialog::Rejected);
        });
        driver.onModal([&](QDialog* d) {
            seen << QString::number(qobject_cast<reports::ReportPreview*>(d)->report().rowCount());
            return int(QDialog::Rejected);
        });
        Tcwgl_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        button(w, "suiButton4")->click();
        chooseRange(w, 2);
        child<QAction>(w, "N4")->trigger();
        QCOMPARE(seen, (QStringList{"6", "4"}));
        QVERIFY(driver.shown.isEmpty());
    }

    void exportTheListShown()
    {
        ModalDriver driver;
        Tcwgl_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        chooseRange(w, 1);
        const QString path = fx->file(QStringLiteral("财务.xlsx"));
        // Gives the path that the driver returns for the file prompt of the export.
        driver.answer(path);
        child<QAction>(w, "N5")->trigger();
        // The first entry the driver records has no text, and the second reports the path exported
        // to.
        QCOMPARE(driver.texts(), (QStringList{QString(), QStringLiteral("Excel文档导出到路径 ") + path + QStringLiteral(" 成功！")}));
        QVERIFY(samples::zipEntry(path, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"财务管理\"")));
        const QString sheet = samples::zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        // One header row plus the two settled accounts A1 and A4.
        QCOMPARE(sheet.count(QStringLiteral("<row ")), 1 + 2);
        // Every column of the list, the serials the grid does not show included.
        QVERIFY(sheet.contains(QStringLiteral("车序列号"))
                || samples::zipEntry(path, QStringLiteral("xl/sharedStrings.xml")).contains(QStringLiteral("车序列号")));
    }

    void exportOfAnEmptyList()
    {
        // With DM_CWGL emptied, the export shows an Error before any file prompt.
        fx->exec(QStringLiteral("delete from DM_CWGL"));
        ModalDriver driver;
        Tcwgl_form w(fx->ctx());
        child<QAction>(w, "N5")->trigger();
        QCOMPARE(driver.texts(), QStringList{"没有数据可供导出！"});
        QCOMPARE(driver.shown.first().kind, msg::Kind::Error);
    }

    // Footers over 20,000 accounts add up exactly to the cent (half cents
    // rounded away from zero), compared with a sum in whole ten-thousandths.
    void footersExactOverManyAccounts()
    {
        // 20000 accounts are generated in SQL with receivable (i%997)*1.0105+0.0005. The expected
        // total is built in whole ten-thousandths, (i%997)*10105+5 each (for i=1, 10110), summed
        // exactly as integers. Adding 50 before dividing by 100 rounds half a cent up; since every
        // value is positive, that is away from zero. The total is then split into yuan and two
        // padded cent digits.
        fx->exec(QStringLiteral("delete from DM_CWGL"));
        fx->exec(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i+1 from n where i<20000) "
            "insert into DM_CWGL (序列号,车号,记账时间,应收金额,已收金额,未收金额) "
            "select 'K'||i,'冀A'||i,'2026-01-01',(i%997)*1.0105+0.0005,(i%13)*0.1,(i%997)*1.0105+0.0005-(i%13)*0.1 from n"));
        qint64 receivable = 0;
        for (int i = 1; i <= 20000; ++i)
            receivable += (i % 997) * 10105 + 5;
        const qint64 cents = (receivable + 50) / 100;
        const QString expected = QStringLiteral("应收:%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
        Tcwgl_form w(fx->ctx());
        QCOMPARE(accountsGrid(w)->footerText(QStringLiteral("记账时间")), QStringLiteral("合计：20000"));
        QCOMPARE(accountsGrid(w)->footerText(QStringLiteral("应收金额")), expected);
    }

    // Sums show their two decimals after the words, and the columns are wide
    // enough for the whole footer text ("应收:193800.00", not "应收:193800").
    void footersOfWholeSumsKeepTheirDecimals()
    {
        // The sums are whole: receivable 150000+43800 = 193800, received 100000, outstanding
        // 50000+43800 = 93800. Each must still show ".00".
        fx->exec(QStringLiteral("delete from DM_CWGL"));
        fx->exec(QStringLiteral(
            "insert into DM_CWGL (序列号,车号,记账时间,应收金额,已收金额,未收金额) values "
            "('W1','冀A1','2026-01-01',150000,100000,50000),('W2','冀A2','2026-01-02',43800,0,43800)"));
        Tcwgl_form w(fx->ctx());
        DataGrid* grid = accountsGrid(w);
        QCOMPARE(grid->footerText(QStringLiteral("记账时间")), QStringLiteral("合计：2"));
        QCOMPARE(grid->footerText(QStringLiteral("应收金额")), QStringLiteral("应收:193800.00"));
        QCOMPARE(grid->footerText(QStringLiteral("已收金额")), QStringLiteral("已收:100000.00"));
        QCOMPARE(grid->footerText(QStringLiteral("未收金额")), QStringLiteral("未收:93800.00"));
        // Drawn whole: the columns are wide enough for their footers.
        for (int col : {4, 5, 6}) {
            const QString text = grid->footerText(grid->model()->columns()[col].field);
            QVERIFY2(QFontMetrics(grid->font()).horizontalAdvance(text) + 6 <= grid->view()->columnWidth(col), qPrintable(text));
        }
    }

    // 财务管理 opens a new finance window each time.
    void openedByTheCommand()
    {
        // Running command N16 twice opens the finance window modally twice, and no message is
        // shown.
        ModalDriver driver;
        QWidget opener;
        QVERIFY(commands::isBuilt(QStringLiteral("N16")));
        commands::run(QStringLiteral("N16"), &opener, fx->ctx());
        commands::run(QStringLiteral("N16"), &opener, fx->ctx());
        QCOMPARE(driver.modalsOpened, (QStringList{"Tcwgl_form", "Tcwgl_form"}));
        QCOMPARE(driver.shown.size(), 0);
    }

    void escCloses()
    {
        Tcwgl_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Esc sent while focus is in the search box still closes the window.
        QTest::keyClick(child<QLineEdit>(w, "suiEdit1"), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
};

// Creates the application and runs each private slot as a test. The moc include provides the
// Q_OBJECT code for the class declared here.
QTEST_MAIN(TestList)
#include "test_list.moc"
