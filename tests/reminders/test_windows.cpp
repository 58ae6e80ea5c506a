// The reminder windows as the user works them: opened by the menu and the
// toolbar, their captions, buttons and grid columns, listing a week and a
// month, the transfer with its two questions (also before any listing and
// when it fails), printing and exporting, Esc.
#include "../reports/samples.h"
#include "app/menutable.h"
#include "controls.h"
#include "data/query.h"
#include "fixture.h"
#include "reminders/cx_fr.h"
#include "reminders/reminderkinds.h"
#include "reports/prepared.h"
#include "reports/preview.h"
#include "shell/commands.h"
#include "shell/main.h"
#include "widgets/datagrid.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace hb;

namespace {

const ReminderKind& kindOf(const char* windowClass)
{
    const ReminderKind* k = reminderKindOfClass(QString::fromUtf8(windowClass));
    if (!k)
        qFatal("no reminder kind %s", windowClass);
    return *k;
}

QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

// Vehicles W (permit due in 7 days), M (in 30 days) and X (in 31 days).
void addVehicles(ProgramDirFixture& fx)
{
    fx.exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,车号,手机号,行车证年审日期) values "
                           "('W',1,'张三','冀A1','13900000001','%1'),('M',2,'李四','冀A2','13900000002','%2'),"
                           "('X',3,'王五','冀A3','13900000003','%3')")
                .arg(day(7), day(30), day(31)));
}

QStringList serials(Tcx_form& w)
{
    QStringList s;
    data::Query* q = w.list();
    for (int r = 0; r < q->recordCount(); ++r)
        s << q->value(r, q->columnIndex(QStringLiteral("序列号"))).toString();
    s.sort();
    return s;
}

void press(Tcx_form& w, const char* button)
{
    QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
}

} // namespace

class TestWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init() { fx = std::make_unique<ProgramDirFixture>(); }
    void cleanup() { fx.reset(); }

    // Every menu item of "预警提醒(&A)" and the four toolbar buttons open a
    // new window of their kind.
    void openedByMenuAndToolbar()
    {
        TMain_form main(fx->ctx());
        ModalDriver driver;
        QStringList expected;
        for (const ReminderKind& k : reminderKinds()) {
            QVERIFY(commands::isBuilt(k.menuItem));
            main.menuAction(k.menuItem)->trigger();
            expected << k.windowClass;
        }
        QStringList buttons;
        for (const ToolbarEntry& b : toolbarTable()) {
            const ReminderKind* k = reminderKindOfMenuItem(b.item);
            if (!k)
                continue;
            QCOMPARE(b.caption, k->toolbarButton);
            main.findChild<QToolButton*>(b.button)->click();
            expected << k->windowClass;
            buttons << k->windowClass;
        }
        QCOMPARE(buttons, (QStringList{"Tcx1_form", "Tcx2_form", "Tcx4_form", "Tcx5_form"}));
        QCOMPARE(driver.modalsOpened, expected);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<QString>("headings");
        QTest::addColumn<bool>("exports");
        auto row = [](const char* k, const char* caption, const char* title, const char* transfer, const char* headings, bool exports) {
            QTest::newRow(k) << QString::fromUtf8(k) << QString::fromUtf8(caption) << QString::fromUtf8(title)
                             << QString::fromUtf8(transfer) << QString::fromUtf8(headings) << exports;
        };
        row("Tcx1_form", "行车证到期提醒", "行车证到期提醒", "加入短信列",
            "编号 姓名 手机号 车号 车型 吨位 发动机号 车架号 行车证年审日期 挂车号 行车证年审日期挂", true);
        row("Tcx2_form", "营运证到期提醒", "营运证到期提醒", "加入短信列",
            "编号 姓名 手机号 车号 车型 吨位 发动机号 车架号 营运证年审日期 挂车号 营运证年审日期挂", true);
        row("Tcx4_form", "保险到期提醒", "保险到期提醒", "加入短信列",
            "编号 姓名 手机号 地址 车号 车型 吨位 发动机号 车架号 交强险所属公司 到期时间 保险金额 商业险所属公司 "
            "保险金额 到期日期 挂车号 商业险公司挂 保险金额挂 到期日期挂 人员险到期 货物险到期 超赔险到期", true);
        row("Tcx5_form", "还款日期提醒", "还款日期提醒", "加入短信列",
            "编号 姓名 手机号 车号 车型 吨位 发动机号 车架号 担保姓名 担保电话 担保地址 借款日期 每月还款日期 每月还款金额", false);
        row("Tcx9_form", "检测日期提醒", "罐体检测日期提醒", "加入短信列表",
            "编号 车号 姓名 手机号 罐体编号 罐体检验日期 罐体下次检验日期", false);
        row("Tcx7_form", "从业资格证有效期提醒", "从业资格证有效期提醒", "发送信息", "档案号 姓名 电话 从业资格证号 从业资格有效期", false);
        row("Tcx10_form", "诚信考核到期提醒", "诚信考核到期提醒", "加入短信列", "档案号 姓名 电话 从业资格证号 诚信考核日期", false);
        row("Tcx11_form", "挂靠到期提醒", "挂靠到期提醒", "加入短信列",
            "编号 姓名 手机号 车号 车型 吨位 发动机号 车架号 挂靠日期 挂靠到期", false);
        row("Tcx12_form", "服务费到期提醒", "服务费到期提醒", "加入短信列",
            "编号 姓名 手机号 车号 车型 吨位 发动机号 车架号 挂靠费 服务费到期日期", false);
    }
    void controls()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QFETCH(QString, transfer);
        QFETCH(QString, headings);
        QFETCH(bool, exports);
        Tcx_form w(*reminderKindOfClass(kind), fx->ctx());
        QCOMPARE(w.objectName(), kind);
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(child<QLabel>(w, "Label1")->text(), title);
        QVERIFY(child<QLabel>(w, "Label1")->font().bold());
        QCOMPARE(child<QGroupBox>(w, "suiPanel1")->title(), QStringLiteral("查询条件"));
        // Buttons left to right.
        QStringList order;
        auto* layout = child<QGroupBox>(w, "suiPanel1")->layout();
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* b = layout->itemAt(i)->widget())
                order << static_cast<QPushButton*>(b)->text();
        QStringList expectedOrder{transfer, QStringLiteral("一周到期"), QStringLiteral("一月到期")};
        if (exports)
            expectedOrder << QStringLiteral("导出Excel");
        expectedOrder << QStringLiteral("打印") << QStringLiteral("退出");
        QCOMPARE(order, expectedOrder);

        auto* grid = child<DataGrid>(w, "cxGrid1");
        QStringList shown;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            shown << grid->model()->headerData(i, Qt::Horizontal).toString();
        // The last column is the day the automatic reminder texted the record.
        QCOMPARE(shown, headings.split(QLatin1Char(' ')) << QStringLiteral("已通知"));
        // Nothing listed before a period button.
        QVERIFY(!w.list()->isActive());
        QCOMPARE(grid->model()->rowCount(), 0);
    }

    // The week lists up to today + 7, the month up to today + 30; the footer
    // counts under the first column; the period is remembered for the run.
    void listsWeekAndMonth()
    {
        addVehicles(*fx);
        Tcx_form w(kindOf("Tcx1_form"), fx->ctx());
        auto* grid = child<DataGrid>(w, "cxGrid1");
        press(w, "suiButton2");
        QCOMPARE(serials(w), QStringList{"W"});
        QCOMPARE(grid->footerText(QStringLiteral("编号")), QStringLiteral("1"));
        QCOMPARE(fx->state.ReminderPeriod, QStringLiteral("一周"));
        press(w, "suiButton3");
        QCOMPARE(serials(w), (QStringList{"M", "W"}));
        QCOMPARE(grid->footerText(QStringLiteral("编号")), QStringLiteral("2"));
        QCOMPARE(fx->state.ReminderPeriod, QStringLiteral("一月"));
        // Latest first.
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("2"));
    }

    // The money columns show two decimals.
    void feeShownAsMoney()
    {
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,挂靠费,服务费到期日期) values ('F',1,'张三',1200.5,'%1')").arg(day(3)));
        Tcx_form w(kindOf("Tcx12_form"), fx->ctx());
        press(w, "suiButton2");
        auto* grid = child<DataGrid>(w, "cxGrid1");
        QCOMPARE(grid->model()->index(0, 8).data().toString(), QStringLiteral("1200.50"));
    }

    // The transfer asks first, writes the reminders of the period chosen in
    // any window (here the insurance window, for a month), then offers the
    // send window.
    void transferUsesThePeriodOfAnyWindow()
    {
        addVehicles(*fx);
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'旧','旧','旧','旧')"));
        ModalDriver driver;
        {
            Tcx_form insurance(kindOf("Tcx4_form"), fx->ctx());
            press(insurance, "suiButton3");
        }
        Tcx_form w(kindOf("Tcx1_form"), fx->ctx());
        driver.answer(true);
        driver.answer(true);
        press(w, "suiButton1");
        QCOMPARE(driver.texts(), (QStringList{"确定将一月的提醒信息加入到短信列表中吗？", "加入短信发送列表成功，是否打开短信发送界面？"}));
        QCOMPARE(driver.shown[0].kind, msg::Kind::Question);
        QCOMPARE(driver.modalsOpened, QStringList{"Tsdsms2_form"});
        QCOMPARE(fx->scalar(QStringLiteral("select group_concat(车号, ',') from (select 车号 from DM_DXB order by 车号)")).toString(),
                 QStringLiteral("冀A1,冀A2"));
        QCOMPARE(fx->count(QStringLiteral("DM_DXB"), QStringLiteral("选择=0 and 类别='行车证到期'")), 2);
        QVERIFY(!w.list()->isActive()); // the grid plays no part
    }

    // Cancel on the first question changes nothing; cancel on the second
    // keeps the new list without opening the send window.
    void transferCancelled()
    {
        addVehicles(*fx);
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'旧','旧','旧','旧')"));
        Tcx_form w(kindOf("Tcx1_form"), fx->ctx());
        press(w, "suiButton2");
        ModalDriver driver;
        driver.answer(false);
        press(w, "suiButton1");
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(fx->count(QStringLiteral("DM_DXB"), QStringLiteral("类别='旧'")), 1);
        driver.answer(true);
        driver.answer(false);
        press(w, "suiButton1");
        QCOMPARE(driver.shown.size(), 3);
        QVERIFY(driver.modalsOpened.isEmpty());
        QCOMPARE(fx->count(QStringLiteral("DM_DXB")), 1);
        QCOMPARE(fx->count(QStringLiteral("DM_DXB"), QStringLiteral("车号='冀A1'")), 1);
    }

    // Before any listing in the run the transfer is refused: no question
    // without a period, no claim of success, the send list as it was.
    void transferBeforeAnyListing()
    {
        addVehicles(*fx);
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'旧','旧','旧','旧')"));
        Tcx_form w(kindOf("Tcx11_form"), fx->ctx());
        ModalDriver driver;
        press(w, "suiButton1");
        QCOMPARE(driver.texts(), QStringList{"请先选择提醒范围（“一周到期”或“一月到期”）！"});
        QCOMPARE(driver.shown[0].kind, msg::Kind::Warning);
        QVERIFY(driver.modalsOpened.isEmpty());
        QCOMPARE(fx->count(QStringLiteral("DM_DXB")), 1);
        QCOMPARE(fx->count(QStringLiteral("DM_DXB"), QStringLiteral("类别='旧' and 选择=1")), 1);
    }

    // A transfer that fails shows the error, asks nothing more and keeps the
    // previous send list.
    void failedTransfer()
    {
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'旧','旧','旧','旧')"));
        fx->state.ReminderPeriod = QStringLiteral("一周");
        fx->exec(QStringLiteral("alter table carinfo rename column 挂靠到期挂 to 旧列"));
        Tcx_form w(kindOf("Tcx11_form"), fx->ctx());
        ModalDriver driver;
        press(w, "suiButton1");
        QCOMPARE(driver.shown.size(), 2);
        QCOMPARE(driver.shown[1].kind, msg::Kind::Error);
        QVERIFY(driver.modalsOpened.isEmpty());
        QCOMPARE(fx->count(QStringLiteral("DM_DXB"), QStringLiteral("类别='旧' and 选择=1")), 1);
    }

    // Printing before the first listing prints every record, and the grid
    // then shows them all; afterwards the list prints as listed.
    void printBeforeListing()
    {
        fx->installReports();
        addVehicles(*fx);
        Tcx_form w(kindOf("Tcx1_form"), fx->ctx());
        ModalDriver driver;
        press(w, "suiButton4");
        QCOMPARE(driver.modalsOpened, QStringList{"ReportPreview"});
        QVERIFY(driver.texts().isEmpty());
        QCOMPARE(serials(w), (QStringList{"M", "W", "X"}));
        QCOMPARE(child<DataGrid>(w, "cxGrid1")->model()->rowCount(), 3);
    }

    // Every kind prints through its template.
    void printsEveryKind()
    {
        fx->installReports();
        for (const ReminderKind& k : reminderKinds()) {
            Tcx_form w(k, fx->ctx());
            ModalDriver driver;
            press(w, "suiButton3");
            press(w, "suiButton4");
            QVERIFY2(driver.texts().isEmpty(), qPrintable(k.windowClass + driver.texts().join(u' ')));
            QCOMPARE(driver.modalsOpened, QStringList{"ReportPreview"});
        }
    }

    // A template may use any column of the list's table, not only those of
    // the grid: an address added to each kind's template is printed.
    void printUsesAnyColumn_data()
    {
        QTest::addColumn<QString>("kind");
        for (const ReminderKind& k : reminderKinds())
            QTest::newRow(qPrintable(k.windowClass)) << k.windowClass;
    }
    void printUsesAnyColumn()
    {
        QFETCH(QString, kind);
        const ReminderKind& k = *reminderKindOfClass(kind);
        fx->installReports();
        const QString file = fx->file(QStringLiteral("Report/") + k.templateFile);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(f.readAll());
        f.close();
        const qsizetype detail = xml.indexOf(QStringLiteral("<band type=\"detail\""));
        QVERIFY(detail >= 0);
        xml.insert(xml.indexOf(u'>', detail) + 1, QStringLiteral("<text width=\"30\">[地址]</text>"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml.toUtf8());
        f.close();
        const bool practitioners = k.table == QStringLiteral("DM_CYRY");
        fx->exec(QStringLiteral("insert into %1 (序列号,%2,姓名,地址,%3) values ('A','1','张三','石家庄市','%4')")
                     .arg(k.table, practitioners ? QStringLiteral("档案号") : QStringLiteral("编号"),
                          k.tested.first().column, day(1)));

        Tcx_form w(k, fx->ctx());
        ModalDriver driver;
        QString printed;
        driver.onModal([&printed](QDialog* d) {
            const auto* preview = qobject_cast<reports::ReportPreview*>(d);
            if (preview)
                for (const reports::TextObject& o : preview->report().tmpl().band(reports::BandKind::Detail)->objects)
                    if (o.text == QStringLiteral("[地址]"))
                        printed = preview->report().textOf(o, 0, 0);
            return int(QDialog::Rejected);
        });
        press(w, "suiButton2");
        press(w, "suiButton4");
        QVERIFY2(driver.texts().isEmpty(), qPrintable(driver.texts().join(u' ')));
        QCOMPARE(printed, QStringLiteral("石家庄市"));
        // The grid keeps its list.
        QCOMPARE(child<DataGrid>(w, "cxGrid1")->model()->rowCount(), 1);
    }

    // Export before a listing: the list is closed and nothing is written;
    // after one, the workbook carries the kind's sheet title.
    void export_()
    {
        addVehicles(*fx);
        Tcx_form w(kindOf("Tcx2_form"), fx->ctx());
        const QString path = fx->file(QStringLiteral("营运证.xlsx"));
        {
            ModalDriver driver;
            driver.answer(path);
            press(w, "suiButton6");
            QCOMPARE(driver.texts(), QStringList{"数据集没有打开"});
            QCOMPARE(driver.shown[0].kind, msg::Kind::Error);
            QVERIFY(!QFile::exists(path));
        }
        fx->exec(QStringLiteral("update carinfo set 营运证年审日期挂='%1'").arg(day(-1)));
        ModalDriver driver;
        driver.answer(path);
        press(w, "suiButton2");
        press(w, "suiButton6");
        QCOMPARE(driver.lastText(), QStringLiteral("Excel文档导出到路径 ") + path + QStringLiteral(" 成功！"));
        QVERIFY(QFile::exists(path));
        if (samples::haveTool(QStringLiteral("unzip"))) {
            QVERIFY(samples::zipEntry(path, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"营运证档案\"")));
            // Every column of the vehicle record, not only those the grid shows.
            const QString sheet = samples::zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml"));
            for (const char* field : {"营运证年审日期挂", "罐体编号", "担保姓名"})
                QVERIFY2(sheet.contains(QString::fromUtf8(field)), field);
        }
    }

    void escCloses()
    {
        Tcx_form w(kindOf("Tcx7_form"), fx->ctx());
        w.show();
        QTest::keyClick(child<QPushButton>(w, "suiButton2"), Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    // A grid that shares the window's width among eleven or twelve columns
    // needs more than the designed 794 pixels: the window opens as wide as
    // the screen allows, and there every listing shows mobile numbers and
    // dates whole.
    void openingWidth_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("fitted");
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("width");
        QTest::newRow("twelve columns, wide screen") << 12 << true << 1880 << 1152;
        QTest::newRow("twelve columns, 1280 screen") << 12 << true << 1240 << 1152;
        QTest::newRow("twelve columns, 1024 screen") << 12 << true << 984 << 984;
        QTest::newRow("small screen keeps the design") << 12 << true << 760 << 794;
        QTest::newRow("few columns keep the design") << 6 << true << 1880 << 794;
        QTest::newRow("own column widths keep the design") << 23 << false << 1880 << 794;
    }

    void openingWidth()
    {
        QFETCH(int, columns);
        QFETCH(bool, fitted);
        QFETCH(int, room);
        QFETCH(int, width);
        QCOMPARE(Tcx_form::openingWidth(columns, fitted, room), width);
    }

    void everyWeeklyListingShowsNumbersAndDatesWhole()
    {
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,车号,手机号,车型,发动机号,车架号,行车证年审日期,挂车号,行车证年审日期挂) values "
                                "('W',10001,'欧阳晓东','冀A12345','13900000001','中国重汽','WP10.336E53','LZZ5ELND3EW123456','%1','冀A6789挂','%1')")
                     .arg(day(3)));
        const ReminderKind& kind = kindOf("Tcx1_form");
        Tcx_form w(kind, fx->ctx());
        w.resize(Tcx_form::openingWidth(int(kind.columns.size()), kind.fitColumns, 1240), w.height());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* grid = child<DataGrid>(w, "cxGrid1");
        for (int listing = 0; listing < 2; ++listing) {
            press(w, "suiButton2");
            QCoreApplication::processEvents();
            QCOMPARE(w.list()->recordCount(), 1);
            const QFontMetrics fm(grid->view()->font());
            for (const char* field : {"手机号", "行车证年审日期", "行车证年审日期挂", "车号"}) {
                int c = -1;
                for (int i = 0; i < grid->model()->columnCount(); ++i)
                    if (grid->model()->headerData(i, Qt::Horizontal).toString() == QString::fromUtf8(field))
                        c = i;
                QVERIFY2(c >= 0, field);
                const QString text = grid->model()->data(grid->model()->index(0, c)).toString();
                QVERIFY2(grid->view()->columnWidth(c) >= fm.horizontalAdvance(text) + 6,
                         qPrintable(QStringLiteral("%1: %2 px for %3").arg(field).arg(grid->view()->columnWidth(c)).arg(text)));
            }
        }
    }
};

QTEST_MAIN(TestWindows)
#include "test_windows.moc"
