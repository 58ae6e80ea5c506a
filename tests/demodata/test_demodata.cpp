// The demonstration data: a small program folder filled by the generator,
// then every command of the main window that opens a window is run over it.
// Each list must open without an error and show the rows its table holds.
#include "app/menutable.h"
#include "data/query.h"
#include "demodata.h"
#include "fixture.h"
#include "shell/commands.h"
#include "widgets/datagrid.h"

#include <QDialog>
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
};

QTEST_MAIN(TestDemoData)
#include "test_demodata.moc"
