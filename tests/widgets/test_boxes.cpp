// Data-bound boxes, the modal window keys and the photo box.
#include "data/query.h"
#include "fixture.h"
#include "widgets/binder.h"
#include "widgets/datebox.h"
#include "widgets/modaldialog.h"
#include "widgets/onexit.h"
#include "widgets/photobox.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace hb;

// Tests the Binder that ties edit boxes to fields of an open data::Query, the key handling of
// ModalDialog and onExit, and the checks PhotoBox makes on picture files. Before each test, init
// builds a new ProgramDirFixture holding one carinfo row 'A' with name 张三, tonnage 10, due date
// 2026-05-01 and a remark, and cleanup drops it afterwards. The binder tests follow a fixed order:
// open the query, bind boxes to field names, load, type as a user would, then post or cancel. They
// then read the database back through the fixture to see exactly what was written.
class TestBoxes : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->exec(QStringLiteral("insert into carinfo (序列号,姓名,吨位,到期时间,备注) values ('A','张三',10,'2026-05-01','旧备注')"));
    }
    void cleanup() { fx.reset(); }

    void binderWritesOnlyWhatTheUserChanged()
    {
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo where 序列号='A'"));
        q.open();
        QLineEdit name, tons;
        QPlainTextEdit memo;
        DateBox due;
        Binder b(&q);
        b.bind(&name, QStringLiteral("姓名"));
        b.bind(&tons, QStringLiteral("吨位"));
        b.bind(&memo, QStringLiteral("备注"));
        b.bind(&due, QStringLiteral("到期时间"));
        b.load();
        QCOMPARE(name.text(), QStringLiteral("张三"));
        QCOMPARE(due.date(), QDate(2026, 5, 1));
        QVERIFY(!b.isModified());
        // setText changes the box from code, not by typing, so the binder must not count it as a
        // change, and the following post writes nothing: 姓名 stays 张三.
        name.setText(QStringLiteral("程序填的")); // filled by the program: not a change
        QVERIFY(!b.isModified());
        b.post();
        QCOMPARE(fx->scalar(QStringLiteral("select 姓名 from carinfo")).toString(), QStringLiteral("张三"));

        // Typing ".5" after the loaded "10" gives "10.5", and only typed keys mark a field as
        // modified.
        QTest::keyClicks(&tons, QStringLiteral(".5"));
        QCOMPARE(b.modifiedFields(), QStringList{"吨位"});
        // The row is changed behind the query. Because only 吨位 is marked modified, post must write
        // just that field and leave this name as it is.
        fx->exec(QStringLiteral("update carinfo set 姓名='别人改的'")); // not overwritten by our save
        b.post();
        QCOMPARE(fx->scalar(QStringLiteral("select 吨位 from carinfo")).toDouble(), 10.5);
        QCOMPARE(fx->scalar(QStringLiteral("select 姓名 from carinfo")).toString(), QStringLiteral("别人改的"));
        // A successful post clears the modified marks.
        QVERIFY(!b.isModified());
    }

    void badNumberKeepsRowAndInput()
    {
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo where 序列号='A'"));
        q.open();
        QLineEdit name, tons;
        Binder b(&q);
        b.bind(&name, QStringLiteral("姓名"));
        b.bind(&tons, QStringLiteral("吨位"));
        b.load();
        QTest::keyClicks(&name, QStringLiteral("x"));
        tons.clear();
        // The non-numeric tonnage makes post throw data::DataError, and the valid name typed
        // before it must not be stored either.
        QTest::keyClicks(&tons, QStringLiteral("abc"));
        QVERIFY_THROWS_EXCEPTION(data::DataError, b.post());
        QCOMPARE(fx->scalar(QStringLiteral("select 姓名 from carinfo")).toString(), QStringLiteral("张三")); // all or nothing
        // After the failed post the boxes keep what the user typed and the query is back in
        // Browse, so the user can correct the input or cancel.
        QCOMPARE(tons.text(), QStringLiteral("abc"));
        QVERIFY(b.isModified());
        QCOMPARE(q.state(), data::Query::State::Browse);
        // cancel reloads the boxes from the record, restoring "10" and clearing the modified
        // marks.
        b.cancel();
        QCOMPARE(tons.text(), QStringLiteral("10"));
        QVERIFY(!b.isModified());
    }

    void readOnlyBoxes()
    {
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        QLineEdit name;
        PhotoBox photo;
        Binder b(&q);
        b.bind(&name, QStringLiteral("姓名"));
        b.bind(&photo, QStringLiteral("照片1"));
        // setReadOnly comes after the binds, so it must reach every box already bound, the photo
        // box included.
        b.setReadOnly(true);
        QVERIFY(name.isReadOnly());
        QVERIFY(photo.isReadOnly());
        QVERIFY(!photo.loadFromFile(QStringLiteral("/nonexistent.jpg")));
    }

    void modalKeys()
    {
        ModalDialog d;
        auto* first = new QLineEdit(&d);
        auto* second = new QLineEdit(&d);
        auto* memo = new QPlainTextEdit(&d);
        auto* layout = new QVBoxLayout(&d);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(memo);
        d.show();
        // Focus and key checks wait until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        first->setFocus();
        int exits = 0;
        // The callback counts each time focus leaves the first box.
        onExit(first, [&exits] { ++exits; });
        // Return in a line edit moves focus to the next box instead of closing the dialog, and
        // that leave fires the onExit callback.
        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), second); // Enter moves on and the search runs on leaving
        QCOMPARE(exits, 1);
        first->setFocus();
        // Leaving again without any typing still fires the callback.
        second->setFocus();
        QCOMPARE(exits, 2); // also when the text did not change
        memo->setFocus();
        // Return in a multi-line memo inserts a line break instead of moving on.
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(memo->toPlainText(), QStringLiteral("\n")); // a memo keeps its line breaks
        // Escape from any box closes the dialog as rejected.
        QTest::keyClick(second, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void pictureFiles()
    {
        QTemporaryDir dir;
        QImage image(40, 30, QImage::Format_ARGB32);
        // The fill is half transparent, and JPEG has no alpha channel.
        image.fill(QColor(0, 128, 255, 128));
        const QString png = dir.filePath(QStringLiteral("a.png"));
        QVERIFY(image.save(png));
        // readPictureFile turns the PNG into JPEG data, which begins with the JPEG start-of-image
        // marker.
        const QByteArray jpeg = PhotoBox::readPictureFile(png);
        QVERIFY(jpeg.startsWith("\xFF\xD8"));

        const QString text = dir.filePath(QStringLiteral("b.jpg"));
        QFile t(text);
        QVERIFY(t.open(QIODevice::WriteOnly));
        // A file with a picture name but text content is refused with hb::Error.
        t.write("not a picture");
        t.close();
        QVERIFY_THROWS_EXCEPTION(hb::Error, PhotoBox::readPictureFile(text));

        const QString big = dir.filePath(QStringLiteral("big.jpg"));
        QFile b(big);
        QVERIFY(b.open(QIODevice::WriteOnly));
        // A file one byte larger than PhotoBox::MaxFileBytes is refused as well.
        QVERIFY(b.resize(PhotoBox::MaxFileBytes + 1));
        b.close();
        QVERIFY_THROWS_EXCEPTION(hb::Error, PhotoBox::readPictureFile(big));

        // While the driver lives, the messages that are shown are collected in driver.shown.
        ModalDriver driver;
        PhotoBox box;
        box.setPicture(jpeg);
        QSignalSpy edited(&box, &PhotoBox::edited);
        // Loading the text file fails with exactly one warning and leaves the earlier picture in
        // place.
        QVERIFY(!box.loadFromFile(text));
        QCOMPARE(box.picture(), jpeg); // nothing changed
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Warning);
        QVERIFY(box.loadFromFile(png));
        box.removePicture();
        // Only the successful load and the removal emit edited, two signals in all; the failed
        // load emits none.
        QCOMPARE(edited.size(), 2);
        QVERIFY(!box.hasPicture());
    }
};

QTEST_MAIN(TestBoxes)
#include "test_boxes.moc"
