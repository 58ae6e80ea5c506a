// The batch date window: one statement per button on the selected vehicles,
// the count of the selection, the next maintenance from the cycle, and the
// selection made in the vehicle list.
#include "data/query.h"
#include "controls.h"
#include "fixture.h"
#include "vehicles/carinfo_fr.h"
#include "vehicles/pl_fr.h"
#include "widgets/datagrid.h"
#include "widgets/datebox.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace hb;

namespace {

// The fourteen carinfo date columns that the batch window writes; init stores 1900-01-01 in each
// one, so changedDates can tell a written column from one left alone, and button_data has one row
// for each of them.
const QStringList dateColumns{
    "行车证年审日期", "营运证年审日期", "二级维护日期", "下次到期日期", "到期时间", "到期日期", "罐体检验日期",
    "罐体下次检验日期", "行车证年审日期挂", "营运证年审日期挂", "二级维护日期挂", "下次到期日期挂", "到期时间挂", "到期日期挂"};

// Every date column of every vehicle, "serial column=date" for the ones that
// are not 1900-01-01.
QStringList changedDates(ProgramDirFixture& fx)
{
    // Rows are read ordered by 序列号, so the result comes in the order A, B, C and can be compared
    // with a literal list. Only the 1900-01-01 value from init is filtered out, so a column
    // written with 1900-01-01 would look unchanged.
    data::Query q(fx.dm().DataBase);
    q.setSql(QStringLiteral("select * from carinfo order by 序列号"));
    q.open();
    QStringList out;
    // Within a row, entries follow the dateColumns order, so each changed value appears as "serial
    // column=date", e.g. "A 行车证年审日期=2027-03-15".
    for (; !q.eof(); q.next())
        for (const QString& c : dateColumns)
            if (q.text(c) != QLatin1String("1900-01-01"))
                out << q.text(QStringLiteral("序列号")) + QLatin1Char(' ') + c + QLatin1Char('=') + q.text(c);
    return out;
}

} // namespace

