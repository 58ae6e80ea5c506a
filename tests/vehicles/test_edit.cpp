// The vehicle edit window and the picture viewer: only real changes are
// saved and logged, a refused value keeps the pending change, read-only users,
// a record deleted meanwhile, and photos changed through the viewer.
#include "data/query.h"
#include "controls.h"
#include "fixture.h"
#include "testserver.h"
#include "vehicles/carfields.h"
#include "vehicles/carinfo_edit.h"
#include "vehicles/image_fr.h"
#include "widgets/datebox.h"
#include "widgets/photobox.h"

#include <QComboBox>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace hb;

namespace {

QByteArray jpeg(Qt::GlobalColor colour)
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QBuffer writes straight into bytes, so once save returns, the array holds the whole encoded
    // JPEG; the buffer has to be open for writing before QImage::save can use it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Presses suiButton1, which the tests treat as the save button; a test then reads w.result() to
// see whether the dialog closed as accepted or stayed open with result 0.
void save(QDialog* w)
{
    child<QPushButton>(w, "suiButton1")->click();
}

} // namespace

class TestEdit : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;
    // The encoded photos that init stores in row S2. Tests compare photo boxes and stored columns
    // against them byte for byte, and the two differ because they were filled with different
    // colours.
    QByteArray tractorPhoto, trailerPhoto;

    // Reads one column of the carinfo row with the given serial, as text, through a bound
    // parameter. The default S2 is the row every edit window here opens unless a test changes
    // SelectedSerial. Column names are Chinese, so name is taken as UTF-8.
    QString column(const char* name, const char* serial = "S2")
    {
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo where 序列号=:xh"));
        q.setParam(QStringLiteral("xh"), QString::fromLatin1(serial));
        q.open();
        return q.text(QString::fromUtf8(name));
    }
    QByteArray picture(const char* name)
    {
        // name is spliced into the SQL text, so it has to be a column name; the result is the raw
        // bytes of that picture column of row S2, or an empty array when the column is NULL.
        return fx->scalar(QStringLiteral("select %1 from carinfo where 序列号='S2'").arg(QString::fromUtf8(name))).toByteArray();
    }

