// The demonstration data: a small program folder filled by the generator,
// then every command of the main window that opens a window is run over it.
// Each list must open without an error and show the rows its table holds.
#include "app/menutable.h"
#include "data/query.h"
#include "demodata.h"
#include "fixture.h"
#include "programfolder.h"
#include "util/error.h"
#include "shell/commands.h"
#include "widgets/datagrid.h"

#include <QDialog>
#include <QRegularExpression>
#include <QTest>

using namespace hb;

class TestDemoData : public QObject {
    Q_OBJECT

private slots:
    void everyListOpensOverDemoData()
    {
        ProgramDirFixture fx;
        demodata::Options options;
        options.vehicles = 40;
        options.photoEvery = 4;
        const demodata::Result made = demodata::fill(fx.dm().DataBase, options);
        QCOMPARE(made.vehicles, 40);
        QVERIFY(made.practitioners > 0);
        QVERIFY(made.accounts > 0);
        QCOMPARE(fx.count(QStringLiteral("carinfo")), 40);
        fx.state.pendingLog = QStringLiteral("演示数据已生成");
        fx.dm().insertlog();

        int opened = 0;
        for (const MenuEntry& entry : menuTable()) {
            if (entry.topLevel || !commands::isBuilt(entry.item))
                continue;
            // the data clear and restore ask in message boxes and open no window
            if (entry.item == QLatin1String("N13") || entry.item == QLatin1String("N14"))
                continue;
            ModalDriver driver;
            QStringList emptyGrids;
            driver.onModal([&](QDialog* window) {
                for (DataGrid* grid : window->findChildren<DataGrid*>()) {
                    data::Query* q = grid->query();
                    if (q && q->isActive() && q->recordCount() == 0)
                        emptyGrids << grid->objectName();
                }
                return int(QDialog::Rejected);
            });
            QWidget opener;
            commands::run(entry.item, &opener, fx.ctx());
            QVERIFY2(driver.modalsOpened.size() == 1, qPrintable(entry.caption));
            QVERIFY2(driver.shown.isEmpty(), qPrintable(entry.caption + QStringLiteral(": ") + driver.texts().join(QLatin1Char('|'))));
            QVERIFY2(emptyGrids.isEmpty(), qPrintable(entry.caption + QStringLiteral(": empty ") + emptyGrids.join(QLatin1Char(','))));
            ++opened;
        }
        QVERIFY(opened >= 3);
    }

