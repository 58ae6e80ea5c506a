// The account and payment windows worked with real keys: the new-account
// window (outstanding recomputed on leaving a box and on a save clicked
// straight after typing, its checks, the vehicle picked in it), the editing
// window (saved on leaving an amount, read-only cases) and the payment
// window (its rules, "退出" booking nothing).
#include "../practitioners/picker.h"
#include "accounts.h"
#include "controls.h"
#include "data/display.h"
#include "data/query.h"
#include "finance/cwad_fr.h"
#include "finance/cwed_fr.h"
#include "finance/cwmx_fr.h"
#include "widgets/datebox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace hb;

namespace {

// Shows the dialog without blocking and waits until it is the active window, so the key and mouse
// events sent after it reach its focused widget. A failed wait is recorded by QVERIFY, which
// returns only from this helper, so the calling test still runs on.
void showActive(QDialog& w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Types into a box reached by a click, as a user does, replacing its text.
void retype(QLineEdit* box, const QString& text)
{
    // The click gives the box focus first. selectAll then makes the typed keys replace the old
    // text, so a default "0" never stays in front of the new digits.
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Tab is sent to the box itself, so focus leaves it and whatever the window does on leaving a box
// runs: the outstanding amount is recomputed, or an edit is stored.
void pressTab(QWidget* box)
{
    QTest::keyClick(box, Qt::Key_Tab);
}

// Builds the current account that matches row A2 of accounts::add: serial A2, vehicle S2, plate,
// name, business item, and the amounts as text (receivable 100, received 30, outstanding 70). The
// payment window shows the outstanding amount it is given, so paymentWindowOpens expects "70".
CurrentAccount a2()
{
    return CurrentAccount{QStringLiteral("A2"), QStringLiteral("S2"), QStringLiteral("冀B22222"), QStringLiteral("李四"),
                          QStringLiteral("保险费"), QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("70")};
}

} // namespace

// Each test function, and each data row of it, gets a fresh fixture from init. The starting counts
// of 6 rows in DM_CWGL and 3 in DM_CWMX are what the tests compare against to show that nothing
// was stored.
class TestEntry : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // The columns of the row as shown, joined by the separator.
    QString stored(const QString& where, const QString& columns = QStringLiteral("应收金额,已收金额,未收金额"), QChar separator = u'/')
    {
        // Reads straight from DM_CWGL rather than from a window. The condition is put into the SQL
        // exactly as written, and only the row the query stands on after open is joined. If no row
        // matches, eof holds, the loop does not run and the result is "". For example, the
        // defaults give "100/30/70" for 序列号='A2'.
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select %1 from DM_CWGL where %2").arg(columns, where));
        q.open();
        QStringList shown;
        for (int c = 0; !q.eof() && c < q.columnCount(); ++c)
            shown << data::display::text(q.value(q.row(), c));
        return shown.join(separator);
    }

private slots:
    // Runs before every test. The user name 小王 becomes the default handler in the new-account
    // window and the stored 经办人. The carinfo row S7 (冀G77777, 周八) is the vehicle that
    // vehiclePickedHere picks.
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->state.userName = QStringLiteral("小王");
        accounts::add(*fx);
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,车号) values ('S7',10007,'周八','冀G77777')"));
    }
    // Drops the fixture after each test so that no row or log line carries over into the next one.
    void cleanup() { fx.reset(); }

    // Both dates default to the real current date, not accounts::today. The three amount boxes
    // start at "0", and the outstanding box is disabled because the window computes it.
    void newAccountOpens()
    {
        Tcwad_form w(fx->ctx());
        QCOMPARE(w.objectName(), QStringLiteral("Tcwad_form"));
        QCOMPARE(w.windowTitle(), QStringLiteral("新增账目"));
        QCOMPARE(child<DateBox>(w, "cxDateEdit1")->date(), QDate::currentDate());
        QCOMPARE(child<DateBox>(w, "cxDateEdit2")->date(), QDate::currentDate());
        QCOMPARE(child<QLineEdit>(w, "suiEdit7")->text(), QStringLiteral("小王"));
        for (const char* box : {"suiEdit4", "suiEdit5", "suiEdit6"})
            QCOMPARE(child<QLineEdit>(w, box)->text(), QStringLiteral("0"));
        QVERIFY(!child<QLineEdit>(w, "suiEdit6")->isEnabled());
        QCOMPARE(child<QPushButton>(w, "suiButton3")->text(), QStringLiteral("选择车辆"));
    }

    // Enter walks the tab order, through the remarks box without a line break.
    void enterWalksTheBoxes()
    {
        // Eleven Returns are sent starting from suiEdit1, and the focus holder is recorded before
        // each press, so the 11th press moves focus to suiButton3. Return on suiButton1 and
        // suiButton2 must only move focus: the count of 6 rows shows that no save happened, and
        // the empty memo shows that Return added no line break.
        Tcwad_form w(fx->ctx());
        showActive(w);
        child<QLineEdit>(w, "suiEdit1")->setFocus();
        QStringList order;
        for (int i = 0; i < 11; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(order, QStringLiteral("suiEdit1 suiEdit2 cxDateEdit1 cxDateEdit2 suiEdit3 suiEdit4 suiEdit5 suiMemo1 suiEdit7 "
                                       "suiButton1 suiButton2").split(QLatin1Char(' ')));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("suiButton3"));
        QVERIFY(child<QPlainTextEdit>(w, "suiMemo1")->toPlainText().isEmpty());
        QCOMPARE(fx->count(QStringLiteral("DM_CWGL")), 6);
    }

    // The outstanding amount follows on leaving either amount box.
    void outstandingOnLeaving_data()
    {
        // Each row gives a receivable, a received amount and the outstanding text expected:
        // 100-30=70, 100-0.5=99.5, and 100-120=-20. The negative result is still shown here; it is
        // refused only on save.
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("outstanding");
        QTest::newRow("whole") << "100" << "30" << "70";
        QTest::newRow("half") << "100" << "0.5" << "99.5";
        QTest::newRow("negative") << "100" << "120" << "-20";
    }
    void outstandingOnLeaving()
    {
        QFETCH(QString, receivable);
        QFETCH(QString, received);
        QFETCH(QString, outstanding);
        // After the receivable is typed and Tab is pressed, received is still 0, so the
        // outstanding box shows the receivable itself (for example 100-0=100). The tab order then
        // puts focus in suiEdit5, which is checked before typing into it.
        Tcwad_form w(fx->ctx());
        showActive(w);
        auto* box4 = child<QLineEdit>(w, "suiEdit4");
        retype(box4, receivable);
        pressTab(box4);
        QCOMPARE(child<QLineEdit>(w, "suiEdit6")->text(), receivable);
        auto* box5 = child<QLineEdit>(w, "suiEdit5");
        QVERIFY(box5->hasFocus());
        // Clears the "0" default that the box was holding when Tab reached it, so the received
        // amount is exactly the typed text.
        box5->selectAll();
        QTest::keyClicks(box5, received);
        pressTab(box5);
        QCOMPARE(child<QLineEdit>(w, "suiEdit6")->text(), outstanding);
    }

    // "保存" clicked straight after typing an amount stores the recomputed
    // outstanding amount; the vehicle is none unless picked here.
    void saveStraightAfterTyping()
    {
        // Puts a vehicle serial in shared state as if a vehicle had been picked in another window.
        // The stored 车序列号 must still be empty, which shows that the window uses only a vehicle
        // picked through its own button.
        fx->state.PickedVehicleSerial = QStringLiteral("CLICKED-ELSEWHERE");
        // Catches the messages the window shows during the test. texts() gives them in the order
        // they appeared.
        ModalDriver driver;
        Tcwad_form w(fx->ctx());
        showActive(w);
        retype(child<QLineEdit>(w, "suiEdit1"), QStringLiteral("JI-F1"));
        child<QLineEdit>(w, "suiEdit3")->setText(QStringLiteral("挂靠费"));
        retype(child<QLineEdit>(w, "suiEdit5"), QStringLiteral("30"));
        // The receivable is typed last and the click follows with no Tab, so the save itself must
        // recompute the outstanding amount: 100.10-30 = 70.1. It is stored and read back as
        // "100.1/30/70.1", without the trailing zero.
        retype(child<QLineEdit>(w, "suiEdit4"), QStringLiteral("100.10"));
        QTest::mouseClick(child<QPushButton>(w, "suiButton1"), Qt::LeftButton);
        QCOMPARE(driver.texts(), QStringList{"保存成功！"});
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(stored(QStringLiteral("车号='JI-F1'")), QStringLiteral("100.1/30/70.1"));
        // The vehicle serial and the bill number are empty, the handler is the user set in init,
        // and the booking date is today in ISO form.
        QCOMPARE(stored(QStringLiteral("车号='JI-F1'"), QStringLiteral("车序列号,单号,经办人,记账时间"), u'|'),
                 QStringLiteral("||小王|") + QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(fx->logged(), QStringList{"新增还款信息，车号：JI-F1 应收金额：100.1 实收金额：30 未收金额：70.1"});
    }

    // The driver answers the vehicle picker by choosing S7. The window then fills in the plate and
    // name from carinfo, moves focus to the business-item box, and the save stores S7 as 车序列号.
    void vehiclePickedHere()
    {
        ModalDriver driver;
        driver.onModal(clickInPicker(QStringLiteral("S7")));
        Tcwad_form w(fx->ctx());
        showActive(w);
        child<QPushButton>(w, "suiButton3")->click();
        QCOMPARE(child<QLineEdit>(w, "suiEdit1")->text(), QStringLiteral("冀G77777"));
        QCOMPARE(child<QLineEdit>(w, "suiEdit2")->text(), QStringLiteral("周八"));
        QVERIFY(child<QLineEdit>(w, "suiEdit3")->hasFocus());
        QTest::keyClicks(child<QLineEdit>(w, "suiEdit3"), QStringLiteral("fee"));
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(stored(QStringLiteral("车号='冀G77777'"), QStringLiteral("车序列号,姓名,业务项目"), u'|'),
                 QStringLiteral("S7|周八|fee"));
    }

    // Wrong entries: the message, and nothing stored.
    void refused_data()
    {
        // The rows are an outstanding amount of -20 (100 received 120), an empty plate, and a
        // receivable with the letter O in it. Only the last one gets its own number message, and
        // that message is expected twice for the single click on 保存.
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QStringList>("texts");
        const QString wrong = QStringLiteral("信息填写有误，不能进行添加！");
        QTest::newRow("outstanding -20") << "JI-F1" << "100" << "120" << QStringList{wrong};
        QTest::newRow("no vehicle number") << "" << "100" << "0" << QStringList{wrong};
        QTest::newRow("receivable no number")
            << "JI-F1" << "1O0" << "0"
            << QStringList{"应收金额：“1O0”不是有效的数字", "应收金额：“1O0”不是有效的数字"};
    }
    // Each refused case must end with a Warning, add no row and no log line, and leave the window
    // open so the entry can be corrected.
    void refused()
    {
        QFETCH(QString, plate);
        QFETCH(QString, receivable);
        QFETCH(QString, received);
        QFETCH(QStringList, texts);
        ModalDriver driver;
        Tcwad_form w(fx->ctx());
        showActive(w);
        child<QLineEdit>(w, "suiEdit1")->setText(plate);
        child<QLineEdit>(w, "suiEdit3")->setText(QStringLiteral("挂靠费"));
        retype(child<QLineEdit>(w, "suiEdit5"), received);
        retype(child<QLineEdit>(w, "suiEdit4"), receivable);
        QTest::mouseClick(child<QPushButton>(w, "suiButton1"), Qt::LeftButton);
        QCOMPARE(driver.texts(), texts);
        QCOMPARE(driver.shown.last().kind, msg::Kind::Warning);
        QCOMPARE(fx->count(QStringLiteral("DM_CWGL")), 6);
        QVERIFY(fx->logged().isEmpty());
        QVERIFY(w.isVisible());
    }

    // With both amounts left at their default 0 the save is accepted and stores 0/0/0, unlike the
    // -20 outstanding amount refused above.
    void zeroAndZeroIsSettled()
    {
        ModalDriver driver;
        Tcwad_form w(fx->ctx());
        showActive(w);
        child<QLineEdit>(w, "suiEdit1")->setText(QStringLiteral("JI-F0"));
        child<QLineEdit>(w, "suiEdit3")->setText(QStringLiteral("登记"));
        QTest::mouseClick(child<QPushButton>(w, "suiButton1"), Qt::LeftButton);
        QCOMPARE(stored(QStringLiteral("车号='JI-F0'")), QStringLiteral("0/0/0"));
    }

    // The 退出 button and Esc in a box are both checked, each with a plate already typed.
    void exitStoresNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("退出") << false;
        QTest::newRow("Esc") << true;
    }
    // Either way the window hides and DM_CWGL keeps its 6 rows, so a typed plate alone is never
    // stored.
    void exitStoresNothing()
    {
        QFETCH(bool, escape);
        Tcwad_form w(fx->ctx());
        showActive(w);
        retype(child<QLineEdit>(w, "suiEdit1"), QStringLiteral("JI-F1"));
        if (escape)
            QTest::keyClick(child<QLineEdit>(w, "suiEdit1"), Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(w, "suiButton2"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(fx->count(QStringLiteral("DM_CWGL")), 6);
    }

    // Editing an account without payments: leaving an amount box stores the
    // amounts and the outstanding amount at once, even when 退出 follows.
    void editSavedOnLeavingAnAmount()
    {
        // A6 has nothing received, and it is opened with the amounts editable (the third
        // argument). Leaving the receivable box at 25.5 stores 25.5/0/25.5 at once, together with
        // the business item "deposit" typed just before. So 退出 afterwards still finds the change
        // stored, with no message and no log line.
        ModalDriver driver;
        Tcwed_form w(fx->ctx(), QStringLiteral("A6"), true);
        QCOMPARE(w.windowTitle(), QStringLiteral("账目修改"));
        showActive(w);
        QCOMPARE(child<QLineEdit>(w, "suiDBEdit1")->text(), QStringLiteral("鲁E55555"));
        QCOMPARE(child<QLineEdit>(w, "suiDBEdit7")->maxLength(), 11);
        retype(child<QLineEdit>(w, "suiDBEdit3"), QStringLiteral("deposit"));
        retype(child<QLineEdit>(w, "suiDBEdit4"), QStringLiteral("25.5"));
        pressTab(child<QLineEdit>(w, "suiDBEdit4"));
        QCOMPARE(child<QLineEdit>(w, "suiDBEdit6")->text(), QStringLiteral("25.5"));
        QTest::mouseClick(child<QPushButton>(w, "suiButton2"), Qt::LeftButton);
        QCOMPARE(stored(QStringLiteral("序列号='A6'"), QStringLiteral("应收金额,已收金额,未收金额,业务项目"), u'/'),
                 QStringLiteral("25.5/0/25.5/deposit"));
        QVERIFY(driver.shown.isEmpty());
        QVERIFY(fx->logged().isEmpty());
    }

    // A received amount of 4 against the receivable of 10 is stored on 保存 with the outstanding
    // amount 10-4 = 6.
    void editSave()
    {
        ModalDriver driver;
        Tcwed_form w(fx->ctx(), QStringLiteral("A6"), true);
        showActive(w);
        retype(child<QLineEdit>(w, "suiDBEdit5"), QStringLiteral("4"));
        QTest::mouseClick(child<QPushButton>(w, "suiButton1"), Qt::LeftButton);
        QCOMPARE(driver.texts(), QStringList{"保存成功！"});
        QCOMPARE(stored(QStringLiteral("序列号='A6'")), QStringLiteral("10/4/6"));
    }

    // "ten" is refused as soon as the box is left, with the number message, and A6 keeps its
    // stored 10/0/10.
    void editAmountNoNumber()
    {
        ModalDriver driver;
        Tcwed_form w(fx->ctx(), QStringLiteral("A6"), true);
        showActive(w);
        retype(child<QLineEdit>(w, "suiDBEdit4"), QStringLiteral("ten"));
        pressTab(child<QLineEdit>(w, "suiDBEdit4"));
        QCOMPARE(driver.texts(), QStringList{"应收金额：“ten”不是有效的数字"});
        QCOMPARE(stored(QStringLiteral("序列号='A6'")), QStringLiteral("10/0/10"));
    }

    // Read-only cases: money received (every box disabled) and a user who
    // may not change records; "保存" still reports success.
    void editReadOnly_data()
    {
        // The first row passes false as the amounts flag, which is the case of A2 with 30
        // received. The second passes true but sets the user's right to 不允许. In both rows typing 9
        // and saving reports success while the row stays 100/30/70.
        QTest::addColumn<bool>("amountsEditable");
        QTest::addColumn<QString>("mayEdit");
        QTest::newRow("money received") << false << "允许";
        QTest::newRow("user may not edit") << true << "不允许";
    }
    void editReadOnly()
    {
        QFETCH(bool, amountsEditable);
        QFETCH(QString, mayEdit);
        // Set before the window is built, so the window sees this user's right from the start.
        fx->state.mayEdit = mayEdit;
        ModalDriver driver;
        Tcwed_form w(fx->ctx(), QStringLiteral("A2"), amountsEditable);
        showActive(w);
        auto* box = child<QLineEdit>(w, "suiDBEdit4");
        QCOMPARE(box->isEnabled(), amountsEditable);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(box, QStringLiteral("9"));
        pressTab(box);
        QTest::mouseClick(child<QPushButton>(w, "suiButton1"), Qt::LeftButton);
        QCOMPARE(driver.texts(), QStringList{"保存成功！"});
        QCOMPARE(stored(QStringLiteral("序列号='A2'")), QStringLiteral("100/30/70"));
    }

    // Label4 shows the outstanding amount carried by a2(), "70". The date starts at today and the
    // amount box at "0".
    void paymentWindowOpens()
    {
        Tcwmx_form w(fx->ctx(), a2());
        QCOMPARE(w.windowTitle(), QStringLiteral("单笔收款"));
        QCOMPARE(child<QLabel>(w, "Label4")->text(), QStringLiteral("70"));
        QCOMPARE(child<DateBox>(w, "cxDateEdit1")->date(), QDate::currentDate());
        QCOMPARE(child<QLineEdit>(w, "suiEdit1")->text(), QStringLiteral("0"));
    }

    // The payment rules as the user meets them.
    void payment_data()
    {
        // Worked against A2 (100/30/70). "0" is refused, while "0.00" is booked and leaves the
        // amounts unchanged. "-10" lowers received to 20 and raises outstanding to 80. "80" is
        // above the 70 outstanding, so it is warned about, then booked: 30+80=110 received and
        // 100-110=-10 outstanding.
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("stored");
        const QString above = QStringLiteral("本次收款不能大于未收款！");
        QTest::newRow("0 refused") << "0" << QStringList{"本次收款不能为0！"} << "100/30/70";
        QTest::newRow("0.00 booked") << "0.00" << QStringList{"保存成功！"} << "100/30/70";
        QTest::newRow("-10 booked") << "-10" << QStringList{"保存成功！"} << "100/20/80";
        QTest::newRow("above: warned, booked") << "80" << QStringList{above, "保存成功！"} << "100/110/-10";
        QTest::newRow("no number")
            << "8o" << QStringList{"本次收款：“8o”不是有效的数字"} << "100/30/70";
        QTest::newRow("a fifth decimal refused")
            << "0.00001" << QStringList{"本次收款：“0.00001”最多只能有四位小数（金额精确到 0.0001）"} << "100/30/70";
        // 30 + 99999999999.99 = 100000000029.99, which is above the limit of 100000000000. This
        // comes after the above-outstanding warning, and nothing is booked.
        QTest::newRow("received beyond the money range")
            << "99999999999.99"
            << QStringList{above, "本次收款：已收金额将为 100000000029.99，超出范围（绝对值不能大于 100000000000）\n本次收款没有保存。"}
            << "100/30/70";
    }

    // A refused amount gets the focus with its text selected: the corrected
    // amount typed next replaces it.
    void refusedPaymentRetyped()
    {
        // After the refusal the box has focus with its text selected, so the keys "20" replace
        // "0.00001" without a click. A2 then holds 30+20 = 50 received and 100-50 = 50
        // outstanding, and the log names today's date and the amount.
        ModalDriver driver;
        Tcwmx_form w(fx->ctx(), a2());
        showActive(w);
        auto* box = child<QLineEdit>(w, "suiEdit1");
        retype(box, QStringLiteral("0.00001"));
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.texts(), QStringList{"本次收款：“0.00001”最多只能有四位小数（金额精确到 0.0001）"});
        QVERIFY(box->hasFocus());
        QTest::keyClicks(box, QStringLiteral("20"));
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.texts().last(), QStringLiteral("保存成功！"));
        QCOMPARE(stored(QStringLiteral("序列号='A2'")), QStringLiteral("100/50/50"));
        QCOMPARE(fx->logged().last(), QStringLiteral("新增明细信息，收款时间：%1 本次收款：20").arg(QDate::currentDate().toString(Qt::ISODate)));
    }
    // For each row, the messages must match, A2's stored amounts must match, A2's payments must go
    // from 2 to 3 only when the booking succeeded, and the window must close only then.
    void payment()
    {
        QFETCH(QString, amount);
        QFETCH(QStringList, texts);
        QFETCH(QString, stored);
        ModalDriver driver;
        Tcwmx_form w(fx->ctx(), a2());
        showActive(w);
        auto* box = child<QLineEdit>(w, "suiEdit1");
        retype(box, amount);
        pressTab(box);
        QTest::mouseClick(child<QPushButton>(w, "suiButton1"), Qt::LeftButton);
        QCOMPARE(driver.texts(), texts);
        QCOMPARE(this->stored(QStringLiteral("序列号='A2'")), stored);
        // A payment counts as booked when the last message is the success text. This covers the
        // above-outstanding row, whose warning comes first.
        const bool booked = texts.last() == QStringLiteral("保存成功！");
        QCOMPARE(fx->count(QStringLiteral("DM_CWMX"), QStringLiteral("上级序列号='A2'")), booked ? 3 : 2);
        QCOMPARE(w.isVisible(), !booked);
    }

    void paymentExitBooksNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("退出") << false;
        QTest::newRow("Esc") << true;
    }
    // 退出 and Esc both give a Rejected result. The total of 3 payments and A2's 100/30/70 show that
    // the typed 20 was not booked.
    void paymentExitBooksNothing()
    {
        QFETCH(bool, escape);
        ModalDriver driver;
        Tcwmx_form w(fx->ctx(), a2());
        showActive(w);
        auto* box = child<QLineEdit>(w, "suiEdit1");
        retype(box, QStringLiteral("20"));
        if (escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(w, "suiButton2"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(fx->count(QStringLiteral("DM_CWMX")), 3);
        QCOMPARE(stored(QStringLiteral("序列号='A2'")), QStringLiteral("100/30/70"));
    }

    // A2's row is deleted before the window opens, while a2() still carries its values. Saving
    // must then report that the account is not found and book nothing; the 3 DM_CWMX rows stay,
    // since only DM_CWGL was deleted.
    void paymentForAVoidedAccount()
    {
        fx->exec(QStringLiteral("delete from DM_CWGL where 序列号='A2'"));
        ModalDriver driver;
        Tcwmx_form w(fx->ctx(), a2());
        showActive(w);
        retype(child<QLineEdit>(w, "suiEdit1"), QStringLiteral("20"));
        QTest::mouseClick(child<QPushButton>(w, "suiButton1"), Qt::LeftButton);
        QCOMPARE(driver.texts(), QStringList{"找不到这个账目（可能已被作废），本次收款没有保存！"});
        QCOMPARE(fx->count(QStringLiteral("DM_CWMX")), 3);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot as a test.
// The moc include provides the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestEntry)
#include "test_entry.moc"
