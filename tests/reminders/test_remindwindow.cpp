// The automatic-reminder window and the list of notices, worked with keys
// and clicks: the menu command opens it, lead days are typed into the grid
// and saved (or refused with the kind named), the example follows the
// highlighted kind, the next run's list shows what is due, and the notices
// list shows what was sent. The reminder windows' column 已通知.
#include "app/menutable.h"
#include "data/query.h"
#include "fixture.h"
#include "reminders/noticestore.h"
#include "reminders/remind_fr.h"
#include "reminders/reminderkinds.h"
#include "reminders/reminderstore.h"
#include "reminders/remindsettings.h"
#include "reminders/txjl_fr.h"
#include "controls.h"
#include "shell/commands.h"
#include "widgets/datagrid.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace hb;

namespace {

// The row of a kind in the kinds grid.
int rowOf(QTableWidget* grid, const QString& id)
{
    // Matches the id stored under Qt::UserRole in column 0, not the shown text, so rowOf(grid,
    // "cx5") finds the row whose first cell carries "cx5".
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->data(Qt::UserRole).toString() == id)
            return r;
    // No row carries the id; only typedLeadDaysAreSaved checks for this before using the row.
    return -1;
}

// Types text into a cell of the grid the way a user does: highlight it with
// the keyboard, F2, select what is there, type, Enter.
void typeCell(QTableWidget* grid, int row, int column, const QString& text)
{
    // Key clicks go to whichever widget has focus, so the window must be shown and active first; a
    // failing QVERIFY here returns from this helper, not from the calling test.
    QWidget* window = grid->window();
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    grid->setFocus();
    grid->setCurrentCell(row, column);
    // F2 opens the cell's editor, which takes focus; the next line finds the editor that way.
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    // If focus is still on the grid, no editor opened and the typed text would go to the grid
    // itself.
    QVERIFY(editor && editor != grid);
    // Ctrl+A selects the cell's current value so the typed text replaces it instead of being added
    // to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    // Tab leaves the editor and commits the text to the cell.
    QTest::keyClick(editor, Qt::Key_Tab);
}

} // namespace

class TestRemindWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // The plate is 冀A followed by the serial, so "B1" gives the 冀AB1 that nextRunListsWhatIsDue
    // looks for.
    void addDueVehicle(const QString& serial, const QDate& due)
    {
        // 编号 is the row count plus 10000, so each call gets a new number; the serial goes into the
        // SQL text as is, so it must hold no single quote.
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,选择,姓名,车号,手机号,行车证年审日期) "
                                "values ('%1',%2,0,'车主%1','冀A%1','13900000001','%3')")
                     .arg(serial)
                     .arg(fx->count("carinfo") + 10000)
                     .arg(due.toString("yyyy-MM-dd")));
    }

