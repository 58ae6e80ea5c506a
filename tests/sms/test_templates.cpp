// The template window: its list, adding a template (and what a missing
// category keeps), picking one by a double-click, and the send window's
// "插入短信" with and without an earlier pick.
#include "fixture.h"
#include "controls.h"
#include "sendhelpers.h"
#include "sms/sdsms2_fr.h"
#include "sms/slmsg_fr.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace hb;

// Each slot starts from a new fixture holding two DM_SMS templates, in insertion order 请按时缴费 and
// then 保险即将到期.
class TestTemplates : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->exec(QStringLiteral("insert into DM_SMS (类别,信息) values ('催缴','请按时缴费')"));
        fx->exec(QStringLiteral("insert into DM_SMS (类别,信息) values ('保险','保险即将到期')"));
    }
    void cleanup() { fx.reset(); }

    void opening()
    {
        Tslmsg_form w(fx->ctx());
        QCOMPARE(w.windowTitle(), QStringLiteral("选择信息 双击表格栏选中"));
        QCOMPARE(w.size(), QSize(587, 437));
        // Column 1 shows the template texts in the order they were inserted.
        QCOMPARE(columnTexts(child<DataGrid>(w, "cxGrid1"), 1), (QStringList{"请按时缴费", "保险即将到期"}));
    }

    void addIncomplete_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("message");
        QTest::newRow("no category") << "" << "typed text";
        QTest::newRow("no message") << "cat" << "";
    }
    void addIncomplete()
    {
        QFETCH(QString, category);
        QFETCH(QString, message);
        ModalDriver driver;
        Tslmsg_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* cat = child<QLineEdit>(w, "suiEdit1");
        auto* memo = child<QPlainTextEdit>(w, "suiMemo1");
        // One of the two fields receives an empty string, so exactly one field stays blank.
        QTest::keyClicks(cat, category);
        QTest::keyClicks(memo, message);
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.texts(), QStringList{QStringLiteral("信息没有输入完整，不能保存！")});
        // Still only the two templates from init; the incomplete entry was not saved.
        QCOMPARE(fx->count("DM_SMS"), 2);
        // What was typed stays, so nothing typed is lost.
        QCOMPARE(memo->toPlainText(), message);
        QCOMPARE(cat->text(), category);
        // Focus goes back to the category box, ready for another try.
        QVERIFY(cat->hasFocus());
    }

    void add()
    {
        ModalDriver driver;
        Tslmsg_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* cat = child<QLineEdit>(w, "suiEdit1");
        auto* memo = child<QPlainTextEdit>(w, "suiMemo1");
        type(cat, QStringLiteral("年审"));
        type(memo, QStringLiteral("请按时年审"));
        // Enter in the message box moves on instead of starting a line.
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(memo->toPlainText(), QStringLiteral("请按时年审"));
        QVERIFY(!memo->hasFocus());
        child<QPushButton>(w, "suiButton1")->click();
        QVERIFY(driver.shown.isEmpty());
        // The highest 序号 is the latest row, so this reads back the template just saved.
        QCOMPARE(fx->scalar("select 类别 || '|' || 信息 from DM_SMS order by 序号 desc limit 1").toString(),
                 QStringLiteral("年审|请按时年审"));
        QCOMPARE(columnTexts(child<DataGrid>(w, "cxGrid1"), 1).last(), QStringLiteral("请按时年审"));
        QCOMPARE(cat->text(), QStringLiteral("年审"));
        QVERIFY(memo->toPlainText().isEmpty());
        // After a save the category is kept and the message box is cleared, which makes it quick
        // to enter several templates of one category.
        QVERIFY(cat->hasFocus());
    }

    void pick()
    {
        Tslmsg_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Double-clicking row 1 picks the second template; the pick is stored in the shared state
        // and closes the dialog with Accepted.
        doubleClickRow(child<DataGrid>(w, "cxGrid1"), 1);
        QCOMPARE(fx->state.PickedTemplateText, QStringLiteral("保险即将到期"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    // "插入短信": the pick of this time, the pick of an earlier time when the
    // window is left with "退出", nothing when nothing was ever picked.
    void insert_data()
    {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<int>("pickRow"); // -1: closed with 退出
        QTest::addColumn<QString>("message");
        QTest::newRow("picked now") << "" << 0 << "请按时缴费\n";
        QTest::newRow("earlier pick") << "旧的短信" << -1 << "旧的短信\n";
        QTest::newRow("never picked") << "" << -1 << "";
    }
    void insert()
    {
        QFETCH(QString, earlier);
        QFETCH(int, pickRow);
        QFETCH(QString, message);
        // This seeds the shared state with a pick made in an earlier opening of the template
        // window.
        fx->state.PickedTemplateText = earlier;
        ModalDriver driver;
        // The handler either double-clicks the given row or leaves with 退出 (suiButton2), then
        // returns the dialog's result.
        driver.onModal([pickRow](QDialog* d) {
            if (pickRow >= 0)
                doubleClickRow(child<DataGrid>(d, "cxGrid1"), pickRow);
            else
                child<QPushButton>(d, "suiButton2")->click();
            return d->result();
        });
        Tsdsms2_form w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* memo = child<QPlainTextEdit>(w, "suiMemo2");
        memo->setPlainText(QStringLiteral("typed before"));
        child<QPushButton>(w, "suiButton3")->click();
        QCOMPARE(driver.modalsOpened, QStringList{"Tslmsg_form"});
        // The text typed before is always replaced: by the new pick, by the earlier pick, or by
        // nothing. A pick gains a trailing newline.
        QCOMPARE(memo->toPlainText(), message);
        // After the insert, focus moves to the send button.
        QVERIFY(child<QPushButton>(w, "suiButton5")->hasFocus());
    }
};

QTEST_MAIN(TestTemplates)
#include "test_templates.moc"
