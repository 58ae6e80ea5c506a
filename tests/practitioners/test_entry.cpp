// The practitioner entry window: its start values, the vehicle picked in
// this window only, the identity number stored twice, the placeholder photo,
// the age rule, keys, and a save that fails as a whole.
#include "controls.h"
#include "fixture.h"
#include "picker.h"
#include "practitioners/cyad_fr.h"
#include "practitioners/placeholder.h"
#include "widgets/datebox.h"
#include "widgets/photobox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace hb;

namespace {

// Fills every box a valid save needs: archive number C77, name 赵六, age 42, identity number,
// licence class A2, the second qualification item and a phone number. The age box starts as "0",
// so it is selected first and replaced rather than appended to.
void fillBoxes(Tcyad_form& w)
{
    QTest::keyClicks(child<QLineEdit>(w, "suiEdit11"), QStringLiteral("C77"));
    type(child<QLineEdit>(w, "suiEdit3"), QStringLiteral("赵六"));
    auto* age = child<QLineEdit>(w, "suiEdit4");
    age->selectAll();
    QTest::keyClicks(age, QStringLiteral("42"));
    QTest::keyClicks(child<QLineEdit>(w, "suiEdit5"), QStringLiteral("13010219800101001X"));
    QTest::keyClicks(child<QLineEdit>(w, "suiEdit6"), QStringLiteral("A2"));
    child<QComboBox>(w, "suiComboBox2")->setCurrentIndex(1);
    QTest::keyClicks(child<QLineEdit>(w, "suiEdit8"), QStringLiteral("13812345678"));
}

} // namespace

