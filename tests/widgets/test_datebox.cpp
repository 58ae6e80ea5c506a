// The date box: a date typed from the keyboard arrives whole wherever the
// cursor starts, other forms are normalised, impossible dates are refused
// with a message naming the box, the calendar button, and the box bound to a
// record field.
#include "data/query.h"
#include "fixture.h"
#include "util/error.h"
#include "widgets/binder.h"
#include "widgets/datebox.h"
#include "widgets/modaldialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace hb;

namespace {

// A window as the vehicle windows lay them out: a text box, then a labelled
// date box, then another text box.
struct Window {
    // Drives DateBox through real key and mouse events in a small dialog and checks the text,
    // date, validity and edited signal the box ends up with. Window lays out a text box, the
    // labelled date box preset to 1900-01-01 and a second text box, so Tab can enter and leave the
    // date box. run replays a space-separated list of steps before the test types, and leave tabs
    // out of the box before its text is compared. Refused dates are checked on the box itself and
    // through Binder, whose check and post must stop before anything is stored.
    ModalDialog dialog;
    QLineEdit* before;
    DateBox* box;
    QLineEdit* after;

    Window()
    {
        auto* grid = new QGridLayout(&dialog);
        before = new QLineEdit(&dialog);
        box = new DateBox(&dialog);
        box->setObjectName(QStringLiteral("cxDateEdit24"));
        // With the popup on, the box has a calendar button, which calendarButton finds as its
        // QToolButton child.
        box->setCalendarPopup(true);
        after = new QLineEdit(&dialog);
        grid->addWidget(new QLabel(QStringLiteral("档案号"), &dialog), 0, 0);
        grid->addWidget(before, 0, 1);
        // This label, in the cell left of the box, is where label() comes from: "挂靠日期" without the
        // trailing full-width colon.
        grid->addWidget(new QLabel(QStringLiteral("挂靠日期："), &dialog), 1, 0);
        grid->addWidget(box, 1, 1);
        grid->addWidget(after, 2, 1);
        // 1900-01-01 is the empty date the program fills in, and the rows of
        // typedDateArrivesWhole_data type over it.
        box->setDate(QDate(1900, 1, 1));
        dialog.show();
        // Makes the dialog the active window so its boxes can take focus and keys.
        QApplication::setActiveWindow(&dialog);
    }

    // Clicks at x pixels from the left, halfway down the box, which places the cursor there.
    void clickAt(int x) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(x, box->height() / 2)); }

    // Runs the user's steps: "tab" (into the box from the one before), a
    // click at the start, middle or end of the text, single keys.
    void run(const QString& steps)
    {
        // Steps are split on single spaces, and the empty pieces left by doubled spaces are
        // skipped.
        for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == u"tab") {
                before->setFocus();
                QTest::keyClick(before, Qt::Key_Tab);
            } else if (step == u"clickYear") {
                // 8 pixels in from the left falls within the year of "1900-01-01".
                clickAt(8);
            } else if (step == u"clickMiddle") {
                // The width of "1900-0" plus 4 pixels falls within the month digits.
                clickAt(box->fontMetrics().horizontalAdvance(QStringLiteral("1900-0")) + 4);
            } else if (step == u"clickEnd") {
                clickAt(box->width() - 30);
            } else {
                static const QHash<QString, Qt::Key> keys{{"home", Qt::Key_Home},   {"end", Qt::Key_End},
                                                          {"left", Qt::Key_Left},   {"right", Qt::Key_Right},
                                                          {"bs", Qt::Key_Backspace}, {"del", Qt::Key_Delete}};
                // An unknown step fails the test with its name, and QVERIFY2 returns from run, so
                // the later steps are not replayed.
                QVERIFY2(keys.contains(step), qPrintable(step));
                // Each key goes to whichever widget holds focus after the steps so far.
                QTest::keyClick(QApplication::focusWidget(), keys.value(step));
            }
        }
    }

    // The user leaves the box with Tab.
    void leave() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }
};

} // namespace

