// The vehicle picker: every vehicle when it opens, a search on every
// keystroke with the typed text bound as a parameter, a click takes the
// vehicle, a double-click closes, and the close box hands over the vehicle
// clicked.
#include "controls.h"
#include "data/query.h"
#include "fixture.h"
#include "rows.h"
#include "vehicles/slcl_fr.h"
#include "widgets/datagrid.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QTest>

using namespace hb;

namespace {

// Four vehicles cover the search cases: S2's owner holds an apostrophe, doubled inside the SQL
// literal, S3's plate holds an underscore and S3 has no tonnage, and S4 has nothing but its serial
// and number.
void addVehicles(ProgramDirFixture& fx)
{
    fx.exec(QStringLiteral(
        "insert into carinfo (序列号,编号,姓名,手机号,车号,车型,吨位) values "
        "('S1',10001,'张三','13900000001','冀A11111','解放',20),"
        "('S2',10002,'O''Neil','13900000002','冀B22222','东风',31.5),"
        "('S3',10003,'李四','13900000003','鲁A10_01','陕汽',NULL),"
        "('S4',10004,NULL,NULL,NULL,NULL,NULL)"));
}

QStringList serials(Tslcl_form& w)
{
    // Serials as listedSerials reports them from the grid's query; the QStringList comparisons
    // below also compare order.
    return listedSerials(*child<DataGrid>(w, "cxGrid1")->query());
}

void clickRow(Tslcl_form& w, const QString& serial, bool twice = false)
{
    auto* grid = child<DataGrid>(w, "cxGrid1");
    // Clicks go to the view's viewport, because item views take mouse events there and not on the
    // view widget itself.
    const QPoint at = cellOf(grid, serial);
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
    // With twice set, a double-click follows the plain click, so the row is already taken when the
    // double-click closes the picker.
    if (twice)
        QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TestPicker : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init()
    {
        // QtTest calls init before each test function and data row, and cleanup after it, so every
        // test starts from a fresh fixture with the four vehicles.
        fx = std::make_unique<ProgramDirFixture>();
        addVehicles(*fx);
    }
    void cleanup() { fx.reset(); }

    void opensWithEveryVehicle()
    {
        Tslcl_form w(fx->ctx());
        QCOMPARE(w.objectName(), QStringLiteral("Tslcl_form"));
        QCOMPARE(w.windowTitle(), QStringLiteral("选择车辆  双击选中信息"));
        auto* grid = child<DataGrid>(w, "cxGrid1");
        // The tester checks the model's structural rules for the rest of the test and reports any
        // breach as a test failure.
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // S4 is listed here although it has neither plate nor owner; the emptied search box at the
        // end of searchesOnEveryKeystroke lists only S1 to S3.
        QCOMPARE(serials(w), (QStringList{"S1", "S2", "S3", "S4"}));
        QStringList captions;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            captions << grid->model()->headerData(i, Qt::Horizontal).toString();
        QCOMPARE(captions, (QStringList{"车号", "车型", "吨位", "姓名", "手机号"}));
        // The plate column's footer shows 4, so S4 counts even though its plate is NULL.
        QCOMPARE(grid->footerText(QStringLiteral("车号")), QStringLiteral("4"));
        QVERIFY(!w.picked());
    }

    // Typed key by key; after each key the list shows what the text so far finds.
    void searchesOnEveryKeystroke_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("after"); // serials after each key, joined by ","
        // Worked case: A finds the plates 冀A11111 and 鲁A10_01, and A1 keeps both; in the next row
        // a second 1 leaves only 冀A11111.
        QTest::newRow("plate") << "A1" << QStringList{"S1,S3", "S1,S3"};
        QTest::newRow("plate narrowing") << "A11" << QStringList{"S1,S3", "S1,S3", "S1"};
        // Both quote rows find S2 through its owner O'Neil, so a typed apostrophe must reach the
        // query as data and not end a string literal.
        QTest::newRow("owner with a quote") << "O'N" << QStringList{"S2", "S2", "S2"};
        QTest::newRow("lone quote") << "'" << QStringList{"S2"};
        // With _ matching any one character, 0_0 finds 10_01; S3 alone after the first key shows
        // that the zeros in phone and archive numbers match nothing.
        QTest::newRow("underscore is a wildcard") << "0_0" << QStringList{"S3", "S3", "S3"};
        // % matches any run of characters, so B%2 still finds 冀B22222.
        QTest::newRow("percent is a wildcard") << "B%2" << QStringList{"S2", "S2", "S2"};
        QTest::newRow("no match") << "XYZ" << QStringList{"", "", ""};
    }
    void searchesOnEveryKeystroke()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, after);
        ModalDriver driver;
        Tslcl_form w(fx->ctx());
        auto* box = child<QLineEdit>(w, "suiEdit1");
        for (int i = 0; i < keys.size(); ++i) {
            // Each key is sent as a single Latin-1 character, so the keys in the data table must
            // be such characters.
            QTest::keyClick(box, keys.at(i).toLatin1());
            QCOMPARE(serials(w).join(QLatin1Char(',')), after.at(i));
        }
        // Deleting the whole text lists every vehicle with a plate or an owner.
        for (int i = 0; i < keys.size(); ++i)
            QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(serials(w), (QStringList{"S1", "S2", "S3"}));
        // The driver recorded no shown dialog across all the keystrokes.
        QCOMPARE(driver.shown.size(), 0);
    }

    void clickTakesTheVehicle()
    {
        // A stale serial in the shared state shows that the click overwrites it.
        fx->state.PickedVehicleSerial = QStringLiteral("OLD");
        Tslcl_form w(fx->ctx());
        w.show();
        // A single click fills both picked() and the shared state, yet leaves the picker open.
        clickRow(w, QStringLiteral("S2"));
        QVERIFY(w.picked());
        QCOMPARE(w.picked()->plate, QStringLiteral("冀B22222"));
        QCOMPARE(fx->state.PickedVehicleSerial, QStringLiteral("S2"));
        QCOMPARE(fx->state.PickedVehiclePlate, QStringLiteral("冀B22222"));
        QCOMPARE(fx->state.PickedVehicleOwner, QStringLiteral("O'Neil"));
        QVERIFY(w.isVisible());
        // The double-click on S1 accepts and hides the picker, and the taken vehicle changes from
        // S2 to S1.
        clickRow(w, QStringLiteral("S1"), true);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());
        QCOMPARE(w.picked()->serial, QStringLiteral("S1"));
    }

    // The caller takes the vehicle clicked however the picker was closed.
    void handOver_data()
    {
        // Each row names the serial clicked, how the picker is closed and the plate expected back;
        // an empty plate means pickVehicle returns no value.
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QString>("how"); // close box, Esc, double-click
        QTest::addColumn<QString>("plate");
        QTest::newRow("close box after a click") << "S3" << "close" << "鲁A10_01";
        QTest::newRow("Esc after a click") << "S2" << "esc" << "冀B22222";
        QTest::newRow("double-click") << "S1" << "double" << "冀A11111";
        // Closing without a click hands back nothing, even though the shared state holds a plate.
        QTest::newRow("closed without a click") << "" << "close" << "";
    }
    void handOver()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, how);
        QFETCH(QString, plate);
        // A plate left in the shared state by another window must not come back as the picked
        // vehicle.
        fx->state.PickedVehiclePlate = QStringLiteral("另一个窗口的车");
        ModalDriver driver;
        // The handler receives the picker when it opens modally, plays the click and the closing,
        // and returns the dialog's result code.
        driver.onModal([&](QDialog* d) {
            auto* w = static_cast<Tslcl_form*>(d);
            w->show();
            if (!clicked.isEmpty())
                clickRow(*w, clicked, how == QLatin1String("double"));
            if (how == QLatin1String("esc"))
                QTest::keyClick(child<QLineEdit>(w, "suiEdit1"), Qt::Key_Escape);
            else if (how == QLatin1String("close"))
                w->close();
            return w->result();
        });
        QWidget opener;
        const std::optional<PickedVehicle> got = pickVehicle(&opener, fx->ctx());
        // pickVehicle opened exactly one modal dialog, the picker.
        QCOMPARE(driver.modalsOpened, QStringList{"Tslcl_form"});
        QCOMPARE(got.has_value(), !plate.isEmpty());
        if (got)
            QCOMPARE(got->plate, plate);
    }

    // The picker does not see keys first: Enter in the search box stays there.
    void enterStaysInTheSearchBox()
    {
        Tslcl_form w(fx->ctx());
        w.show();
        // Waiting for activation lets focus and key events reach the search box.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* box = child<QLineEdit>(w, "suiEdit1");
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("A1"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(box->hasFocus());
        QCOMPARE(box->text(), QStringLiteral("A1"));
        QVERIFY(w.isVisible());
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestPicker)
#include "test_picker.moc"
