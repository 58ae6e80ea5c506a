// Shared window parts: password boxes show "*", the window font of the modal
// window base, signal arguments reaching guarded handlers, the data grid
// placed by a .ui file, and work that runs aside while the windows are drawn.
#include "data/query.h"
#include "controls.h"
#include "fixture.h"
#include "util/error.h"
#include "widgets/datagrid.h"
#include "widgets/guard.h"
#include "widgets/modaldialog.h"
#include "widgets/msg.h"
#include "widgets/onexit.h"
#include "widgets/passwordstars.h"
#include "widgets/waiting.h"

#include "ui_promoted_grid.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace hb;

namespace {

// A list window with row-click handlers of every shape.
class ListWindow : public ModalDialog {
public:
    using ModalDialog::ModalDialog;
    QStringList calls;
    void cellClick(int row, const QString& field) { calls << QStringLiteral("%1 %2").arg(row).arg(field); }
    void rowClick(int row) { calls << QString::number(row); }
    void click() { calls << QStringLiteral("-"); }
    void failingClick(int row) { throw hb::Error(QStringLiteral("第%1行出错").arg(row)); }
};

} // namespace

class TestParts : public QObject {
    Q_OBJECT

private slots:
    void passwordBoxShowsStars()
    {
        QLineEdit box;
        usePasswordStars(&box);
        QTest::keyClicks(&box, QStringLiteral("abc"));
        QCOMPARE(box.text(), QStringLiteral("abc"));
        QCOMPARE(box.displayText(), QStringLiteral("***"));

        // Also under a skin (an application style sheet).
        qApp->setStyleSheet(QStringLiteral("QLineEdit { color: #202020; }"));
        QLineEdit skinned;
        usePasswordStars(&skinned);
        QTest::keyClicks(&skinned, QStringLiteral("abcd"));
        QCOMPARE(skinned.displayText(), QStringLiteral("****"));
        qApp->setStyleSheet(QString());
    }

