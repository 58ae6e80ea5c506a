// Dates and numbers typed from the keyboard into the vehicle windows: a date
// arrives whole wherever the cursor starts, an impossible date or a number
// out of range is refused with a message naming the box and nothing is
// stored.
#include "controls.h"
#include "data/query.h"
#include "fixture.h"
#include "vehicles/carinfo_add.h"
#include "vehicles/carinfo_edit.h"
#include "vehicles/pl_fr.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace hb;

namespace {

// The window is shown and made active so that QTest key and mouse events reach its focus widget. A
// failing QVERIFY here returns only from this helper; the test is still marked failed.
void show(QDialog& w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// The user tabs into the box from the control before it in tab order.
void tabInto(QWidget* box)
{
    // Walks back past widgets that take no Tab focus or are hidden, so the Tab below reaches box
    // the way a user's Tab would.
    QWidget* before = box->previousInFocusChain();
    while (!(before->focusPolicy() & Qt::TabFocus) || !before->isVisible())
        before = before->previousInFocusChain();
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box);
}

// The user clicks the year of a date box.
void clickYear(QWidget* box)
{
    // A click 8 pixels from the left edge, at half height, is taken as a click on the year part,
    // so typing starts at the year.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QCOMPARE(QApplication::focusWidget(), box);
}

void typeInto(QWidget* window, const char* name, const QString& text)
{
    auto* box = child<QLineEdit>(window, name);
    // Selecting all first makes the typed text replace the box's content rather than being
    // inserted into it.
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

class TestDates : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // Reads the first carinfo row only; each test here inserts at most one vehicle, so that row is
    // the one under test.
    QString stored(const char* column)
    {
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        return q.text(QString::fromUtf8(column));
    }

private slots:
    void init() { fx = std::make_unique<ProgramDirFixture>(); }
    void cleanup() { fx.reset(); }

    // Three ways of reaching a date box (tabbing in, and clicking the year of two boxes) and a
    // slash form with one-digit month and day. Each date must arrive whole and be stored as
    // yyyy-MM-dd, e.g. 2025/3/8 as 2025-03-08.
    void entryStoresTypedDates()
    {
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        show(w);
        QWidget* joined = child<QWidget>(w, "cxDateEdit24"); // 挂靠日期
        tabInto(joined);
        QTest::keyClicks(joined, QStringLiteral("2024-05-20"));
        QWidget* permit = child<QWidget>(w, "cxDateEdit3"); // 营运证年审日期
        clickYear(permit);
        QTest::keyClicks(permit, QStringLiteral("2027-01-15"));
        QWidget* loan = child<QWidget>(w, "cxDateEdit17"); // 贷款发放日期, another form
        clickYear(loan);
        QTest::keyClicks(loan, QStringLiteral("2025/3/8"));
        // suiEdit1 and suiEdit3 are filled in every add test here, so the messages checked come
        // from the boxes under test.
        typeInto(&w, "suiEdit1", QStringLiteral("Li Si"));
        typeInto(&w, "suiEdit3", QStringLiteral("13800000000"));
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.texts(), QStringList{"车辆信息添加完毕！"});
        QCOMPARE(stored("挂靠日期"), QStringLiteral("2024-05-20"));
        QCOMPARE(stored("营运证年审日期"), QStringLiteral("2027-01-15"));
        QCOMPARE(stored("消费贷款日期"), QStringLiteral("2025-03-08"));
        QCOMPARE(stored("行车证注册日期"), QStringLiteral("1900-01-01")); // left alone: the empty date
    }