class TestDateBox : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the steps that place the cursor, the text typed, and the text the box must
    // hold after Tab. The first rows type a whole date and expect it to replace 1900-01-01
    // wherever the cursor started.
    void typedDateArrivesWhole_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");

        const QString date = QStringLiteral("2024-05-20");
        QTest::newRow("after Tab") << "tab" << date << date;
        QTest::newRow("after a click on the year") << "clickYear" << date << date;
        QTest::newRow("after a click in the middle") << "clickMiddle" << date << date;
        QTest::newRow("after a click at the end") << "clickEnd" << date << date;
        QTest::newRow("after Tab and Home") << "tab home" << date << date;
        QTest::newRow("after Tab and End") << "tab end" << date << date;
        QTest::newRow("after a click and arrow keys") << "clickMiddle left left right" << date << date;
        QTest::newRow("after Tab, a click and Home") << "tab clickMiddle home" << date << date;
        QTest::newRow("another form after a click") << "clickMiddle" << "2027/1/15" << "2027-01-15";

        // Deleting a character starts editing in place.
        QTest::newRow("day: End, Backspace twice") << "tab end bs bs" << "15" << "1900-01-15";
        // Home and four Deletes remove "1900", so "2027" gives 2027-01-01.
        QTest::newRow("year: Home, Delete four times") << "clickMiddle home del del del del" << "2027" << "2027-01-01";
        // End and three Lefts put the cursor after "1900-01" (position 7 of 10). Two Backspaces
        // then remove the month, and "12" gives 1900-12-01.
        QTest::newRow("month: arrows, Backspace") << "clickEnd end left left left bs bs" << "12" << "1900-12-01";
        // One Backspace after Tab empties the box, and the digits-only "20240520" is then read as
        // 2024-05-20.
        QTest::newRow("everything deleted, then typed") << "tab bs" << "20240520" << "2024-05-20";
    }

    void typedDateArrivesWhole()
    {
        QFETCH(QString, steps);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.dialog));
        QSignalSpy edited(w.box, &DateBox::edited);
        w.run(steps);
        // The steps must leave focus in the date box before typing starts.
        QCOMPARE(QApplication::focusWidget(), w.box);
        QTest::keyClicks(w.box, typed);
        w.leave();
        // Tab must still leave the box after the edit and land on the box after it.
        QCOMPARE(QApplication::focusWidget(), w.after);
        QCOMPARE(w.box->text(), stored);
        QCOMPARE(w.box->date(), QDate::fromString(stored, DateBox::Format));
        QVERIFY(w.box->isValid());
        QVERIFY(!edited.isEmpty());
    }

    void acceptedForms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("stored form") << "2024-05-20" << "2024-05-20";
        QTest::newRow("short month and day") << "2024-1-5" << "2024-01-05";
        QTest::newRow("slashes") << "2024/01/05" << "2024-01-05";
        QTest::newRow("dots") << "2024.1.5" << "2024-01-05";
        QTest::newRow("digits only") << "20240105" << "2024-01-05";
        QTest::newRow("leap day") << "2024-2-29" << "2024-02-29";
        QTest::newRow("letters are not typed") << "2024-0x5-2a0" << "2024-05-20";
        QTest::newRow("emptied") << "" << "";
    }

    void acceptedForms()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.dialog));
        w.run(QStringLiteral("tab"));
        // One Backspace after Tab empties the box, so the typed form is all the box holds.
        QTest::keyClick(w.box, Qt::Key_Backspace);
        QTest::keyClicks(w.box, typed);
        // The date already follows the text while typing. For the emptied row, fromString of ""
        // gives a null date.
        QCOMPARE(w.box->date(), QDate::fromString(stored, DateBox::Format)); // also before leaving
        w.leave();
        QCOMPARE(w.box->text(), stored);
        QVERIFY(w.box->isValid());
        QCOMPARE(w.box->isEmpty(), stored.isEmpty());
    }

    void refusedDates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("30 February") << "2024-02-30";
        QTest::newRow("month 13") << "2024-13-01";
        QTest::newRow("29 February of a common year") << "2023-02-29";
        QTest::newRow("month 0") << "2024-00-10";
        QTest::newRow("day 32 in digits only") << "20240132";
        QTest::newRow("no day") << "2024-05";
        QTest::newRow("mixed separators") << "2024-05/20";
        QTest::newRow("before 1900") << "1899-12-31";
        QTest::newRow("separators only") << "--";
    }

    void refusedDates()
    {
        QFETCH(QString, typed);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.dialog));
        w.run(QStringLiteral("tab"));
        QTest::keyClicks(w.box, typed);
        w.leave();
        // A refused box reports no date.
        QCOMPARE(w.box->text(), typed); // kept as typed, for the user to correct
        QVERIFY(!w.box->isValid());
        QVERIFY(w.box->date().isNull());
        QCOMPARE(w.box->label(), QStringLiteral("挂靠日期"));
        const QString problem = w.box->problem();
        // The message opens with the label and the typed text in quotes, and QVERIFY2 prints the
        // actual message if it does not.
        QVERIFY2(problem.startsWith(QStringLiteral("挂靠日期：“%1”不是有效的日期").arg(typed)), qPrintable(problem));

        ModalDriver driver;
        // check returns false, shows exactly one warning with the problem text, and puts focus
        // back in the box.
        QVERIFY(!w.box->check(&w.dialog));
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Warning);
        QCOMPARE(driver.shown.first().text, problem);
        QCOMPARE(QApplication::focusWidget(), w.box);
    }

    void calendarButton()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.dialog));
        w.box->setDate(QDate(2024, 5, 20));
        QSignalSpy edited(w.box, &DateBox::edited);
        auto* button = w.box->findChild<QToolButton*>();
        QVERIFY(button && button->isVisible());
        // The calendar opens on the box's date, with focus in its day grid.
        QTest::mouseClick(button, Qt::LeftButton);
        QCalendarWidget* calendar = w.box->calendar();
        QVERIFY(calendar && calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate(2024, 5, 20));
        QWidget* days = QApplication::focusWidget();
        QVERIFY(days && calendar->isAncestorOf(days));
        // Right moves to 21 May and Return picks it. The pick writes 2024-05-21, emits edited once
        // and closes the popup.
        QTest::keyClick(days, Qt::Key_Right);
        QTest::keyClick(days, Qt::Key_Return);
        QCOMPARE(w.box->text(), QStringLiteral("2024-05-21"));
        QCOMPARE(edited.size(), 1);
        QVERIFY(!w.box->calendar() || !w.box->calendar()->isVisible());

        // A box the program filled with the empty date opens on today.
        w.box->setDate(QDate(1900, 1, 1));
        // The calendar is not opened on the empty date 1900-01-01 but on today.
        w.box->showCalendar();
        QCOMPARE(w.box->calendar()->selectedDate(), QDate::currentDate());
        w.box->calendar()->close();

        w.box->setReadOnly(true);
        // A read-only box does not open its calendar.
        w.box->showCalendar();
        QVERIFY(!w.box->calendar() || !w.box->calendar()->isVisible());
        w.box->setCalendarPopup(false);
        QVERIFY(!button->isVisible());
    }

    void programFillIsNoEdit()
    {
        DateBox box;
        QSignalSpy edited(&box, &DateBox::edited);
        // Filling the box from code shows the date in the stored form and emits no edited.
        box.setDate(QDate(2026, 5, 1));
        QCOMPARE(box.text(), QStringLiteral("2026-05-01"));
        // A null QDate empties the box, which still counts as valid.
        box.setDate(QDate());
        QVERIFY(box.isEmpty());
        QVERIFY(box.isValid());
        QVERIFY(edited.isEmpty());
    }

    // Bound to a record: only a valid box is written; an invalid one is
    // refused before anything is stored, with a message naming it.
    void boundBox()
    {
        ProgramDirFixture fx;
        // 到期日期 starts as null, to check how an empty field loads.
        fx.exec(QStringLiteral("insert into carinfo (序列号,姓名,到期时间,到期日期) values ('A','张三','2026-05-01',null)"));
        data::Query q(fx.dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo where 序列号='A'"));
        q.open();
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.dialog));
        auto* empty = new DateBox(&w.dialog);
        empty->show();
        // Binding through the QLineEdit* overload must still treat the box as a date box, so the
        // null field loads as the empty date 1900-01-01.
        QLineEdit* asText = empty; // bound through the text-box overload: still a date box
        Binder b(&q);
        b.bind(w.box, QStringLiteral("到期时间"));
        b.bind(asText, QStringLiteral("到期日期"));
        b.bind(w.before, QStringLiteral("姓名"));
        b.load();
        QCOMPARE(w.box->text(), QStringLiteral("2026-05-01"));
        QCOMPARE(empty->text(), QStringLiteral("1900-01-01")); // the empty date
        QVERIFY(b.isValid());

        // 姓名 gets a valid change too, which the failure below must also hold back.
        QTest::keyClicks(w.before, QStringLiteral("x"));
        w.run(QStringLiteral("clickMiddle"));
        QTest::keyClicks(w.box, QStringLiteral("2024-02-30"));
        w.leave();
        QVERIFY(!b.isValid());
        QVERIFY(b.problem().startsWith(QStringLiteral("挂靠日期：“2024-02-30”")));
        {
            // The driver lives only in this block and collects the one message that check shows.
            ModalDriver driver;
            QVERIFY(!b.check(&w.dialog));
            QCOMPARE(driver.lastText(), b.problem());
            QCOMPARE(QApplication::focusWidget(), w.box);
        }
        // post with an invalid box throws hb::Error, stores neither field and leaves the binder
        // modified.
        QVERIFY_THROWS_EXCEPTION(hb::Error, b.post());
        QCOMPARE(fx.scalar(QStringLiteral("select 姓名 from carinfo")).toString(), QStringLiteral("张三")); // nothing stored
        QCOMPARE(fx.scalar(QStringLiteral("select 到期时间 from carinfo")).toString(), QStringLiteral("2026-05-01"));
        QVERIFY(b.isModified());

        w.box->setFocus();
        // Ctrl+A selects the whole text so the typed date replaces it, and "2024.2.29" is read as
        // 2024-02-29.
        QTest::keyClick(w.box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.box, QStringLiteral("2024.2.29"));
        empty->setFocus();
        QTest::keyClick(empty, Qt::Key_A, Qt::ControlModifier);
        // An emptied date box means no date, and it is written as NULL.
        QTest::keyClick(empty, Qt::Key_Delete); // emptied: no date
        QVERIFY(b.check(&w.dialog));
        // With every box valid, post writes all modified fields, the name typed earlier included.
        QVERIFY(b.post());
        QCOMPARE(fx.scalar(QStringLiteral("select 到期时间 from carinfo")).toString(), QStringLiteral("2024-02-29"));
        QVERIFY(fx.scalar(QStringLiteral("select 到期日期 from carinfo")).isNull());
        QCOMPARE(fx.scalar(QStringLiteral("select 姓名 from carinfo")).toString(), QStringLiteral("张三x"));
    }
};

QTEST_MAIN(TestDateBox)
#include "test_datebox.moc"