private slots:
    // Runs before each test function. Each test gets a new fixture with two vehicles, S1 and S2,
    // and an operator allowed to edit. S2 is selected and holds the tractor and trailer photos.
    void init()
    {
        // Replacing the fixture, with cleanup resetting it as well, keeps rows and log entries
        // from one test out of the next.
        fx = std::make_unique<ProgramDirFixture>();
        fx->state.userName = QStringLiteral("操作员甲");
        fx->state.mayEdit = QStringLiteral("允许");
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,车号,挂车号,吨位) values ('S1',10000,'张三','冀A11111','冀A1111挂',20)"));
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,手机号,车号,挂车号,吨位,挂靠到期日期,行车证注册日期,交强单号,商业保险单号挂,备注) "
                                "values ('S2',10001,'李四','13800000000','冀B22222','冀B2222挂',30,'2027-06-30','2020-01-15','JQ-1','SY-2','旧备注')"));
        tractorPhoto = jpeg(Qt::red);
        trailerPhoto = jpeg(Qt::blue);
        // The photos are binary, so they are bound as parameters in a separate update instead of
        // being written into the insert statements above.
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("update carinfo set 照片2=:a, 照片3=:b where 序列号='S2'"));
        q.setParam(QStringLiteral("a"), tractorPhoto);
        q.setParam(QStringLiteral("b"), trailerPhoto);
        q.execute();
        // The edit window reads SelectedSerial when it is constructed, so the serial must be set
        // before any Tcarinfo_edit is created.
        fx->state.SelectedSerial = QStringLiteral("S2");
    }
    void cleanup() { fx.reset(); }

    // The window loads row S2 when it is built. 照片3 shows in cxDBImage3, while cxDBImage1 stays
    // empty because 照片1 was never set.
    void showsTheSelectedRecord()
    {
        Tcarinfo_edit w(fx->ctx());
        QCOMPARE(w.windowTitle(), QStringLiteral("车辆档案--修改"));
        QCOMPARE(child<QLineEdit>(&w, "suiDBEdit2")->text(), QStringLiteral("李四"));
        QCOMPARE(child<QLineEdit>(&w, "suiDBEdit7")->text(), QStringLiteral("冀B22222"));
        QCOMPARE(child<QLineEdit>(&w, "suiDBEdit9")->text(), QStringLiteral("30"));
        // A date column shown in a plain line edit rather than a DateBox, in year-month-day form.
        QCOMPARE(child<QLineEdit>(&w, "suiDBEdit26")->text(), QStringLiteral("2027-06-30")); // 挂靠到期日期
        QCOMPARE(child<DateBox>(&w, "cxDBDateEdit1")->date(), QDate(2020, 1, 15));
        QCOMPARE(child<QPlainTextEdit>(&w, "suiDBMemo1")->toPlainText(), QStringLiteral("旧备注"));
        QCOMPARE(child<PhotoBox>(&w, "cxDBImage3")->picture(), trailerPhoto);
        QVERIFY(!child<PhotoBox>(&w, "cxDBImage1")->hasPicture());
    }

    void nothingChangedWritesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        // Two cases that both leave every box equal to what was loaded: nothing touched, and one
        // character typed and then erased.
        QTest::newRow("untouched") << "";
        QTest::newRow("typed and taken back") << "x";
    }
    void nothingChangedWritesNothing()
    {
        QFETCH(QString, typed);
        // Typing x and then erasing it still counts as no change, so the window must compare final
        // values and not just note that a box was edited.
        Tcarinfo_edit w(fx->ctx());
        if (!typed.isEmpty()) {
            auto* plate = child<QLineEdit>(&w, "suiDBEdit7");
            // With the cursor at the end, the typed x is appended and Backspace removes exactly
            // that x, so the box holds the loaded plate again.
            plate->setCursorPosition(plate->text().size());
            QTest::keyClicks(plate, typed);
            QTest::keyClick(plate, Qt::Key_Backspace);
        }
        save(&w);
        // A save with nothing changed still accepts the dialog, but it adds no log entry.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(fx->logged().isEmpty());
        QCOMPARE(column("车号"), QStringLiteral("冀B22222"));
    }

    void changeIsSavedAndLogged()
    {
        Tcarinfo_edit w(fx->ctx());
        auto* plate = child<QLineEdit>(&w, "suiDBEdit7");
        plate->clear();
        type(plate, QStringLiteral("冀C33333"));
        // Changes another column of the same row after the window has read it, as a second user
        // would.
        fx->exec(QStringLiteral("update carinfo set 姓名='别处改的' where 序列号='S2'"));
        // The expected outcome depends on the backend, so test::onServer picks which set of checks
        // applies.
        if (test::onServer()) {
            // Several PCs: the row another user changed since the window
            // read it is not saved over; that user's change stays.
            ModalDriver driver;
            save(&w);
            QVERIFY2(driver.lastText().startsWith(QStringLiteral("该记录已被其他用户修改，请重新打开后再修改。")),
                     qPrintable(driver.lastText()));
            QCOMPARE(column("车号"), QStringLiteral("冀B22222"));
            QCOMPARE(column("姓名"), QStringLiteral("别处改的"));
            QVERIFY(fx->logged().isEmpty());
            return;
        }
        // Without the server the save goes through. The log entry names the new plate and the
        // trailer plate that was left alone.
        save(&w);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(column("车号"), QStringLiteral("冀C33333"));
        QCOMPARE(column("姓名"), QStringLiteral("别处改的")); // only the changed column is written
        // Row S1 keeps its plate, so the update was limited to the selected serial.
        QCOMPARE(column("车号", "S1"), QStringLiteral("冀A11111"));
        QCOMPARE(fx->logged(), QStringList{"编辑车辆信息，车号：冀C33333 挂车号：冀B2222挂"});
    }

    // The row and its log entry are saved together: without the entry the
    // change is not saved either, and the window shows the stored record.
    void failingLogEntrySavesNothing()
    {
        // Renaming LOG makes the log insert fail while carinfo stays writable. The table is
        // renamed back before fx->logged() is checked at the end.
        fx->exec(QStringLiteral("alter table LOG rename to LOG_OLD"));
        ModalDriver driver;
        Tcarinfo_edit w(fx->ctx());
        auto* name = child<QLineEdit>(&w, "suiDBEdit2");
        type(name, QStringLiteral("改"));
        save(&w);
        // Exactly one message is shown, and it is an error rather than a warning.
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Error);
        QVERIFY2(driver.lastText().endsWith(QStringLiteral("车辆信息没有保存。")), qPrintable(driver.lastText()));
        QCOMPARE(w.result(), 0); // still open
        QCOMPARE(column("姓名"), QStringLiteral("李四"));
        // type appends, so before the save the box held the stored name plus 改. Seeing only the
        // stored name means the typed text was dropped along with the failed save.
        QCOMPARE(name->text(), QStringLiteral("李四"));
        fx->exec(QStringLiteral("alter table LOG_OLD rename to LOG"));
        QVERIFY(fx->logged().isEmpty());
    }

    // A change to a photo alone is still a change: it is stored and logged, and the log entry
    // carries the plates as they were.
    void photoOnlyChangeIsLogged()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("id.png"));
        // The image is not filled. The check compares the stored bytes with what
        // PhotoBox::readPictureFile reads from the same file, so the pixel content does not
        // matter.
        QImage(16, 16, QImage::Format_RGB32).save(file);
        Tcarinfo_edit w(fx->ctx());
        QVERIFY(child<PhotoBox>(&w, "cxDBImage1")->loadFromFile(file));
        save(&w);
        QCOMPARE(picture("照片1"), PhotoBox::readPictureFile(file));
        // Loading 照片1 leaves the tractor photo in 照片2 untouched.
        QCOMPARE(picture("照片2"), tractorPhoto);
        QCOMPARE(fx->logged(), QStringList{"编辑车辆信息，车号：冀B22222 挂车号：冀B2222挂"});
    }

    // Two edits are pending when one of them fails validation, and neither is written. After the
    // value is corrected, both are written in one save with a single log entry.
    void refusedValueKeepsThePendingChange()
    {
        ModalDriver driver;
        Tcarinfo_edit w(fx->ctx());
        auto* tons = child<QLineEdit>(&w, "suiDBEdit9");
        auto* name = child<QLineEdit>(&w, "suiDBEdit2");
        type(name, QStringLiteral("改"));
        tons->clear();
        QTest::keyClicks(tons, QStringLiteral("abc"));
        save(&w);
        // The message names the box by its label and quotes the typed text, so the user can tell
        // which box to fix.
        QCOMPARE(driver.texts(), QStringList{"主车吨位：“abc”不是有效的数字"});
        QCOMPARE(driver.shown.first().kind, msg::Kind::Warning);
        // The refused text is selected so that the next typing replaces it.
        QCOMPARE(tons->selectedText(), QStringLiteral("abc"));
        QCOMPARE(w.result(), 0); // still open
        QCOMPARE(column("姓名"), QStringLiteral("李四")); // all or nothing
        QVERIFY(fx->logged().isEmpty());
        QCOMPARE(tons->text(), QStringLiteral("abc"));

        tons->clear();
        // A decimal tonnage is accepted, and column() reads it back as 35.5.
        QTest::keyClicks(tons, QStringLiteral("35.5"));
        save(&w);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(column("吨位"), QStringLiteral("35.5"));
        QCOMPARE(column("姓名"), QStringLiteral("李四改"));
        QCOMPARE(fx->logged().size(), 1);
    }

    // A refused date is named unambiguously (the tractor's and the trailer's
    // boxes apart), gets the focus with its text selected, and the corrected
    // date typed next is stored.
    void refusedDateRetyped_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("column");
        // The tractor and trailer boxes have labels that differ only by a 挂车 prefix and columns
        // that differ by a 挂 suffix; each row checks the message and the stored column of one of
        // them.
        QTest::newRow("tractor") << "cxDBDateEdit6" << "商业险到期日期" << "到期日期";
        QTest::newRow("trailer") << "cxDBDateEdit14" << "挂车商业险到期日期" << "到期日期挂";
    }
    void refusedDateRetyped()
    {
        QFETCH(QString, box);
        QFETCH(QString, label);
        QFETCH(QString, column);
        ModalDriver driver;
        Tcarinfo_edit w(fx->ctx());
        // The window must be shown and active, or hasFocus would stay false whatever the window
        // did.
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* date = child<DateBox>(&w, box);
        date->setFocus(Qt::TabFocusReason);
        // The text has the right shape but names a day that February 2024 does not have, so the
        // check covers the calendar and not just the format.
        QTest::keyClicks(date, QStringLiteral("2024-02-30"));
        save(&w);
        QCOMPARE(driver.texts(), QStringList{label + QStringLiteral("：“2024-02-30”不是有效的日期，请按“年-月-日”填写，例如 2024-05-20。")});
        QVERIFY(date->hasFocus());
        // There is no clear before typing: the refused text is selected, so the new date replaces
        // it.
        QTest::keyClicks(date, QStringLiteral("2024-03-01"));
        save(&w);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // column comes from the data rows and is spliced into the SQL as a column name.
        QCOMPARE(fx->scalar(QStringLiteral("select %1 from carinfo where 序列号='S2'").arg(column)).toString(), QStringLiteral("2024-03-01"));
    }

    // Every box of the vehicle record has a name of its own in messages.
    void labelsNameOneBoxEach()
    {
        // Labels appear in messages, so two equal labels would make two boxes impossible to tell
        // apart. f.label is the failure text, which names the duplicate.
        QSet<QString> labels;
        for (const carfields::Field& f : carfields::fields()) {
            const QString label = QString::fromUtf8(f.label);
            QVERIFY2(!labels.contains(label), f.label);
            labels.insert(label);
        }
    }

    void mayEditFlag_data()
    {
        QTest::addColumn<QString>("mayEdit");
        QTest::addColumn<bool>("readOnly");
        // Only 不允许 makes the boxes read-only; an empty value counts as allowed.
        QTest::newRow("not allowed") << "不允许" << true;
        QTest::newRow("allowed") << "允许" << false;
        QTest::newRow("empty allows") << "" << false;
    }
    void mayEditFlag()
    {
        QFETCH(QString, mayEdit);
        QFETCH(bool, readOnly);
        // Set before the window is built, because the window applies the flag when it is
        // constructed.
        fx->state.mayEdit = mayEdit;
        Tcarinfo_edit w(fx->ctx());
        int boxes = 0;
        for (const carfields::Field& f : carfields::fields()) {
            QWidget* b = child<QWidget>(&w, f.editBox);
            bool ro = false;
            // The cast chain reads the read-only flag of the four box kinds it knows; a box of any
            // other kind keeps ro false.
            if (auto* e = qobject_cast<QLineEdit*>(b))
                ro = e->isReadOnly();
            else if (auto* d = qobject_cast<DateBox*>(b))
                ro = d->isReadOnly();
            else if (auto* m = qobject_cast<QPlainTextEdit*>(b))
                ro = m->isReadOnly();
            else if (auto* p = qobject_cast<PhotoBox*>(b))
                ro = p->isReadOnly();
            QVERIFY2(ro == readOnly, f.editBox);
            // a box that takes no typing has the window's background, not white
            if (!qobject_cast<PhotoBox*>(b) && !qobject_cast<QComboBox*>(b))
                QVERIFY2((b->palette().color(QPalette::Base) == b->palette().color(QPalette::Window)) == readOnly,
                         f.editBox);
            ++boxes;
        }
        // typing into a read-only box changes nothing
        auto* owner = child<QLineEdit>(&w, carfields::fields().front().editBox);
        const QString before = owner->text();
        owner->setFocus();
        QTest::keyClicks(owner, QStringLiteral("123"));
        QCOMPARE(owner->text() == before, readOnly);
        // A floor on the number of boxes, so the loop cannot pass over a list that is nearly
        // empty.
        QVERIFY(boxes > 60);
        // The two policy-number boxes in particular, and no change reaches the table.
        QCOMPARE(child<QLineEdit>(&w, "suiDBEdit34")->isReadOnly(), readOnly);
        QCOMPARE(child<QLineEdit>(&w, "suiDBEdit35")->isReadOnly(), readOnly);
        auto* policy = child<QLineEdit>(&w, "suiDBEdit35");
        // The cursor goes to the end, so 9 is appended, and Delete at the end removes nothing. A
        // user allowed to edit therefore stores SY-2 followed by 9.
        policy->setCursorPosition(policy->text().size());
        QTest::keyClicks(policy, QStringLiteral("9"));
        QTest::keyClick(policy, Qt::Key_Delete); // reaches the box, not the window
        save(&w);
        // For a read-only user the typing and Delete leave SY-2, and the save neither writes a
        // value nor adds a log entry.
        QCOMPARE(column("商业保险单号挂"), readOnly ? QStringLiteral("SY-2") : QStringLiteral("SY-29"));
        QCOMPARE(fx->logged().size(), readOnly ? 0 : 1);
    }

    void viewerWorksOnThePendingRow()
    {
        ModalDriver driver;
        Tcarinfo_edit w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QByteArray shown;
        QString caption;
        // ModalDriver runs this handler in place of the dialog's event loop and uses the int it
        // returns as the dialog result; any other dialog is rejected untouched.
        driver.onModal([&](QDialog* d) {
            auto* viewer = qobject_cast<Timage_form*>(d);
            if (!viewer)
                return int(QDialog::Rejected);
            caption = viewer->windowTitle();
            shown = viewer->cxDBImage1->picture();
            viewer->cxDBImage1->removePicture();
            return int(QDialog::Rejected);
        });
        // A double-click on the trailer photo box opens the viewer with that box's picture.
        QTest::mouseDClick(child<PhotoBox>(&w, "cxDBImage3"), Qt::LeftButton);
        QCOMPARE(driver.modalsOpened, QStringList{"Timage_form"});
        QCOMPARE(caption, QStringLiteral("查看图片"));
        QCOMPARE(shown, trailerPhoto); // the trailer photo, not the tractor photo
        // The removal done in the viewer reaches the window's box even though the viewer was
        // rejected.
        QVERIFY(!child<PhotoBox>(&w, "cxDBImage3")->hasPicture());
        QCOMPARE(picture("照片3"), trailerPhoto); // pending until saved
        save(&w);
        // After saving, 照片3 is NULL rather than an empty blob, and the removal counts as a change,
        // so it is logged.
        QVERIFY(fx->scalar(QStringLiteral("select 照片3 from carinfo where 序列号='S2'")).isNull());
        QCOMPARE(picture("照片2"), tractorPhoto);
        QCOMPARE(fx->logged().size(), 1);
    }

    void viewerChangeDroppedOnExit()
    {
        ModalDriver driver;
        Tcarinfo_edit w(fx->ctx());
        driver.onModal([](QDialog* d) {
            // Removes the tractor photo in the viewer; the change is expected to go only as far as
            // the window's box.
            qobject_cast<Timage_form*>(d)->cxDBImage1->removePicture();
            return int(QDialog::Rejected);
        });
        // Calls the double-click handler directly, so the window does not need to be shown.
        w.cxDBImage2DblClick();
        QVERIFY(!child<PhotoBox>(&w, "cxDBImage2")->hasPicture());
        // suiButton2 closes the window without saving, which drops the pending removal of the
        // photo.
        child<QPushButton>(&w, "suiButton2")->click();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(picture("照片2"), tractorPhoto);
        QVERIFY(fx->logged().isEmpty());
    }

    void viewerOfAReadOnlyUserChangesNothing()
    {
        fx->state.mayEdit = QStringLiteral("不允许");
        ModalDriver driver;
        Tcarinfo_edit w(fx->ctx());
        bool refused = false;
        // For a read-only user the viewer's box is read-only. removePicture is still called, and
        // the window's tractor photo must stay as it was.
        driver.onModal([&](QDialog* d) {
            auto* box = qobject_cast<Timage_form*>(d)->cxDBImage1;
            refused = box->isReadOnly();
            box->removePicture();
            return int(QDialog::Rejected);
        });
        w.cxDBImage2DblClick();
        QVERIFY(refused);
        QCOMPARE(child<PhotoBox>(&w, "cxDBImage2")->picture(), tractorPhoto);
    }

    void recordGone_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("deleteAfterOpening");
        // The row can be missing in two ways: its serial never existed, or it was deleted after
        // the window loaded it.
        QTest::newRow("no such serial") << "NONE" << false;
        QTest::newRow("deleted meanwhile") << "S2" << true;
    }
    void recordGone()
    {
        QFETCH(QString, serial);
        QFETCH(bool, deleteAfterOpening);
        fx->state.SelectedSerial = serial;
        ModalDriver driver;
        Tcarinfo_edit w(fx->ctx());
        if (deleteAfterOpening)
            fx->exec(QStringLiteral("delete from carinfo where 序列号='S2'"));
        // A name is typed so that the save has something to write.
        type(child<QLineEdit>(&w, "suiDBEdit2"), QStringLiteral("新名字"));
        save(&w);
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Warning);
        QVERIFY(driver.lastText().contains(QStringLiteral("修改没有保存")));
        // No row holds the new name, and the row count shows that no new row was added in place of
        // the missing one: 2 when nothing was deleted, 1 after S2 was deleted.
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("姓名='新名字'")), 0);
        QCOMPARE(fx->count(QStringLiteral("carinfo")), deleteAfterOpening ? 1 : 2);
        QVERIFY(fx->logged().isEmpty());
    }

    void quoteInTheSerialIsJustText()
    {
        // A serial containing quotes is matched as a literal value. No row has it, so the window
        // opens with empty boxes and shows no message.
        fx->state.SelectedSerial = QStringLiteral("x' or '1'='1");
        ModalDriver driver;
        Tcarinfo_edit w(fx->ctx());
        QVERIFY(driver.shown.isEmpty());
        QCOMPARE(child<QLineEdit>(&w, "suiDBEdit2")->text(), QString());
    }
};

QTEST_MAIN(TestEdit)
#include "test_edit.moc"