private slots:
    // Each test gets a fresh program folder, and cleanup drops it, so no rows or settings carry
    // over to the next test.
    void init() { fx = std::make_unique<ProgramDirFixture>(); }
    void cleanup() { fx.reset(); }

    void menuCommandOpensTheWindow()
    {
        ModalDriver driver;
        QString caption;
        driver.onModal([&](QDialog* d) {
            caption = d->windowTitle();
            return 0;
        });
        QWidget opener;
        // Runs the command by its menu code; exactly one modal, of class Tremind_form, must open.
        commands::run(QStringLiteral("N44"), &opener, fx->ctx());
        QCOMPARE(driver.modalsOpened, QStringList{"Tremind_form"});
        QCOMPARE(caption, QStringLiteral("自动提醒"));
        // The menu table's entry for N44 must carry the same caption as the window.
        QCOMPARE(menuTable()[size_t(menuIndex("N44"))].caption, QStringLiteral("自动提醒"));
    }

    void typedLeadDaysAreSaved()
    {
        ModalDriver driver;
        Tremind_form w(fx->ctx());
        w.show();
        auto* grid = child<QTableWidget>(w, "kindsGrid");
        const int r = rowOf(grid, "cx5");
        QVERIFY(r >= 0);
        // Column 2 holds lead days; only cx5 changes, so cx1 keeps its 7 after saving.
        typeCell(grid, r, 2, "30");
        QTest::mouseClick(child<QPushButton>(w, "saveButton"), Qt::LeftButton);
        QCOMPARE(driver.lastText(), QStringLiteral("自动提醒设置已保存！"));
        // Each lead time is saved in section Remind under the key <id>_days.
        QCOMPARE(fx->dm().settings().read("Remind", "cx5_days"), QStringLiteral("30"));
        QCOMPARE(fx->dm().settings().read("Remind", "cx1_days"), QStringLiteral("7"));
    }

    void unusableValuesAreRefusedWithTheKindNamed_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("named");
        // Bad day values name the kind's full label, while an unknown placeholder in a template
        // names the placeholder itself.
        QTest::newRow("negative days") << 2 << "-3" << "还款日期提醒的提前天数";
        QTest::newRow("days not a number") << 2 << "abc" << "还款日期提醒的提前天数";
        QTest::newRow("unknown field") << 3 << "{车牌}到期" << "{车牌}";
    }

    void unusableValuesAreRefusedWithTheKindNamed()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        ModalDriver driver;
        Tremind_form w(fx->ctx());
        w.show();
        auto* grid = child<QTableWidget>(w, "kindsGrid");
        const int r = rowOf(grid, "cx5");
        if (column == 3) {
            grid->setCurrentCell(r, column);
            // Setting the item text changes the cell without opening an editor.
            grid->item(r, column)->setText(typed); // Chinese: no key events for it
        } else {
            typeCell(grid, r, column, typed);
        }
        QTest::mouseClick(child<QPushButton>(w, "saveButton"), Qt::LeftButton);
        QVERIFY2(driver.lastText().contains(named), qPrintable(driver.lastText()));
        QVERIFY(driver.lastText().contains(QStringLiteral("没有保存")));
        // A refused save writes nothing, so cx5_days stays unwritten.
        QCOMPARE(fx->dm().settings().read("Remind", "cx5_days"), QString());
    }

    void exampleFollowsTheHighlightedKind()
    {
        Tremind_form w(fx->ctx());
        w.show();
        auto* grid = child<QTableWidget>(w, "kindsGrid");
        grid->setFocus();
        // Column 3 holds the template; the preview fills it with the example plate 冀A12345.
        grid->setCurrentCell(rowOf(grid, "cx1"), 3);
        QVERIFY(child<QLabel>(w, "previewLabel")->text().contains(QStringLiteral("冀A12345的行车证到期日期为")));
        // The preview must follow keyboard moves as well as setCurrentCell.
        QTest::keyClick(grid, Qt::Key_Down); // cx2
        QVERIFY(child<QLabel>(w, "previewLabel")->text().contains(QStringLiteral("营运证到期")));
        grid->setCurrentCell(rowOf(grid, "cx7"), 3);
        QVERIFY(child<QLabel>(w, "previewLabel")->text().contains(QStringLiteral("您的资格证到期")));
    }

    void nextRunListsWhatIsDue()
    {
        // For cx1, a due date 2 days ahead is inside the default 7-day lead and 40 days ahead is
        // outside it, so only B1 is listed at first.
        addDueVehicle("B1", QDate::currentDate().addDays(2));
        addDueVehicle("B2", QDate::currentDate().addDays(40));
        Tremind_form w(fx->ctx());
        // The next-run list is already filled when the window is built, before it is shown.
        auto* next = child<QTableWidget>(w, "nextGrid");
        QCOMPARE(next->rowCount(), 1);
        QCOMPARE(next->item(0, 1)->text(), QStringLiteral("冀AB1"));
        // 40 days ahead comes in once the lead time says so (not yet saved).
        auto* grid = child<QTableWidget>(w, "kindsGrid");
        w.show();
        typeCell(grid, rowOf(grid, "cx1"), 2, "45");
        // Refresh uses the 45 typed into the grid, which now covers the 40-day record.
        QTest::mouseClick(child<QPushButton>(w, "refreshButton"), Qt::LeftButton);
        QCOMPARE(next->rowCount(), 2);
        QVERIFY(child<QLabel>(w, "nextLabel")->text().contains(QStringLiteral("2 条")));
    }

    void noticesListShowsWhatWasSent()
    {
        // Runs a full notice cycle by hand: due() plans one notice for the vehicle due today, and
        // begin and finish record it as sent.
        addDueVehicle("B1", QDate::currentDate());
        RemindSettings s = remind::read(fx->dm().settings(), nullptr);
        NoticeStore store(fx->dm().DataBase);
        const DuePlan plan = store.due(s, QDate::currentDate(), QStringLiteral("顺达"));
        QCOMPARE(plan.send.size(), 1);
        store.begin(plan.send.first(), QDateTime::currentDateTime());
        store.finish(plan.send.first(), NoticeStore::sentState(), QDateTime::currentDateTime());

        ModalDriver driver;
        int rows = -1;
        driver.onModal([&](QDialog* d) {
            // The grid's records are counted while the notices window is still open as a modal.
            rows = child<DataGrid>(d, "cxGrid1")->query()->recordCount();
            return 0;
        });
        Tremind_form w(fx->ctx());
        QTest::mouseClick(child<QPushButton>(w, "historyButton"), Qt::LeftButton);
        QCOMPARE(driver.modalsOpened, QStringList{"Ttxjl_form"});
        QCOMPARE(rows, 1);

        // The registration reminder marks the vehicle as notified for its
        // current date, and no longer once the date was renewed.
        const ReminderKind& kind = *reminderKindOfClass("Tcx1_form");
        data::Query list(fx->dm().DataBase);
        // 已通知 holds today's date because a notice was sent for this due date.
        ReminderStore(fx->dm().DataBase, kind).list(list, ReminderPeriodKind::Week, QDate::currentDate(), fx->state);
        QCOMPARE(list.text(QStringLiteral("已通知")), QDate::currentDate().toString("yyyy-MM-dd"));
        // Moving the due date three days ahead means the earlier notice no longer matches it, so
        // 已通知 becomes null.
        fx->exec(QStringLiteral("update carinfo set 行车证年审日期='%1'").arg(QDate::currentDate().addDays(3).toString("yyyy-MM-dd")));
        ReminderStore(fx->dm().DataBase, kind).list(list, ReminderPeriodKind::Week, QDate::currentDate(), fx->state);
        QVERIFY(list.isNull(QStringLiteral("已通知")));
    }

    void schedulerLinesNameTheFolder()
    {
        // The cron line runs daily at 08:30 and quotes both the program path and the data folder;
        // a schtasks command is offered too.
        const QString text = Tremind_form::scheduleText("/srv/货运", "/opt/haulbook/tools/haulbook-remind");
        QVERIFY(text.contains(QStringLiteral("30 8 * * * \"/opt/haulbook/tools/haulbook-remind\" \"/srv/货运\"")));
        QVERIFY(text.contains(QStringLiteral("schtasks /create")));
    }
};

// The moc include supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestRemindWindow)
#include "test_remindwindow.moc"