    // Every column the practitioner windows show holds a realistic value,
    // and the qualification and assessment dates lie around today, so that
    // the reminders find practitioners due and overdue.
    void practitionersAreFilledRealistically()
    {
        ProgramDirFixture fx;
        demodata::Options options;
        options.vehicles = 200;
        options.photoEvery = 0;
        options.today = QDate(2026, 6, 15);
        const demodata::Result made = demodata::fill(fx.dm().DataBase, options);
        QVERIFY(made.practitioners >= 150);
        QCOMPARE(fx.count(QStringLiteral("DM_CYRY")), made.practitioners);
        const auto none = [&](const char* where) { return fx.count(QStringLiteral("DM_CYRY"), QString::fromUtf8(where)); };

        {
            data::Query serials(fx.dm().DataBase);
            serials.setSql(QStringLiteral("select 序列号 from DM_CYRY"));
            serials.open();
            static const QRegularExpression twelveLetters(QStringLiteral("^[A-Z]{12}$"));
            for (int i = 0; i < serials.recordCount(); ++i)
                QVERIFY2(twelveLetters.match(serials.value(i, 0).toString()).hasMatch(), qPrintable(serials.value(i, 0).toString()));
        }
        // The vehicle driven is stored, under the plate copied.
        QCOMPARE(none("not exists (select 1 from carinfo c where c.序列号=车序列号 and c.车号=所驾车号)"), 0);
        for (const char* column : {"档案号", "姓名", "身份证号", "从业资格证号", "电话", "地址"})
            QVERIFY2(none(QStringLiteral("coalesce(%1,'')=''").arg(QString::fromUtf8(column)).toUtf8().constData()) == 0, column);
        QCOMPARE(none("性别 not in ('男','女')"), 0);
        QCOMPARE(none("从业资格 not in ('道路货物运输','道路危险货物运输','押运员')"), 0);
        QCOMPARE(none("length(身份证号)<>18 or 驾驶证号 <> 身份证号 or 驾驶证号 is null"), 0);
        // A date of birth that exists, and the standard's check character.
        QCOMPARE(none("date(substr(身份证号,7,4)||'-'||substr(身份证号,11,2)||'-'||substr(身份证号,13,2)) is null"), 0);
        data::Query ids(fx.dm().DataBase);
        ids.setSql(QStringLiteral("select 身份证号 from DM_CYRY union select 身份证号 from carinfo"));
        ids.open();
        for (int row = 0; row < ids.recordCount(); ++row) {
            const QString id = ids.value(row, 0).toString();
            QCOMPARE(id.size(), 18);
            int sum = 0;
            for (int i = 0; i < 17; ++i)
                sum += id.at(i).digitValue() * ((1 << (17 - i)) % 11);
            QVERIFY2(id.at(17) == QStringLiteral("10X98765432").at(sum % 11), qPrintable(id));
        }
        QCOMPARE(none("年龄 is null or 年龄<>cast(年龄 as integer) or 年龄<>2026-cast(substr(身份证号,7,4) as integer)"), 0);
        QCOMPARE(none("年龄<18 or 年龄>70"), 0);
        // Only escorts drive nothing.
        QCOMPARE(none("coalesce(驾驶证类别,'')='' and 从业资格<>'押运员'"), 0);
        const int remarks = made.practitioners - none("coalesce(备注,'')=''");
        QVERIFY(remarks > 0 && remarks < made.practitioners / 2);

        for (const char* column : {"从业资格有效期", "诚信考核日期"}) {
            const QString c = QString::fromUtf8(column);
            const auto count = [&](const QString& where) { return fx.count(QStringLiteral("DM_CYRY"), where.arg(c)); };
            QCOMPARE(count(QStringLiteral("%1 is null or %1 < '2025-06-15' or %1 > '2028-06-15'")), 0);
            QVERIFY2(count(QStringLiteral("%1 between '2026-06-15' and '2026-07-15'")) > 0, column); // due within a month
            QVERIFY2(count(QStringLiteral("%1 < '2026-06-15'")) > 0, column);                         // overdue
        }
    }

    // The fill offered on a new data folder (and done by the generator
    // program): the archive counter moves past the new vehicles in the state
    // and in config.ini, and a folder that holds vehicles is refused as it is.
    void programFolderFillMovesTheArchiveCounter()
    {
        ProgramDirFixture fx;
        fx.state.archiveNumber = QStringLiteral("500");
        fx.state.companyName.clear();
        demodata::Options options;
        options.vehicles = 6;
        options.photoEvery = 0;
        const demodata::Result made = demodata::fillProgramFolder(fx.dm(), options);
        QCOMPARE(made.vehicles, 6);
        QCOMPARE(made.nextArchiveNumber, 506);
        QCOMPARE(fx.state.archiveNumber, QStringLiteral("506"));
        QCOMPARE(fx.dm().settings().read(QStringLiteral("UserInfo"), QStringLiteral("bh")), QStringLiteral("506"));
        QCOMPARE(fx.state.companyName, QStringLiteral("演示物流有限公司"));

        bool refused = false;
        try {
            demodata::fillProgramFolder(fx.dm(), options);
        } catch (const Error& e) {
            refused = e.text().contains(QStringLiteral("已有 6 条车辆档案"));
        }
        QVERIFY(refused);
        QCOMPARE(fx.count(QStringLiteral("carinfo")), 6);
        QCOMPARE(fx.state.archiveNumber, QStringLiteral("506"));
    }
};

QTEST_MAIN(TestDemoData)
#include "test_demodata.moc"
