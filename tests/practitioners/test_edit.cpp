// The practitioner edit window: the record shown, the vehicle changed only
// by a pick in this window, saving without a change, the read-only user, the
// age rule, a record deleted meanwhile and a save that fails as a whole.
#include "controls.h"
#include "fixture.h"
#include "picker.h"
#include "practitioners/cyed_fr.h"
#include "widgets/datebox.h"
#include "widgets/photobox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace hb;

// Each test gets a fresh fixture with two vehicles and the practitioners P1 and P2. Tcyed_form
// opens on P1 because init leaves P1 as the selected serial in the shared state. cleanup destroys
// the fixture, so no rows or state reach the next test.
class TestEdit : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // Reads one column expression for P1 as text, so several columns can be checked at once by
    // joining them with ||. For example, 车序列号 || '/' || 所驾车号 gives S1/冀A11111 right after init.
    QString stored(const char* columns)
    {
        return fx->scalar(QStringLiteral("select %1 from DM_CYRY where 序列号='P1'").arg(QString::fromUtf8(columns))).toString();
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        // Editing is allowed by default; mayEditFlag overrides this to check the read-only cases.
        fx->state.mayEdit = QStringLiteral("允许");
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,车号) values "
                                "('S1',10000,'张三','冀A11111'),('S2',10001,'李四','冀B22222')"));
        // P2 has the other vehicle and a null expiry; the vehicle test checks that saving P1
        // leaves P2 as seeded.
        fx->exec(QStringLiteral(
            "insert into DM_CYRY (序列号,车序列号,所驾车号,档案号,姓名,性别,年龄,身份证号,驾驶证号,从业资格,电话,从业资格有效期) values "
            "('P1','S1','冀A11111','C1','王师傅','男',40,'130102','JZ-1','押运员','13900000001','2027-01-31'),"
            "('P2','S2','冀B22222','C2','李师傅','女',35,'130103','JZ-2','押运员','139',NULL)"));
        // The edit window loads the record this serial names, so it must be set before any
        // Tcyed_form is built.
        fx->state.SelectedSerial = QStringLiteral("P1");
    }
    void cleanup() { fx.reset(); }

    void showsTheSelectedRecord()
    {
        Tcyed_form w(fx->ctx());
        QCOMPARE(w.objectName(), QStringLiteral("Tcyed_form"));
        QCOMPARE(w.windowTitle(), QStringLiteral("从业人员修改"));
        QCOMPARE(child<QLabel>(w, "Label1")->text(), QStringLiteral("从业人员档案修改"));
        // The plate is shown in a disabled box, so the vehicle can change only through the picker
        // button.
        QCOMPARE(child<QLineEdit>(w, "suiEdit1")->text(), QStringLiteral("冀A11111"));
        QVERIFY(!child<QLineEdit>(w, "suiEdit1")->isEnabled());
        QCOMPARE(child<QLineEdit>(w, "suiDBEdit2")->text(), QStringLiteral("王师傅"));
        QCOMPARE(child<QLineEdit>(w, "suiDBEdit3")->text(), QStringLiteral("40"));
        // The gender box shows the stored value although it has no items to choose from.
        QCOMPARE(child<QComboBox>(w, "suiDBComboBox1")->currentText(), QStringLiteral("男"));
        QCOMPARE(child<QComboBox>(w, "suiDBComboBox1")->count(), 0);
        QCOMPARE(child<QComboBox>(w, "suiDBComboBox2")->currentText(), QStringLiteral("押运员"));
        // The phone box accepts at most 11 characters.
        QCOMPARE(child<QLineEdit>(w, "suiDBEdit7")->maxLength(), 11);
        QCOMPARE(child<DateBox>(w, "cxDBDateEdit1")->date(), QDate(2027, 1, 31));
        // The driving permit number is not shown.
        for (QLineEdit* box : w.findChildren<QLineEdit*>())
            QVERIFY(box->text() != QStringLiteral("JZ-1"));
    }

    // Each row gives the picker openings in order, whether the name is changed, and P1's expected
    // 车序列号/所驾车号/姓名 after saving. Rows without a pick keep S1/冀A11111. The last pick wins even when
    // a later opening closes without a click, so {"S2", ""} stores S2/冀B22222.
    void vehicle_data()
    {
        QTest::addColumn<QStringList>("picks"); // picker openings; "" closes without a click
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("stored"); // 车序列号/所驾车号/姓名
        QTest::newRow("box changed, vehicle not") << QStringList{} << true << "S1/冀A11111/王师傅改";
        QTest::newRow("picker closed without a click") << QStringList{""} << true << "S1/冀A11111/王师傅改";
        QTest::newRow("vehicle picked") << QStringList{"S2"} << false << "S2/冀B22222/王师傅";
        QTest::newRow("vehicle picked and box changed") << QStringList{"S2"} << true << "S2/冀B22222/王师傅改";
        QTest::newRow("picked, then closed without a click") << QStringList{"S2", ""} << false << "S2/冀B22222/王师傅";
    }
    void vehicle()
    {
        QFETCH(QStringList, picks);
        QFETCH(bool, rename);
        QFETCH(QString, stored);
        // These leftover values never show up in the expected results, so the window must not take
        // either of them as a pick.
        fx->state.PickedVehicleSerial = QStringLiteral("S1"); // the list's click
        fx->state.PickedVehiclePlate = QStringLiteral("冀Z00000"); // another window's pick
        ModalDriver driver;
        // One picker handler is queued for each button click below, in the same order.
        for (const QString& serial : picks)
            driver.onModal(clickInPicker(serial));
        Tcyed_form w(fx->ctx());
        w.show();
        for (int i = 0; i < picks.size(); ++i)
            child<QPushButton>(w, "suiButton3")->click();
        if (rename) {
            auto* name = child<QLineEdit>(w, "suiDBEdit2");
            // Moves the cursor to the end so the typed character is appended, turning 王师傅 into
            // 王师傅改.
            name->end(false);
            type(name, QStringLiteral("改"));
        }
        child<QPushButton>(w, "suiButton1")->click();
        // Exactly one message, the success text, is shown, and the dialog closes as accepted.
        QCOMPARE(driver.texts(), QStringList{"保存成功！"});
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(this->stored("车序列号 || '/' || 所驾车号 || '/' || 姓名"), stored);
        // P2 keeps its own vehicle and name, so the save touches only P1's row.
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY"), QStringLiteral("序列号='P2' and 所驾车号='冀B22222' and 姓名='李师傅'")), 1);
        // Saving an edit writes no log row.
        QCOMPARE(fx->count(QStringLiteral("LOG")), 0);
    }

    // The vehicle columns stay as stored, even when another window changed
    // them after this one showed its plate.
    void unchangedVehicleIsNotWritten()
    {
        ModalDriver driver;
        Tcyed_form w(fx->ctx());
        // The row changes after the window has read it, so the window still holds S1/冀A11111 when
        // the address is saved.
        fx->exec(QStringLiteral("update DM_CYRY set 车序列号='S9',所驾车号='冀C99999' where 序列号='P1'"));
        type(child<QLineEdit>(w, "suiDBEdit8"), QStringLiteral("石家庄"));
        child<QPushButton>(w, "suiButton1")->click();
        if (test::onServer()) {
            // Several PCs: a row changed since the window read it is not
            // saved over; the user opens it again.
            QVERIFY2(driver.lastText().startsWith(QStringLiteral("该记录已被其他用户修改，请重新打开后再修改。")),
                     qPrintable(driver.lastText()));
            QCOMPARE(stored("车序列号 || '/' || 所驾车号"), QStringLiteral("S9/冀C99999"));
            return;
        }
        // Locally the address is stored, and the vehicle columns keep the values written after the
        // window opened.
        QCOMPARE(stored("车序列号 || '/' || 所驾车号 || '/' || 地址"), QStringLiteral("S9/冀C99999/石家庄"));
    }

    void saveWithoutChange()
    {
        ModalDriver driver;
        Tcyed_form w(fx->ctx());
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.texts(), QStringList{"保存成功！"});
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // A save with no change still reports success, and the name and plate are as seeded.
        QCOMPARE(stored("姓名 || 所驾车号"), QStringLiteral("王师傅冀A11111"));
        // The age is compared as a number, so it must still read 40 after a save that did not
        // touch the box.
        QCOMPARE(fx->scalar(QStringLiteral("select 年龄 from DM_CYRY where 序列号='P1'")).toDouble(), 40.0);
    }

    // Only the exact text 不允许 makes the window read-only; 允许 and an empty flag both allow editing.
    void mayEditFlag_data()
    {
        QTest::addColumn<QString>("mayEdit");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("不允许") << "不允许" << true;
        QTest::newRow("允许") << "允许" << false;
        QTest::newRow("empty") << "" << false;
    }
    void mayEditFlag()
    {
        QFETCH(QString, mayEdit);
        QFETCH(bool, readOnly);
        fx->state.mayEdit = mayEdit;
        ModalDriver driver;
        Tcyed_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* name = child<QLineEdit>(w, "suiDBEdit2");
        name->setFocus();
        name->end(false);
        // A character is typed into the name box in every case, but only the editable cases store
        // it.
        QTest::keyClicks(name, QStringLiteral("X"));
        QCOMPARE(child<QLineEdit>(w, "suiDBEdit3")->isReadOnly(), readOnly);
        QCOMPARE(child<DateBox>(w, "cxDBDateEdit2")->isReadOnly(), readOnly);
        QCOMPARE(child<PhotoBox>(w, "cxDBImage1")->isReadOnly(), readOnly);
        QCOMPARE(child<QComboBox>(w, "suiDBComboBox2")->isEnabled(), !readOnly);
        QCOMPARE(child<QPushButton>(w, "suiButton3")->isEnabled(), !readOnly);
        // The save button stays enabled even in read-only mode.
        QVERIFY(child<QPushButton>(w, "suiButton1")->isEnabled());
        child<QPushButton>(w, "suiButton1")->click();
        // In read-only mode the typed X never reaches the stored name.
        QCOMPARE(stored("姓名"), readOnly ? QStringLiteral("王师傅") : QStringLiteral("王师傅X"));
    }

    // Each value is refused: letters, 200, a fraction such as 40.5, and an empty box.
    void badAge_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << "abc";
        QTest::newRow("too old") << "200";
        QTest::newRow("fraction") << "40.5";
        QTest::newRow("empty") << "";
    }
    void badAge()
    {
        QFETCH(QString, typed);
        ModalDriver driver;
        Tcyed_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The name is changed too, to show that a refused age keeps the whole save from running.
        type(child<QLineEdit>(w, "suiDBEdit2"), QStringLiteral("改"));
        auto* age = child<QLineEdit>(w, "suiDBEdit3");
        age->setFocus();
        // Selecting all and deleting empties the box, so the typed text replaces 40 instead of
        // being appended to it.
        age->selectAll();
        QTest::keyClick(age, Qt::Key_Delete);
        QTest::keyClicks(age, typed);
        child<QPushButton>(w, "suiButton1")->click();
        // A single warning starting with 年龄： is shown. The focus goes back to the age box, and the
        // dialog stays open with result 0.
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Warning);
        QVERIFY2(driver.lastText().startsWith(QStringLiteral("年龄：")), qPrintable(driver.lastText()));
        QVERIFY(age->hasFocus());
        QCOMPARE(w.result(), 0);
        // Neither the changed name nor the age reaches the row.
        QCOMPARE(stored("姓名"), QStringLiteral("王师傅"));
        QCOMPARE(fx->scalar(QStringLiteral("select 年龄 from DM_CYRY where 序列号='P1'")).toDouble(), 40.0);
    }

    void deletedMeanwhile()
    {
        ModalDriver driver;
        Tcyed_form w(fx->ctx());
        type(child<QLineEdit>(w, "suiDBEdit2"), QStringLiteral("改"));
        // The row is deleted after the window loaded it, so the save finds nothing to update.
        fx->exec(QStringLiteral("delete from DM_CYRY where 序列号='P1'"));
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.texts(), QStringList{"找不到这个从业人员的档案（可能已被删除），修改没有保存！"});
        // Only P2 is left, because the save does not insert the missing record again.
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 1);
    }

    // The boxes and the picked vehicle are saved together or not at all.
    void failingSaveStoresNothing()
    {
        // A trigger refuses any update of 所驾车号 with the message 不行, so the picked vehicle cannot
        // be written.
        fx->refuseWrites(QStringLiteral("nope"), QStringLiteral("before update of 所驾车号 on DM_CYRY"), QStringLiteral("不行"));
        ModalDriver driver;
        driver.onModal(clickInPicker(QStringLiteral("S2")));
        Tcyed_form w(fx->ctx());
        w.show();
        child<QPushButton>(w, "suiButton3")->click();
        type(child<QLineEdit>(w, "suiDBEdit2"), QStringLiteral("改"));
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Error);
        QVERIFY2(driver.lastText().endsWith(QStringLiteral("从业人员信息没有保存。")), qPrintable(driver.lastText()));
        QCOMPARE(w.result(), 0);
        // The name change, which alone would be allowed, is not stored either. The boxes and the
        // vehicle are therefore written as one unit.
        QCOMPARE(stored("姓名 || '/' || 所驾车号"), QStringLiteral("王师傅/冀A11111"));
    }
};

QTEST_MAIN(TestEdit)
#include "test_edit.moc"