    void maskedInputBoxShowsStars()
    {
        msg::setResponder(nullptr); // the real input box
        QString shown;
        QTimer::singleShot(0, this, [&shown] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* box = dialog->findChild<QLineEdit*>();
            QVERIFY(box);
            QTest::keyClicks(box, QStringLiteral("plumox"));
            shown = box->displayText();
            dialog->accept();
        });
        bool ok = false;
        const QString typed = msg::password(nullptr, QStringLiteral("解锁"), QStringLiteral("请输入口令："), &ok);
        QVERIFY(ok);
        QCOMPARE(typed, QStringLiteral("plumox"));
        QCOMPARE(shown, QStringLiteral("******"));
    }

    // The save dialog, worked as the user does: a name typed without the
    // suffix gets it from the filter, and a file of that name is replaced
    // only after the dialog asked.
    void saveDialogAddsTheSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("chosen"); // empty: cancelled
        QTest::newRow("new name") << QStringLiteral("新表") << false << false << QStringLiteral("新表.xlsx");
        QTest::newRow("existing, replaced") << QStringLiteral("报表") << true << true << QStringLiteral("报表.xlsx");
        QTest::newRow("existing, kept") << QStringLiteral("报表") << true << false << QString();
        QTest::newRow("typed with the suffix") << QStringLiteral("报表.xlsx") << true << true << QStringLiteral("报表.xlsx");
    }
    void saveDialogAddsTheSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(bool, existing);
        QFETCH(bool, replace);
        QFETCH(QString, chosen);
        QCOMPARE(msg::defaultSuffix(QStringLiteral("Excel文档(*.xlsx)|*.xlsx")), QStringLiteral("xlsx"));
        QTemporaryDir dir;
        if (existing) {
            QFile old(dir.filePath(QStringLiteral("报表.xlsx")));
            QVERIFY(old.open(QIODevice::WriteOnly));
        }
        msg::setResponder(nullptr); // the real dialog
        QString question;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->setDirectory(dir.path());
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            type(name, typed);
            // The question comes while Enter is being handled.
            QTimer::singleShot(0, this, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                question = box->text();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            QTest::keyClick(name, Qt::Key_Return);
            if (dialog->isVisible())
                dialog->reject();
        });
        const QString path = msg::saveFile(nullptr, QStringLiteral("导出Excel"), QStringLiteral("Excel文档(*.xlsx)|*.xlsx"));
        QCOMPARE(path, chosen.isEmpty() ? QString() : QDir(dir.path()).filePath(chosen));
        QCOMPARE(question.contains(QStringLiteral("报表.xlsx")), existing);
    }

    void windowFont()
    {
        ModalDialog window;
        auto* box = new QLineEdit(&window);
        QCOMPARE(window.font().pixelSize(), 12);
        QCOMPARE(window.font().families().value(0), QStringLiteral("宋体"));
        QCOMPARE(box->font().pixelSize(), 12);
        QCOMPARE(ModalDialog::formFont(), window.font());
    }

    void signalArgumentsReachHandlers()
    {
        ModalDriver driver;
        ListWindow window;
        DataGrid grid(&window);
        onSignal(&grid, &DataGrid::cellClicked, &window, &ListWindow::cellClick);
        onSignal(&grid, &DataGrid::cellClicked, &window, &ListWindow::rowClick);
        onSignal(&grid, &DataGrid::cellClicked, &window, &ListWindow::click);
        onSignal(&grid, &DataGrid::cellDoubleClicked, &window, &ListWindow::failingClick);
        emit grid.cellClicked(3, QStringLiteral("姓名"));
        QCOMPARE(window.calls, (QStringList{"3 姓名", "3", "-"}));
        emit grid.cellDoubleClicked(4, QStringLiteral("姓名"));
        QCOMPARE(driver.texts(), QStringList{"第4行出错"}); // shown by the guard, nothing escapes
        QCOMPARE(driver.shown.value(0).kind, msg::Kind::Error);
    }

    // A box's exit handler runs when the focus moves to another control, not
    // when its window closes or is destroyed (the handler may read parts of
    // the window that are gone by then).
    void exitRunsOnlyWhenTheFocusMovesOn()
    {
        int exits = 0;
        auto* window = new ModalDialog;
        auto* box = new QLineEdit(window);
        auto* other = new QLineEdit(window);
        onExit(box, [&exits] { ++exits; });
        window->show();
        QApplication::setActiveWindow(window);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Tab);
        QCOMPARE(exits, 1);
        box->setFocus();
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClick(window, Qt::Key_Escape); // closes the window
        QVERIFY(!window->isVisible());
        window->show();
        QApplication::setActiveWindow(window);
        box->setFocus();
        delete window;
        QCOMPARE(exits, 1);
        Q_UNUSED(other);
    }

    // The work runs on another thread with the wait cursor while the main
    // thread keeps handling its events (here a timer the work waits for);
    // what it throws comes back; the cursor is restored either way.
    void waitForRunsAside()
    {
        QThread* const main = QThread::currentThread();
        std::atomic<bool> timerRan{false};
        QThread* ranOn = nullptr;
        bool waitCursorShown = false;
        QTimer::singleShot(0, [&] {
            waitCursorShown = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            timerRan = true;
        });
        waitFor([&] {
            ranOn = QThread::currentThread();
            // Bounded, so that a fault fails the comparison below instead of hanging.
            for (int i = 0; i < 1000 && !timerRan; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        QVERIFY(timerRan);
        QVERIFY(waitCursorShown);
        QVERIFY(ranOn != main);
        QCOMPARE(QApplication::overrideCursor(), nullptr);

        QString thrown;
        try {
            waitFor([] { throw hb::Error(QStringLiteral("无法连接")); });
        } catch (const hb::Error& e) {
            thrown = e.text();
        }
        QCOMPARE(thrown, QStringLiteral("无法连接"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void gridPlacedByUiFile()
    {
        ProgramDirFixture fx;
        fx.exec(QStringLiteral("insert into carinfo (序列号,姓名) values ('A','张三'),('B','李四')"));
        QWidget form;
        Ui::PromotedGridForm ui;
        ui.setupUi(&form);
        QCOMPARE(ui.cxGrid1->objectName(), QStringLiteral("cxGrid1"));
        QCOMPARE(form.findChild<DataGrid*>(QStringLiteral("cxGrid1")), ui.cxGrid1);
        data::Query q(fx.dm().DataBase);
        ui.cxGrid1->setQuery(&q);
        ui.cxGrid1->setColumns({GridColumn{QStringLiteral("姓名"), {}, {}, false, 0}});
        q.setSql(QStringLiteral("select 姓名 from carinfo order by 序列号"));
        q.open();
        QCOMPARE(ui.cxGrid1->model()->rowCount(), 2);
        QCOMPARE(ui.cxGrid1->view()->model()->index(1, 0).data().toString(), QStringLiteral("李四"));
    }
};

QTEST_MAIN(TestParts)
#include "test_parts.moc"