// init builds a fresh fixture before each slot and cleanup drops it after, so database changes
// made by one test never reach the next.
class TestBatch : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        // values gets one quoted '1900-01-01' literal per column, so the two comma-joined lists
        // line up position by position in the insert below.
        QStringList cols = dateColumns, values;
        for (int i = 0; i < dateColumns.size(); ++i)
            values << QStringLiteral("'1900-01-01'");
        // A and B have 选择=1 and C has 选择=0, so the window should count two selected records; C's
        // plate starts with 冀B, which fromTheVehicleList searches for.
        for (const char* v : {"'A',1,'冀A1'", "'B',1,'冀A2'", "'C',0,'冀B3'"})
            fx->exec(QStringLiteral("insert into carinfo (序列号,选择,车号,%1) values (%2,%3)")
                         .arg(cols.join(QLatin1Char(',')), QString::fromUtf8(v), values.join(QLatin1Char(','))));
    }
    void cleanup() { fx.reset(); }

    // Expects a count of only the ticked rows (two of three), all 14 date boxes set to today, and
    // a default maintenance cycle of 3.
    void opening()
    {
        Tpl_form w(fx->ctx());
        QCOMPARE(w.windowTitle(), QStringLiteral("批量修改"));
        QCOMPARE(child<QLabel>(w, "Label5")->text(), QStringLiteral("本次选中2条记录。"));
        const auto boxes = w.findChildren<DateBox*>();
        QCOMPARE(boxes.size(), 14);
        for (DateBox* box : boxes)
            QCOMPARE(box->date(), QDate::currentDate());
        QCOMPARE(w.maintenanceCycle(), 3);
    }

    // Each row names a date box, the button that writes it, the column it should land in, and the
    // expected message. Some buttons share a message (both 二级维护 columns, both tank dates), so the
    // message alone does not show which column was written; changedDates does.
    void button_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("message");
        auto row = [](const char* box, const char* button, const char* column, const char* message) {
            QTest::newRow(column) << box << button << column << message;
        };
        row("cxDateEdit3", "suiButton10", "行车证年审日期", "行车证审验日期更新成功！");
        row("cxDateEdit1", "suiButton11", "营运证年审日期", "营运证审验日期更新成功！");
        row("cxDateEdit2", "suiButton12", "二级维护日期", "二级维护日期更新成功！");
        row("cxDateEdit8", "suiButton13", "下次到期日期", "二级维护日期更新成功！");
        row("cxDateEdit18", "suiButton18", "到期时间", "交强险到期日期更新成功！");
        row("cxDateEdit19", "suiButton19", "到期日期", "商业险到期时间更新成功！");
        row("cxDateEdit4", "suiButton4", "罐体检验日期", "罐体检测日期更新成功！");
        row("cxDateEdit9", "suiButton21", "罐体下次检验日期", "罐体检测日期更新成功！");
        row("cxDateEdit10", "suiButton1", "行车证年审日期挂", "行车证审验日期更新成功！");
        row("cxDateEdit11", "suiButton2", "营运证年审日期挂", "营运证审验日期更新成功！");
        row("cxDateEdit12", "suiButton3", "二级维护日期挂", "二级维护日期更新成功！");
        row("cxDateEdit16", "suiButton14", "下次到期日期挂", "二级维护日期更新成功！");
        row("cxDateEdit21", "suiButton23", "到期时间挂", "交强险到期日期更新成功！");
        row("cxDateEdit22", "suiButton7", "到期日期挂", "商业险到期时间更新成功！");
    }

    // Each button sets its one column of the selected vehicles and no other.
    void button()
    {
        QFETCH(QString, box);
        QFETCH(QString, button);
        QFETCH(QString, column);
        QFETCH(QString, message);
        // The driver is created before the window, so the message raised by the click is recorded
        // in driver.shown and can be checked.
        ModalDriver driver;
        Tpl_form w(fx->ctx());
        // A fixed date rather than the box's default of today, so the expected strings below do
        // not depend on the day the test runs.
        child<DateBox>(w, box)->setDate(QDate(2027, 3, 15));
        child<QPushButton>(w, button)->click();
        QCOMPARE(driver.texts(), QStringList{message});
        QCOMPARE(driver.shown.first().caption, QStringLiteral("信息"));
        // Only A and B change, and only in the fetched column; C is not ticked and keeps
        // 1900-01-01, and the other thirteen columns stay untouched.
        QCOMPARE(changedDates(*fx), (QStringList{QStringLiteral("A %1=2027-03-15").arg(column),
                                                 QStringLiteral("B %1=2027-03-15").arg(column)}));
        child<QPushButton>(w, button)->click(); // the same date again changes nothing
        // Still two changed values: writing the same date again adds no row and touches no other
        // column.
        QCOMPARE(changedDates(*fx).size(), 2);
        // The count label is not changed by an update.
        QCOMPARE(child<QLabel>(w, "Label5")->text(), QStringLiteral("本次选中2条记录。"));
    }

    // With every 选择 cleared, the label reads 0, and the button still reports success even though
    // no row changes.
    void nothingSelected()
    {
        fx->exec(QStringLiteral("update carinfo set 选择=0"));
        ModalDriver driver;
        Tpl_form w(fx->ctx());
        QCOMPARE(child<QLabel>(w, "Label5")->text(), QStringLiteral("本次选中0条记录。"));
        child<QPushButton>(w, "suiButton19")->click();
        QCOMPARE(driver.texts(), QStringList{"商业险到期时间更新成功！"});
        QVERIFY(changedDates(*fx).isEmpty());
    }

    // Each row pairs a maintenance box with its next-date box (cxDateEdit2 with cxDateEdit8, and
    // cxDateEdit12 with cxDateEdit16). Starting from 2027-01-10, a cycle of 3 expects 2027-04-10,
    // 12 expects 2028-01-05, and 0 expects the same day.
    void nextMaintenance_data()
    {
        QTest::addColumn<QString>("maintenance");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("cycle");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("tractor, default cycle") << "cxDateEdit2" << "cxDateEdit8" << 3 << QDate(2027, 4, 10);
        QTest::newRow("trailer, default cycle") << "cxDateEdit12" << "cxDateEdit16" << 3 << QDate(2027, 4, 10);
        QTest::newRow("tractor, a year") << "cxDateEdit2" << "cxDateEdit8" << 12 << QDate(2028, 1, 5);
        QTest::newRow("trailer, no cycle") << "cxDateEdit12" << "cxDateEdit16" << 0 << QDate(2027, 1, 10);
    }

    void nextMaintenance()
    {
        QFETCH(QString, maintenance);
        QFETCH(QString, next);
        QFETCH(int, cycle);
        QFETCH(QDate, expected);
        Tpl_form w(fx->ctx());
        // The cycle is set before the date, so the computation reads the fetched cycle and not the
        // default 3.
        auto* spin = child<QSpinBox>(w, "cxSpinEdit1");
        spin->setValue(cycle);
        child<DateBox>(w, maintenance)->setDate(QDate(2027, 1, 10));
        // Keeps the other pair's next date, to check below that only the matching next-date box
        // changes.
        const QDate otherBefore = child<DateBox>(w, next == "cxDateEdit8" ? "cxDateEdit16" : "cxDateEdit8")->date();
        // The next date is checked only after leave(), the step at which the window is expected to
        // compute it.
        leave(child<DateBox>(w, maintenance));
        QCOMPARE(child<DateBox>(w, next)->date(), expected);
        QCOMPARE(child<DateBox>(w, next == "cxDateEdit8" ? "cxDateEdit16" : "cxDateEdit8")->date(), otherBefore);
    }

    // Ticked in the list (one of them hidden by a search) and updated here;
    // afterwards the list shows the same search again.
    void fromTheVehicleList()
    {
        // Clears every tick in the database, so the only selection is the two ticks made in the
        // grid below.
        fx->exec(QStringLiteral("update carinfo set 选择=0"));
        fx->exec(QStringLiteral("insert into DM_CYRY (序列号,所驾车号,姓名) values ('P','冀A1','司机')"));
        ModalDriver driver;
        Tcarinfo_form list(fx->ctx());
        auto* grid = child<DataGrid>(list, "cxGrid1");
        // Rows 0 and 1 are A and B; the CheckStateRole write is the tick a user makes in the first
        // column, and it must be accepted.
        QVERIFY(grid->model()->setData(grid->model()->index(0, 0), Qt::Checked, Qt::CheckStateRole)); // A
        QVERIFY(grid->model()->setData(grid->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole)); // B
        auto* box = child<QLineEdit>(list, "suiEdit1");
        // Searching 冀B leaves only C visible, so both ticked rows are hidden when the batch window
        // opens, yet they must still be counted.
        box->setText(QStringLiteral("冀B"));
        leave(box);
        QCOMPARE(grid->query()->recordCount(), 1); // only C is shown
        QString label;
        // The handler acts inside the batch window that suiButton6 opens modally. It reads the
        // count label before pressing anything, then writes 行车证年审日期 for the selection.
        driver.onModal([&](QDialog* d) {
            label = child<QLabel>(*d, "Label5")->text();
            child<DateBox>(*d, "cxDateEdit3")->setDate(QDate(2027, 6, 1));
            child<QPushButton>(*d, "suiButton10")->click();
            return 0;
        });
        child<QPushButton>(list, "suiButton6")->click();
        // Exactly one modal window opens, and it is a Tpl_form.
        QCOMPARE(driver.modalsOpened, QStringList{"Tpl_form"});
        QCOMPARE(label, QStringLiteral("本次选中2条记录。"));
        QCOMPARE(changedDates(*fx), (QStringList{"A 行车证年审日期=2027-06-01", "B 行车证年审日期=2027-06-01"}));
        // After the batch window closes, the list must be back in its search state: the Search
        // statement, rb1 checked, the same text, and only C shown.
        QCOMPARE(list.statement(), carlist::Statement::Search);
        QVERIFY(child<QRadioButton>(list, "rb1")->isChecked());
        QCOMPARE(box->text(), QStringLiteral("冀B"));
        QCOMPARE(grid->query()->recordCount(), 1); // C, as before
        QCOMPARE(grid->query()->text(QStringLiteral("车号")), QStringLiteral("冀B3"));
    }
};

QTEST_MAIN(TestBatch)
#include "test_batch.moc"