// Each test starts from a fresh fixture holding the vehicles S1 and S2 and an empty practitioner
// table, so stored() reads the single row a save creates.
class TestEntry : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // Reads a column expression from DM_CYRY without a filter. This is meaningful only because
    // each test saves at most one row.
    QString stored(const char* columns)
    {
        return fx->scalar(QStringLiteral("select %1 from DM_CYRY").arg(QString::fromUtf8(columns))).toString();
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->state.userName = QStringLiteral("小王");
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,车号) values "
                                "('S1',10000,'张三','冀A11111'),('S2',10001,'李四','冀B22222')"));
    }
    void cleanup() { fx.reset(); }

    void startValues()
    {
        Tcyad_form w(fx->ctx());
        QCOMPARE(w.objectName(), QStringLiteral("Tcyad_form"));
        QCOMPARE(w.windowTitle(), QStringLiteral("从业人员"));
        QCOMPARE(child<QLabel>(w, "Label1")->text(), QStringLiteral("从业人员档案新增"));
        QCOMPARE(child<QPushButton>(w, "suiButton3")->text(), QStringLiteral("选择车辆"));
        QVERIFY(!child<QLineEdit>(w, "suiEdit1")->isEnabled());
        QCOMPARE(child<QComboBox>(w, "suiComboBox1")->currentText(), QStringLiteral("男"));
        // Gender offers two items with 男 preselected. The qualification box has three items and
        // starts with none chosen.
        QCOMPARE(child<QComboBox>(w, "suiComboBox1")->count(), 2);
        QCOMPARE(child<QComboBox>(w, "suiComboBox2")->currentText(), QString());
        QCOMPARE(child<QComboBox>(w, "suiComboBox2")->count(), 3);
        // Age starts as the text 0, and both dates start as today.
        QCOMPARE(child<QLineEdit>(w, "suiEdit4")->text(), QStringLiteral("0"));
        QCOMPARE(child<DateBox>(w, "cxDateEdit1")->date(), QDate::currentDate());
        QCOMPARE(child<DateBox>(w, "cxDateEdit2")->date(), QDate::currentDate());
        auto* photo = child<PhotoBox>(w, "cxImage1");
        // A new record starts with the placeholder picture, which is stored as is unless removed.
        QCOMPARE(photo->picture(), placeholderPhoto());
        QCOMPARE(photo->toolTip(), QStringLiteral("双击查看图片  鼠标右键添加或删除图片"));
    }

    // The vehicle stored is the one picked in this window, nothing else.
    void vehicle_data()
    {
        QTest::addColumn<QStringList>("picks"); // one picker opening per entry; "" closes without a click
        QTest::addColumn<QString>("stored");    // 车序列号/所驾车号
        // Expected values are 车序列号/所驾车号, and "/" means both are empty. The last pick wins, so
        // {"S2", "S1"} stores S1/冀A11111. An opening closed without a click keeps the earlier
        // pick.
        QTest::newRow("never picked") << QStringList{} << "/";
        QTest::newRow("opened, nothing clicked") << QStringList{""} << "/";
        QTest::newRow("picked") << QStringList{"S2"} << "S2/冀B22222";
        QTest::newRow("picked, then opened without a click") << QStringList{"S2", ""} << "S2/冀B22222";
        QTest::newRow("picked twice") << QStringList{"S2", "S1"} << "S1/冀A11111";
    }
    void vehicle()
    {
        QFETCH(QStringList, picks);
        QFETCH(QString, stored);
        // Left by a click in the practitioner list and another picker.
        fx->state.PickedVehicleSerial = QStringLiteral("OTHER");
        // OTHER and 冀Z00000 never appear in the expected results, so the window must ignore these
        // leftovers.
        fx->state.PickedVehiclePlate = QStringLiteral("冀Z00000");
        ModalDriver driver;
        for (const QString& serial : picks)
            driver.onModal(clickInPicker(serial));
        Tcyad_form w(fx->ctx());
        w.show();
        for (int i = 0; i < picks.size(); ++i)
            child<QPushButton>(w, "suiButton3")->click();
        // Each click of suiButton3 opened exactly one picker.
        QCOMPARE(driver.modalsOpened.size(), picks.size());
        // The plate box shows the part after the slash: "S2/冀B22222" gives 冀B22222, and "/" gives
        // an empty box.
        QCOMPARE(child<QLineEdit>(w, "suiEdit1")->text(), stored.section(QLatin1Char('/'), 1));
        // After any picker opening, even one closed without a click, the focus moves to the
        // archive number box.
        if (!picks.isEmpty())
            QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "suiEdit11"));
        fillBoxes(w);
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.texts(), QStringList{"保存成功！"});
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(this->stored("车序列号 || '/' || 所驾车号"), stored);
    }

    void everyBoxIsStored()
    {
        ModalDriver driver;
        Tcyad_form w(fx->ctx());
        w.show();
        fillBoxes(w);
        child<DateBox>(w, "cxDateEdit1")->setDate(QDate(2027, 5, 1));
        child<QPushButton>(w, "suiButton1")->click();
        // The new serial is generated as twelve capital letters.
        const QString serial = stored("序列号");
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{12}$")).match(serial).hasMatch(), qPrintable(serial));
        // The identity number typed once is stored both as 身份证号 and as 驾驶证号.
        QCOMPARE(stored("身份证号 || '/' || 驾驶证号"), QStringLiteral("13010219800101001X/13010219800101001X"));
        // Gender keeps its default 男, and the second qualification item is 道路危险货物运输.
        QCOMPARE(stored("档案号 || 姓名 || 性别 || 驾驶证类别 || 从业资格 || 电话"),
                 QStringLiteral("C77赵六男A2道路危险货物运输13812345678"));
        QCOMPARE(fx->scalar(QStringLiteral("select 年龄 from DM_CYRY")).toDouble(), 42.0);
        // The qualification expiry takes the date set above. 诚信考核日期 keeps its start value of
        // today, compared in ISO form.
        QCOMPARE(stored("从业资格有效期 || '/' || 诚信考核日期"),
                 QStringLiteral("2027-05-01/") + QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(fx->scalar(QStringLiteral("select 照片 from DM_CYRY")).toByteArray(), placeholderPhoto());
        // A successful entry writes one log event naming the new practitioner.
        QCOMPARE(fx->scalar(QStringLiteral("select 事件 from LOG")).toString(), QStringLiteral("增加从业人员：赵六 信息成功"));
    }

    void removedPhotoStoresNone()
    {
        ModalDriver driver;
        Tcyad_form w(fx->ctx());
        fillBoxes(w);
        // With the picture removed, the column is stored as null, not as the placeholder bytes.
        child<PhotoBox>(w, "cxImage1")->removePicture();
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(stored("case when 照片 is null then 'null' else 'value' end"), QStringLiteral("null"));
    }

    // Each value is refused: letters, 151, a negative number, a fraction and an empty box.
    // fillBoxes runs first, so age is the only bad value.
    void badAge_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << "abc";
        QTest::newRow("too old") << "151";
        QTest::newRow("negative") << "-1";
        QTest::newRow("fraction") << "3.5";
        QTest::newRow("empty") << "";
    }
    void badAge()
    {
        QFETCH(QString, typed);
        ModalDriver driver;
        Tcyad_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        fillBoxes(w);
        auto* age = child<QLineEdit>(w, "suiEdit4");
        age->clear();
        QTest::keyClicks(age, typed);
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Warning);
        // The warning quotes the typed text, for example 年龄：“151” for the too-old row.
        QVERIFY2(driver.lastText().startsWith(QStringLiteral("年龄：“") + typed + QStringLiteral("”")), qPrintable(driver.lastText()));
        QVERIFY(age->hasFocus());
        QCOMPARE(w.result(), 0);
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 0);
        QCOMPARE(fx->count(QStringLiteral("LOG")), 0);
    }

    void impossibleDateStoresNothing()
    {
        ModalDriver driver;
        Tcyad_form w(fx->ctx());
        fillBoxes(w);
        auto* date = child<DateBox>(w, "cxDateEdit2");
        date->clear();
        // February 2026 has no 30th, so the date cannot be converted. The message repeats the
        // typed text, and no row is stored.
        QTest::keyClicks(date, QStringLiteral("2026-02-30"));
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.shown.size(), 1);
        QVERIFY2(driver.lastText().contains(QStringLiteral("2026-02-30")), qPrintable(driver.lastText()));
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 0);
    }

    void failingSaveStoresNothing()
    {
        // Renaming LOG makes the log insert fail. The practitioner row is not stored either, so
        // the row and its log event are written as one unit.
        fx->exec(QStringLiteral("alter table LOG rename to LOG_OLD"));
        ModalDriver driver;
        Tcyad_form w(fx->ctx());
        fillBoxes(w);
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Error);
        QVERIFY(driver.lastText().endsWith(QStringLiteral("从业人员信息没有保存。")));
        QCOMPARE(w.result(), 0);
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 0);
    }

    void keys()
    {
        ModalDriver driver;
        Tcyad_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* archive = child<QLineEdit>(w, "suiEdit11");
        archive->setFocus();
        // Return moves the focus from the archive box to the name box.
        QTest::keyClick(archive, Qt::Key_Return);
        QVERIFY(child<QLineEdit>(w, "suiEdit3")->hasFocus());
        QTest::keyClicks(child<QLineEdit>(w, "suiEdit3"), QStringLiteral("abc"));
        // Escape closes the window as rejected even with typed text, and nothing is stored.
        QTest::keyClick(child<QLineEdit>(w, "suiEdit3"), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 0);
    }
};

QTEST_MAIN(TestEntry)
#include "test_entry.moc"
