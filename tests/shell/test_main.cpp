// The main window: the menu built from the menu table, rights strings
// applied to menu and toolbar, the caption, commands, the log viewer, and
// the program's Chinese locale.
#include "app/menutable.h"
#include "data/query.h"
#include "fixture.h"
#include "shell/commands.h"
#include "shell/log_fr.h"
#include "shell/main.h"
#include "shell/startup.h"
#include "widgets/datebox.h"
#include "widgets/datagrid.h"

#include <algorithm>

#include <QAction>
#include <QCalendarWidget>
#include <QTableView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace hb;

namespace {
// A rights string granting exactly the given positions (counted from 1).
QString granting(std::initializer_list<int> positions, int length = 44)
{
    // For example, granting({3}) gives "001" followed by 41 zeros, granting only position 3.
    QString s(length, QLatin1Char('0'));
    for (int p : positions)
        s[p - 1] = QLatin1Char('1');
    return s;
}
} // namespace

// init builds a fresh program directory for every test and cleanup destroys it, so settings, log
// rows and state do not carry over between tests.
class TestMain : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init() { fx = std::make_unique<ProgramDirFixture>(); }
    void cleanup() { fx.reset(); }

    // Every stored rights string depends on these positions: they are pinned
    // here one by one, so that a moved or inserted menu row cannot silently
    // change what a stored string grants.
    void rightsPositionsArePinned_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("position");
        // Position 1 belongs to no item, and positions run 2 to 45 in table order rather than in
        // the order of the item names.
        QTest::newRow("N1") << "N1" << 2;
        QTest::newRow("N2") << "N2" << 3;
        QTest::newRow("N31") << "N31" << 4;
        QTest::newRow("N30") << "N30" << 5;
        QTest::newRow("N5") << "N5" << 6;
        QTest::newRow("N6") << "N6" << 7;
        QTest::newRow("N7") << "N7" << 8;
        QTest::newRow("N15") << "N15" << 9;
        QTest::newRow("N14") << "N14" << 10;
        QTest::newRow("N13") << "N13" << 11;
        QTest::newRow("N8") << "N8" << 12;
        QTest::newRow("N32") << "N32" << 13;
        QTest::newRow("N33") << "N33" << 14;
        QTest::newRow("N9") << "N9" << 15;
        QTest::newRow("N3") << "N3" << 16;
        QTest::newRow("N4") << "N4" << 17;
        QTest::newRow("N11") << "N11" << 18;
        QTest::newRow("N34") << "N34" << 19;
        QTest::newRow("N35") << "N35" << 20;
        QTest::newRow("N16") << "N16" << 21;
        QTest::newRow("N17") << "N17" << 22;
        QTest::newRow("N12") << "N12" << 23;
        QTest::newRow("N18") << "N18" << 24;
        QTest::newRow("N10") << "N10" << 25;
        QTest::newRow("N19") << "N19" << 26;
        QTest::newRow("N20") << "N20" << 27;
        QTest::newRow("N21") << "N21" << 28;
        QTest::newRow("N23") << "N23" << 29;
        QTest::newRow("N24") << "N24" << 30;
        QTest::newRow("N25") << "N25" << 31;
        QTest::newRow("N26") << "N26" << 32;
        QTest::newRow("N36") << "N36" << 33;
        QTest::newRow("N37") << "N37" << 34;
        QTest::newRow("N41") << "N41" << 35;
        QTest::newRow("N38") << "N38" << 36;
        QTest::newRow("N39") << "N39" << 37;
        QTest::newRow("N40") << "N40" << 38;
        QTest::newRow("N42") << "N42" << 39;
        QTest::newRow("N43") << "N43" << 40;
        QTest::newRow("A1") << "A1" << 41;
        QTest::newRow("N28") << "N28" << 42;
        QTest::newRow("N29") << "N29" << 43;
        QTest::newRow("N27") << "N27" << 44;
        QTest::newRow("N44") << "N44" << 45;
    }

    void rightsPositionsArePinned()
    {
        QFETCH(QString, item);
        QFETCH(int, position);
        // menuIndex returns a negative value for an unknown name; the item name is printed on
        // failure.
        const int k = menuIndex(item);
        QVERIFY2(k >= 0, qPrintable(item));
        QCOMPARE(menuTable()[size_t(k)].position, position);
    }

    // Sorted, the positions must be exactly 2 to 45: no gap, no duplicate, and nothing at position
    // 1.
    void everyPositionIsTakenOnce()
    {
        QList<int> positions;
        for (const MenuEntry& e : menuTable())
            positions << e.position;
        std::sort(positions.begin(), positions.end());
        QList<int> expected;
        for (int p = 2; p <= 45; ++p)
            expected << p;
        QCOMPARE(positions, expected);
    }

    void everyToolbarButtonHasItsPicture()
    {
        TMain_form w(fx->ctx());
        // Every button named in toolbarTable must exist in the window and carry a non-null icon.
        for (const ToolbarEntry& t : toolbarTable()) {
            auto* b = w.findChild<QToolButton*>(t.button);
            QVERIFY2(b, qPrintable(t.button));
            QVERIFY2(!b->icon().isNull(), qPrintable(t.button));
        }
    }

    // On a system whose locale is not Chinese, the calendar of a date box
    // still names the month and the weekdays in Chinese.
    void calendarSpeaksChinese()
    {
        const QLocale system = QLocale();
        // An English default stands in for a non-Chinese system, so that useChineseLocale has
        // something to override.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        useChineseLocale();
        DateBox box;
        // A December date, so the month button is expected to read 十二月.
        box.setDate(QDate(2026, 12, 12));
        box.show();
        box.showCalendar();
        QCalendarWidget* calendar = box.calendar();
        QVERIFY(calendar);
        auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        const QString monthText = month->text();
        // the weekday headings are the first row of the calendar's table
        QStringList days;
        // The calendar's internal table view holds the weekday headings in its row 0.
        const QAbstractItemModel* model = calendar->findChild<QTableView*>()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            days << model->data(model->index(0, c)).toString();
        // The default locale is restored before any comparison: a failing QCOMPARE returns at once
        // and would otherwise leave the English default for later tests.
        QLocale::setDefault(system);
        QCOMPARE(monthText, QStringLiteral("十二月"));
        QVERIFY2(days.contains(QStringLiteral("周一")), qPrintable(days.join(u' ')));
    }

    void menuFollowsTheTable()
    {
        TMain_form w(fx->ctx());
        const QList<QAction*> top = w.menuBar()->actions();
        QStringList captions;
        for (QAction* a : top)
            captions << a->text();
        // Top-level captions include their & mnemonics.
        QCOMPARE(captions, (QStringList{"基本参数(&B)", "档案管理(&D)", "预警提醒(&A)", "关于(&A)"}));
        QStringList items;
        // Flattening each top-level action followed by its submenu's actions must give exactly
        // menuTable's item order, so the table alone decides the menu's order.
        for (QAction* a : top) {
            items << a->objectName();
            for (QAction* sub : a->menu()->actions())
                items << sub->objectName();
        }
        QStringList expected;
        for (const MenuEntry& e : menuTable())
            expected << e.item;
        QCOMPARE(items, expected);
        QCOMPARE(rightsNodeCount(), 45);
        QCOMPARE(w.menuAction(QStringLiteral("N43"))->text(), QStringLiteral("管理费到期提醒"));
        // An entry whose caption is "-" is built as a separator.
        QVERIFY(w.menuAction(QStringLiteral("N31"))->isSeparator());
    }

    void loadright_data()
    {
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QStringList>("hiddenItems");
        QTest::addColumn<QStringList>("shownItems");
        QTest::addColumn<QStringList>("buttons"); // visible toolbar buttons

        const QStringList allButtons{"SpeedButton2", "SpeedButton3", "SpeedButton1", "SpeedButton11", "SpeedButton6",
                                     "SpeedButton8", "SpeedButton4", "SpeedButton10", "SpeedButton16"};
        // 45 ones grant everything, including N44 at position 45.
        QTest::newRow("all granted") << QString(45, QLatin1Char('1')) << QStringList{}
                                     << QStringList{"N1", "N31", "N29", "A1", "N27", "N44"} << allButtons;
        // With 44 characters, position 45 is missing, so N44 stays hidden while everything up to
        // position 44 shows.
        QTest::newRow("a string of the first 44 positions does not grant a later command")
            << QString(44, QLatin1Char('1')) << QStringList{"N44"} << QStringList{"N10", "N43", "A1", "N27"} << allButtons;
        // SpeedButton16 stays visible in every row, even with no rights at all.
        QTest::newRow("empty string") << QString() << QStringList{"N1", "N2", "N3", "N4", "N10", "A1", "N27"}
                                      << QStringList{} << QStringList{"SpeedButton16"};
        // Position 3 grants N2 while position 2 leaves its top menu N1 hidden. Each action's
        // visibility is set on its own.
        QTest::newRow("top menu off, its item on") << granting({3}) << QStringList{"N1"} << QStringList{"N2"}
                                                  << QStringList{"SpeedButton16"};
        // Position 16 is N3 and 19 is N34. N4 at 17 stays hidden, and SpeedButton3 shows for the
        // granted item.
        QTest::newRow("practitioners but not vehicles") << granting({16, 19}) << QStringList{"N4"}
                                                       << QStringList{"N3", "N34"}
                                                       << QStringList{"SpeedButton3", "SpeedButton16"};
        // "11111" covers positions 1 to 5, which are N1, N2, N31 and N30. N5 at position 6 lies
        // beyond the string and is hidden.
        QTest::newRow("short string counts missing positions as not granted")
            << QStringLiteral("11111") << QStringList{"N5", "N6", "N3"} << QStringList{"N1", "N2", "N31", "N30"}
            << QStringList{"SpeedButton16"};
        // The 'x' at position 2 hides N1; only the character '1' grants.
        QTest::newRow("only 1 grants") << QStringLiteral("1x1") << QStringList{"N1"} << QStringList{"N2"}
                                       << QStringList{"SpeedButton16"};
        // Positions 17, 25 and 26 are N4, N10 and N19. SpeedButton2 and SpeedButton6 show while N3
        // and N16 stay hidden, so each button follows only its own item.
        QTest::newRow("button follows its own item") << granting({17, 25, 26}) << QStringList{"N3", "N16"}
                                                    << QStringList{"N4", "N10", "N19"}
                                                    << QStringList{"SpeedButton2", "SpeedButton6", "SpeedButton16"};
    }

    void loadright()
    {
        QFETCH(QString, rights);
        QFETCH(QStringList, hiddenItems);
        QFETCH(QStringList, shownItems);
        QFETCH(QStringList, buttons);
        TMain_form w(fx->ctx());
        // Geometries are taken before loadright, so that hiding a button can be shown not to shift
        // the others.
        QMap<QString, QRect> before;
        for (const ToolbarEntry& t : toolbarTable())
            before[t.button] = w.toolButton(t.button)->geometry();
        w.loadright(rights);
        for (const QString& item : hiddenItems)
            QVERIFY2(!w.menuAction(item)->isVisible(), qPrintable(item));
        for (const QString& item : shownItems)
            QVERIFY2(w.menuAction(item)->isVisible(), qPrintable(item));
        QStringList visible;
        for (const ToolbarEntry& t : toolbarTable()) {
            QToolButton* b = w.toolButton(t.button);
            // The window is never shown, so isVisible would be false for every button. isVisibleTo
            // the parent tests the button's own visibility flag.
            if (b->isVisibleTo(b->parentWidget()))
                visible << t.button;
            QCOMPARE(b->geometry(), before[t.button]); // a hidden button leaves a gap
        }
        QCOMPARE(visible, buttons);
    }

    void captionNamesTheCompany()
    {
        // Set before the window is built; FormActivate then forms the caption from the company
        // name and a fixed suffix.
        fx->state.companyName = QStringLiteral("宏达物流");
        TMain_form w(fx->ctx());
        w.FormActivate();
        QCOMPARE(w.windowTitle(), QStringLiteral("宏达物流货运车辆管理系统 正式版"));
    }

    void commands()
    {
        TMain_form w(fx->ctx());
        ModalDriver driver;
        w.menuAction(QStringLiteral("N32"))->trigger();
        w.findChild<QToolButton*>(QStringLiteral("SpeedButton2"))->click();
        w.menuAction(QStringLiteral("N30"))->trigger();
        w.findChild<QToolButton*>(QStringLiteral("SpeedButton11"))->click();
        w.menuAction(QStringLiteral("N12"))->trigger();
        w.menuAction(QStringLiteral("N18"))->trigger();
        w.menuAction(QStringLiteral("N16"))->trigger();
        w.findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->click();
        // ModalDriver records the class of each modal window instead of running it, one entry per
        // trigger, in order. Three different entries open Tsdsmsnet2_form.
        QCOMPARE(driver.modalsOpened, (QStringList{"Tlog_form", "Tcarinfo_form", "Tzd_form", "Tsdsmsnet2_form",
                                                   "Tsdsmsnet2_form", "Tsdsmsnet2_form", "Tcwgl_form", "Tcwgl_form"}));
        QVERIFY(driver.shown.isEmpty());
        w.menuAction(QStringLiteral("N6"))->trigger();
        QCOMPARE(driver.modalsOpened.last(), QStringLiteral("Tusers_form"));
        QVERIFY(driver.shown.isEmpty());
        // every command of the menu is built: none says "该功能尚在建设中"
        for (const MenuEntry& entry : menuTable())
            if (!entry.topLevel && entry.caption != QLatin1String("-"))
                QVERIFY2(commands::isBuilt(entry.item), qPrintable(entry.caption));
    }

    void missingBackgroundPicture()
    {
        // The 'bj' setting names a picture file that does not exist.
        fx->dm().settings().write(QStringLiteral("UserInfo"), QStringLiteral("bj"), QStringLiteral("没有这个文件.jpg"));
        ModalDriver driver;
        TMain_form w(fx->ctx());
        // The window is still built. It shows one message naming the missing file and leaves the
        // background picture null.
        QCOMPARE(driver.shown.size(), 1);
        QVERIFY(driver.lastText().contains(QStringLiteral("没有这个文件.jpg")));
        QVERIFY(w.background()->picture().isNull());
    }

    void logViewerKeepsTiesAndCounts()
    {
        // 99 rows on the newest date, 3 on the day before and 1 older row, 103 rows in all.
        for (int i = 0; i < 99; ++i)
            fx->exec(QStringLiteral("insert into LOG (日期,事件) values ('2026-12-10','新%1')").arg(i));
        for (int i = 0; i < 3; ++i)
            fx->exec(QStringLiteral("insert into LOG (日期,事件) values ('2026-12-09','旧%1')").arg(i));
        fx->exec(QStringLiteral("insert into LOG (日期,事件) values ('2026-12-01','更旧')"));
        Tlog_form w(fx->ctx());
        auto* grid = w.findChild<DataGrid*>(QStringLiteral("cxGrid1"));
        // The footer shows 102: the row limit falls inside the 2026-12-09 group, all rows tied on
        // that date are kept, and only the older row is left out.
        QCOMPARE(grid->footerText(QStringLiteral("日期")), QStringLiteral("102"));
        QCOMPARE(grid->model()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("事件"));
        // Newest dates come first.
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("2026-12-10"));
        w.findChild<QPushButton*>(QStringLiteral("suiButton1"))->click();
        // suiButton1 loads every row, bringing the count to 103.
        QCOMPARE(grid->footerText(QStringLiteral("日期")), QStringLiteral("103"));
    }

    void emptyLog()
    {
        Tlog_form w(fx->ctx());
        auto* grid = w.findChild<DataGrid*>(QStringLiteral("cxGrid1"));
        // With no rows, the footer reads "0" rather than staying empty.
        QCOMPARE(grid->footerText(QStringLiteral("日期")), QStringLiteral("0"));
        QCOMPARE(grid->model()->rowCount(), 0);
    }
};

QTEST_MAIN(TestMain)
#include "test_main.moc"
