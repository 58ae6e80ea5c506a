// The progress window of long work as the user meets it: the "取消" button
// and Esc ask the work to stop where stopping is allowed, and nothing closes
// a window of work that cannot be stopped.
#include "widgets/progresswindow.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

using namespace hb;

class TestProgress : public QObject {
    Q_OBJECT

private slots:
    void cancelButton()
    {
        ProgressWindow window(nullptr, QStringLiteral("正在恢复数据，请稍候……"));
        const Progress progress = window.progress();
        QVERIFY(progress(1, 10));
        window.dialog()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.dialog()));
        auto* cancel = window.dialog()->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(window.cancelled());
        QVERIFY(!progress(2, 10));
        QVERIFY(!progress(0, 0));
    }

    void escape_data()
    {
        QTest::addColumn<bool>("mayCancel");
        QTest::newRow("work that may stop") << true;
        QTest::newRow("work that may not stop") << false;
    }
    void escape()
    {
        QFETCH(bool, mayCancel);
        ProgressWindow window(nullptr, QStringLiteral("正在清空数据，请稍候……"),
                              mayCancel ? ProgressWindow::MayCancel : ProgressWindow::NoCancel);
        const Progress progress = window.progress();
        window.dialog()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.dialog()));
        QCOMPARE(window.dialog()->findChild<QPushButton*>(QStringLiteral("cancelButton")) != nullptr, mayCancel);
        QTest::keyClick(window.dialog(), Qt::Key_Escape);
        QCOMPARE(window.cancelled(), mayCancel);
        QCOMPARE(progress(5, 10), !mayCancel);
        if (mayCancel) // asked once: the button does not ask again
            QVERIFY(!window.dialog()->findChild<QPushButton*>(QStringLiteral("cancelButton"))->isEnabled());
        QVERIFY(window.dialog()->isVisible());
    }
};

QTEST_MAIN(TestProgress)
#include "test_progress.moc"