    // Three impossible dates (30 February, month 13, and 29 February 2023 typed without
    // separators), plus infinite, NaN and out-of-range numbers; named is the box label the message
    // must quote.
    void entryRefusesWrongInput_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("30 February") << "cxDateEdit1" << "2024-02-30" << "行车证注册日期";
        QTest::newRow("month 13") << "cxDateEdit5" << "2024-13-01" << "挂靠到期";
        QTest::newRow("trailer date") << "cxDateEdit10" << "20230229" << "挂车营运证年审日期";
        QTest::newRow("inf") << "suiEdit6" << "inf" << "吨位";
        QTest::newRow("1e305") << "suiEdit12" << "1e305" << "保险金额";
        QTest::newRow("-1e308") << "suiEdit17" << "-1e308" << "挂车吨位";
        QTest::newRow("nan") << "suiEdit22" << "nan" << "保费总额";
        QTest::newRow("beyond the range") << "suiEdit15" << "9999999999999999" << "贷款金额";
    }

    void entryRefusesWrongInput()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        show(w);
        typeInto(&w, "suiEdit1", QStringLiteral("Li Si"));
        typeInto(&w, "suiEdit3", QStringLiteral("13800000000"));
        auto* b = child<QLineEdit>(w, box);
        // The text box is focused directly, not by Tab or click, before its content is selected
        // and replaced.
        b->setFocus(Qt::TabFocusReason);
        b->selectAll();
        QTest::keyClicks(b, typed);
        child<QPushButton>(w, "suiButton1")->click();
        // The refused save stores no vehicle at all.
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 0);
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Error);
        // The message must contain the label, a full-width colon and the typed text in Chinese
        // quotes, e.g. 吨位：“inf”.
        QVERIFY2(driver.lastText().contains(QStringLiteral("%1：“%2”").arg(named, typed)), qPrintable(driver.lastText()));
        QCOMPARE(b->text(), typed); // kept for the user to correct
        // suiEdit0 must still read 10000 after the refused save.
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("suiEdit0"))->text(), QStringLiteral("10000"));
    }

    // The same kind of input in the edit window, where a Warning is expected instead of an Error
    // and the message must start with the quoted box; suiDBEdit13 is a plain text box that holds a
    // date.
    void editRefusesWrongInput_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        QTest::newRow("inf") << "suiDBEdit9" << "inf" << "主车吨位";
        QTest::newRow("-1e308") << "suiDBEdit9" << "-1e308" << "主车吨位";
        QTest::newRow("nan") << "suiDBEdit20" << "nan" << "交强险保险金额";
        QTest::newRow("impossible date") << "cxDBDateEdit1" << "2024-02-30" << "行车证注册日期";
        QTest::newRow("impossible date in a text box") << "suiDBEdit13" << "2024-13-01" << "挂靠日期";
    }

    void editRefusesWrongInput()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        // Known values for 姓名, 吨位, 保险金额1 and 行车证注册日期, read back at the end to prove the refused
        // save wrote none of them.
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,吨位,保险金额1,行车证注册日期) "
                                "values ('S1',10000,'张三',20,100,'2020-01-15')"));
        // The fixture's state names S1 as the vehicle that Tcarinfo_edit opens.
        fx->state.SelectedSerial = QStringLiteral("S1");
        fx->state.mayEdit = QStringLiteral("允许");
        ModalDriver driver;
        Tcarinfo_edit w(fx->ctx());
        show(w);
        typeInto(&w, "suiDBEdit2", QStringLiteral("x"));
        auto* b = child<QLineEdit>(w, box);
        // On a plain line edit, clickYear only focuses it; selectAll then makes the typed text
        // replace the whole old value.
        clickYear(b);
        b->selectAll();
        QTest::keyClicks(b, typed);
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Warning);
        QVERIFY2(driver.lastText().startsWith(QStringLiteral("%1：“%2”").arg(named, typed)), qPrintable(driver.lastText()));
        QVERIFY(w.isVisible()); // the window stays open with the input
        QCOMPARE(b->selectedText(), typed); // for the correction to replace
        QCOMPARE(stored("姓名"), QStringLiteral("张三"));
        QCOMPARE(stored("吨位"), QStringLiteral("20"));
        QCOMPARE(stored("保险金额1"), QStringLiteral("100"));
        QCOMPARE(stored("行车证注册日期"), QStringLiteral("2020-01-15"));
        // 挂靠日期 was never written, so it stays empty.
        QVERIFY(stored("挂靠日期").isEmpty());
    }

    // The text boxes of dates in the edit window take the forms a date box
    // takes.
    void editTextDateBoxes()
    {
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名) values ('S1',10000,'张三')"));
        fx->state.SelectedSerial = QStringLiteral("S1");
        fx->state.mayEdit = QStringLiteral("允许");
        ModalDriver driver;
        Tcarinfo_edit w(fx->ctx());
        show(w);
        typeInto(&w, "suiDBEdit13", QStringLiteral("2024/1/5"));
        typeInto(&w, "suiDBEdit26", QStringLiteral("20270630"));
        child<QPushButton>(w, "suiButton1")->click();
        QVERIFY(driver.shown.isEmpty());
        QCOMPARE(stored("挂靠日期"), QStringLiteral("2024-01-05"));
        QCOMPARE(stored("挂靠到期日期"), QStringLiteral("2027-06-30"));
    }

    void batchRefusesImpossibleDate()
    {
        // One selected vehicle with a known date, so a refused write shows as that date left in
        // place.
        fx->exec(QStringLiteral("insert into carinfo (序列号,选择,行车证年审日期) values ('A',1,'2020-01-01')"));
        ModalDriver driver;
        Tpl_form w(fx->ctx());
        show(w);
        QWidget* box = child<QWidget>(w, "cxDateEdit3");
        clickYear(box);
        QTest::keyClicks(box, QStringLiteral("2024-02-30"));
        child<QPushButton>(w, "suiButton10")->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Warning);
        // The message quotes the label 行车证审验日期, not the column name, followed by the typed text.
        QVERIFY2(driver.lastText().startsWith(QStringLiteral("行车证审验日期：“2024-02-30”")), qPrintable(driver.lastText()));
        QCOMPARE(stored("行车证年审日期"), QStringLiteral("2020-01-01"));

        // The next maintenance is not computed from a date that is none.
        QWidget* maintained = child<QWidget>(w, "cxDateEdit2");
        // The next-date box is read as a QLineEdit, so its text can be compared before and after.
        auto* next = child<QLineEdit>(w, "cxDateEdit8");
        const QString nextBefore = next->text();
        clickYear(maintained);
        QTest::keyClicks(maintained, QStringLiteral("2024-13-01"));
        // Tab leaves the maintenance box; since 2024-13-01 is no date, the next date must keep its
        // old text.
        QTest::keyClick(maintained, Qt::Key_Tab);
        QCOMPARE(next->text(), nextBefore);

        // Ctrl+A then Delete empties the next-date box; its button must then ask for a date,
        // adding a second message, and write nothing.
        QTest::keyClick(next, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(next, Qt::Key_Delete);
        child<QPushButton>(w, "suiButton13")->click();
        QCOMPARE(driver.lastText(), QStringLiteral("下次维护日期：请先填写日期！"));
        QCOMPARE(driver.shown.size(), 2);

        // After the refusal, a dotted form with a one-digit month and day is accepted: 2027.6.1 is
        // stored as 2027-06-01.
        clickYear(box);
        QTest::keyClicks(box, QStringLiteral("2027.6.1"));
        child<QPushButton>(w, "suiButton10")->click();
        QCOMPARE(driver.lastText(), QStringLiteral("行车证审验日期更新成功！"));
        QCOMPARE(stored("行车证年审日期"), QStringLiteral("2027-06-01"));
    }
};

QTEST_MAIN(TestDates)
#include "test_dates.moc"
