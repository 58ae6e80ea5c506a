// The new vehicle entry window: pick lists, stored defaults, refused input,
// archive numbers and serials over several saves, the boxes kept for the next
// vehicle, the log entry, and the picture viewer on an unsaved photo.
#include "data/query.h"
#include "controls.h"
#include "fixture.h"
#include "vehicles/carfields.h"
#include "vehicles/carinfo_add.h"
#include "vehicles/carinfo_edit.h"
#include "vehicles/image_fr.h"
#include "widgets/datebox.h"
#include "widgets/photobox.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDate>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace hb;

namespace {

QString boxValue(QWidget* window, const char* name)
{
    // carfields::boxText reads any kind of box by name, so the tests use the same call for line
    // edits, combo boxes and the remarks memo.
    return carfields::boxText(child<QWidget>(window, name));
}

void setBox(QWidget* window, const char* name, const QString& text)
{
    // The writing counterpart of boxValue, through carfields::setBoxText, which sets the box's
    // text directly without simulating keys.
    carfields::setBoxText(child<QWidget>(window, name), text);
}

// Fills the two boxes a save requires, the name and the mobile number. The name can be passed in
// so that consecutive saves can be told apart.
void fillRequired(QWidget* w, const QString& name = QStringLiteral("李四"))
{
    setBox(w, "suiEdit1", name);
    setBox(w, "suiEdit3", QStringLiteral("13800000000"));
}

void add(QWidget* w)
{
    // suiButton1 is the add button; its outcome shows up in the messages ModalDriver records and
    // in the tables.
    child<QPushButton>(w, "suiButton1")->click();
}

QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

QString pictureFile(const QTemporaryDir& dir)
{
    // A 32×24 dark green PNG written into the temporary directory. The returned path is only valid
    // while dir exists.
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    image.save(path);
    return path;
}

} // namespace

class TestEntry : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // The archive-number counter kept in the settings under UserInfo/bh. Tests compare it with
    // state.archiveNumber to see which of the two moved.
    QString counterInFile() { return fx->dm().settings().read(QStringLiteral("UserInfo"), QStringLiteral("bh")); }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->state.userName = QStringLiteral("操作员甲");
        fx->state.department = QStringLiteral("业务部");
        // Every test starts at archive number 10000, and the expected numbers in the tests below
        // depend on it.
        QCOMPARE(fx->state.archiveNumber, QStringLiteral("10000"));
    }
    void cleanup() { fx.reset(); }

    void everyBoxOfBothWindowsExists()
    {
        Tcarinfo_add entry(fx->ctx());
        Tcarinfo_edit edit(fx->ctx());
        QSet<QString> stored;
        // Collects the real column names of carinfo so that each field's column can be checked
        // against the database.
        for (const data::ColumnInfo& c : fx->dm().DataBase.columns(QStringLiteral("carinfo")))
            stored << c.name;
        QSet<QString> columns;
        for (const carfields::Field& f : carfields::fields()) {
            QVERIFY2(entry.findChild<QWidget*>(QString::fromUtf8(f.entryBox)), f.entryBox);
            QVERIFY2(edit.findChild<QWidget*>(QString::fromUtf8(f.editBox)), f.editBox);
            QVERIFY2(stored.contains(QString::fromUtf8(f.column)), f.column);
            // Each column may belong to only one field, so a value cannot be written from two
            // boxes.
            QVERIFY2(!columns.contains(QString::fromUtf8(f.column)), f.column); // one box per column
            columns << QString::fromUtf8(f.column);
        }
        QCOMPARE(entry.windowTitle(), QStringLiteral("车辆档案--添加"));
        QCOMPARE(edit.windowTitle(), QStringLiteral("车辆档案--修改"));
    }

    void opensWithPickListsAndStartValues()
    {
        // The inserted names carry spaces. The expected lists show them trimmed and added after
        // the built-in items, and the row of category 其他 ends up in no list.
        fx->exec(QStringLiteral("insert into DM_ZD (类别,名称) values ('车牌号码','  晋A '),('保险公司',' 大地保险'),('其他','冀Z')"));
        Tcarinfo_add w(fx->ctx());
        const QStringList plates{"冀A", "冀B", "冀E", "鲁A", "晋A"};
        const QStringList brands{"解放", "东风", "中国重汽", "陕汽"};
        const QStringList insurers{"中国人保", "中国平安", "太平洋保险", "大地保险"};
        QCOMPARE(items(child<QComboBox>(&w, "suiComboBox1")), plates);
        QCOMPARE(items(child<QComboBox>(&w, "suiComboBox3")), plates);
        QCOMPARE(items(child<QComboBox>(&w, "suiComboBox2")), brands);
        QCOMPARE(items(child<QComboBox>(&w, "suiComboBox4")), brands);
        // The six insurer boxes all get the same list, including the added insurer.
        for (const char* name : {"suiComboBox10", "suiComboBox14", "suiComboBox24", "suiComboBox27", "suiComboBox11", "suiComboBox29"})
            QCOMPARE(items(child<QComboBox>(&w, name)), insurers);
        QCOMPARE(items(child<QComboBox>(&w, "suiComboBox6")), (QStringList{"蓝", "黄", "黑", "红"}));
        // These combo boxes have items but start with no text.
        for (const char* name : {"suiComboBox1", "suiComboBox5", "suiComboBox10"})
            QCOMPARE(boxValue(&w, name), QString());
        // Start values: the archive number from state, 0 for tonnage, 0.00 for an amount, 1 for
        // loan years and 1900-01-01 in the date boxes.
        QCOMPARE(boxValue(&w, "suiEdit0"), QStringLiteral("10000"));
        QCOMPARE(boxValue(&w, "suiEdit6"), QStringLiteral("0"));
        QCOMPARE(boxValue(&w, "suiEdit13"), QStringLiteral("0.00"));
        QCOMPARE(boxValue(&w, "suiEdit20"), QStringLiteral("1"));
        QCOMPARE(child<DateBox>(&w, "cxDateEdit24")->text(), QStringLiteral("1900-01-01"));
        QCOMPARE(child<DateBox>(&w, "cxDateEdit18")->date(), QDate(1900, 1, 1));
    }

    void incompleteInput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<bool>("stored");
        QTest::newRow("no name") << "" << "13800000000" << false;
        QTest::newRow("no mobile") << "李四" << "" << false;
        // Name and mobile only have to be non-empty. A single space counts as filled, so this row
        // is stored.
        QTest::newRow("blanks count as filled") << " " << " " << true;
    }
    void incompleteInput()
    {
        QFETCH(QString, name);
        QFETCH(QString, mobile);
        QFETCH(bool, stored);
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        setBox(&w, "suiEdit1", name);
        setBox(&w, "suiEdit3", mobile);
        add(&w);
        QCOMPARE(fx->count(QStringLiteral("carinfo")), stored ? 1 : 0);
        // Either way exactly one message is shown: the warning when the input is refused, the
        // success message when it is stored.
        QCOMPARE(driver.shown.size(), 1);
        if (!stored) {
            QCOMPARE(driver.shown.first().kind, msg::Kind::Warning);
            QCOMPARE(driver.lastText(), QStringLiteral("信息没有填写完整，不能进行添加！"));
        }
    }

    void onlyNameAndMobileStoresTheDefaults()
    {
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        // A single quote in the name must be stored and read back unchanged.
        fillRequired(&w, QStringLiteral("王'五")); // a quote is just text
        add(&w);
        QCOMPARE(driver.texts(), QStringList{"车辆信息添加完毕！"});
        QCOMPARE(driver.shown.first().kind, msg::Kind::Info);
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 1);

        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        QCOMPARE(q.text(QStringLiteral("姓名")), QStringLiteral("王'五"));
        QCOMPARE(q.text(QStringLiteral("手机号")), QStringLiteral("13800000000"));
        QCOMPARE(q.field(QStringLiteral("编号")).toLongLong(), 10000);
        QCOMPARE(q.field(QStringLiteral("选择")).toInt(), 0);
        // The serial is today's date as yyMMdd followed by four capital letters.
        QVERIFY(QRegularExpression(QStringLiteral("^%1[A-Z]{4}$").arg(QDate::currentDate().toString(QStringLiteral("yyMMdd"))))
                    .match(q.text(QStringLiteral("序列号"))).hasMatch());
        // Money and tonnage columns left alone store 0.0, and loan years store 1.0, matching the
        // start values of their boxes.
        for (const char* c : {"吨位", "吨位挂", "保险金额1", "保险金额2", "保险金额挂2", "人员综合险金额", "超赔险金额", "货物险金额",
                              "保费总额", "已交保费", "未交保费", "贷款金额", "贷款余额", "挂靠费"})
            QCOMPARE(q.field(QString::fromUtf8(c)), QVariant(0.0));
        QCOMPARE(q.field(QStringLiteral("贷款年限")), QVariant(1.0));
        int dates = 0;
        // Every field of entry kind Date or BoxText stores 1900-01-01. The count of 18 pins down
        // how many such fields the list has, so adding or removing one means changing that number.
        for (const carfields::Field& f : carfields::fields())
            if (f.entry == carfields::Entry::Date || f.entry == carfields::Entry::BoxText) {
                QCOMPARE(q.field(QString::fromUtf8(f.column)), QVariant(QDate(1900, 1, 1)));
                ++dates;
            }
        QCOMPARE(dates, 18);
        // The dates that follow another box are empty with it.
        for (const char* c : {"挂靠到期", "借款日期"})
            QCOMPARE(q.field(QString::fromUtf8(c)), QVariant(QDate(1900, 1, 1)));
        // Photos that were never loaded are stored as NULL.
        for (const char* c : {"照片1", "照片2", "照片3"})
            QVERIFY(q.isNull(QString::fromUtf8(c)));
        QCOMPARE(q.text(QStringLiteral("车号")), QString());

        QCOMPARE(fx->count(QStringLiteral("LOG")), 1);
        // Both plates are empty, so nothing follows either label in the event text. The operator
        // and department come from the state set in init.
        QCOMPARE(fx->scalar(QStringLiteral("select 事件 from LOG")).toString(), QStringLiteral("新增车辆信息，车号： 挂车号："));
        QCOMPARE(fx->scalar(QStringLiteral("select 操作员 from LOG")).toString(), QStringLiteral("操作员甲"));
        QCOMPARE(fx->scalar(QStringLiteral("select 部门 from LOG")).toString(), QStringLiteral("业务部"));
    }

    void wrongBoxStoresNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        // Each row puts one bad value into one box while the required boxes are filled, so the
        // refusal can come only from that box.
        QTest::newRow("empty tonnage") << "suiEdit6" << "";
        QTest::newRow("letters as amount") << "suiEdit12" << "abc";
        // A comma is refused as the decimal separator; only a point is accepted.
        QTest::newRow("comma as decimal separator") << "suiEdit20" << "1,5";
        // inf is refused as an amount even though some number parsers read it as infinity.
        QTest::newRow("infinite loan") << "suiEdit15" << "inf";
        QTest::newRow("trailer tonnage") << "suiEdit17" << "3吨";
        QTest::newRow("empty archive number") << "suiEdit0" << "";
        QTest::newRow("archive number with letters") << "suiEdit0" << "12a";
        QTest::newRow("negative archive number") << "suiEdit0" << "-5";
    }
    // A refusal stores nothing and logs nothing, and neither the counter in the settings nor the
    // one in state advances. The wrong text and the name stay in their boxes.
    void wrongBoxStoresNothing()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        fillRequired(&w);
        setBox(&w, box.toUtf8().constData(), text);
        add(&w);
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Error);
        QVERIFY2(driver.lastText().startsWith(QStringLiteral("添加的数据有误，请检查！\n")), qPrintable(driver.lastText()));
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 0);
        QCOMPARE(fx->count(QStringLiteral("LOG")), 0);
        QCOMPARE(counterInFile(), QStringLiteral("10000"));
        QCOMPARE(fx->state.archiveNumber, QStringLiteral("10000"));
        QCOMPARE(boxValue(&w, box.toUtf8().constData()), text); // the input stays for correcting
        QCOMPARE(boxValue(&w, "suiEdit1"), QStringLiteral("李四"));
    }

    // Each refused box says in words what is wrong and which box it is; a
    // money box takes at most 10^11 and four decimals (the engine's own
    // check would only say "CHECK constraint failed").
    void refusedBoxNamed_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The text shared by the out-of-range money messages; the limit is 10^11 in absolute
        // value.
        const QString money = QStringLiteral("超出范围（绝对值不能大于 100000000000）");
        QTest::newRow("挂靠费 beyond the money range") << "suiEdit37" << "200000000000" << "挂靠费：“200000000000”" + money;
        QTest::newRow("每月还款金额 beyond the money range") << "suiEdit38" << "999999999999999" << "每月还款金额：“999999999999999”" + money;
        // 0.00001 has five decimals, one more than the four allowed.
        QTest::newRow("挂靠费 with a fifth decimal") << "suiEdit37" << "0.00001" << "挂靠费：“0.00001”最多只能有四位小数（金额精确到 0.0001）";
        QTest::newRow("tractor tonnage") << "suiEdit6" << "x" << "主车吨位：“x”不是有效的数字";
        QTest::newRow("trailer tonnage") << "suiEdit17" << "x" << "挂车吨位：“x”不是有效的数字";
        // The archive number must leave room for the next vehicle's number. The typed value equals
        // the limit named in the message, and the message asks for a smaller number, so it is
        // refused.
        QTest::newRow("archive number the next cannot follow")
            << "suiEdit0" << "999999999999999999"
            << "档案号：“999999999999999999”超出范围，请填写小于 999999999999999999 的整数，以便后面的车辆接着编号。\n车辆信息没有保存。";
    }
    void refusedBoxNamed()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        fillRequired(&w);
        auto* edit = child<QLineEdit>(&w, box);
        // selectAll makes the typed text replace the start value instead of being appended to it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        add(&w);
        QCOMPARE(driver.texts(), QStringList{QStringLiteral("添加的数据有误，请检查！\n") + message});
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 0);
    }

    // After a refused date the corrected date can be typed at once: the box
    // gets the focus with its text selected.
    void refusedDateRetyped_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("column");
        // The entry window's date boxes have different names from the edit window's, but the
        // labels and the columns they store to are the same.
        QTest::newRow("tractor") << "cxDateEdit7" << "商业险到期日期" << "到期日期";
        QTest::newRow("trailer") << "cxDateEdit14" << "挂车商业险到期日期" << "到期日期挂";
    }
    void refusedDateRetyped()
    {
        QFETCH(QString, box);
        QFETCH(QString, label);
        QFETCH(QString, column);
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        // The window must be shown and active, or the focus check after the refusal could not
        // pass.
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        fillRequired(&w);
        auto* date = child<DateBox>(&w, box);
        date->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(date, QStringLiteral("2024-02-30"));
        add(&w);
        // In the entry window the date message comes after the general heading line that every
        // refused add shows.
        QCOMPARE(driver.texts(), QStringList{QStringLiteral("添加的数据有误，请检查！\n") + label
                                             + QStringLiteral("：“2024-02-30”不是有效的日期，请按“年-月-日”填写，例如 2024-05-20。")});
        QVERIFY(date->hasFocus());
        // The refused text is selected, so typing the corrected date replaces it.
        QTest::keyClicks(date, QStringLiteral("2024-03-01"));
        add(&w);
        QCOMPARE(driver.texts().last(), QStringLiteral("车辆信息添加完毕！"));
        // Only one row exists, so the query needs no where clause.
        QCOMPARE(fx->scalar(QStringLiteral("select %1 from carinfo").arg(column)).toString(), QStringLiteral("2024-03-01"));
    }

    // Tab leaves the remarks box instead of typing a tab character; Shift+Tab
    // goes back.
    void tabLeavesTheRemarks()
    {
        Tcarinfo_add w(fx->ctx());
        // Tab and Shift+Tab move focus only in an active window, so the window is shown and
        // activated first.
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* memo = child<QPlainTextEdit>(&w, "suiMemo1");
        memo->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(memo, QStringLiteral("ab"));
        QTest::keyClick(memo, Qt::Key_Tab);
        QCOMPARE(memo->toPlainText(), QStringLiteral("ab"));
        QVERIFY(!memo->hasFocus());
        // Whichever widget Tab moved to; Shift+Tab from there must return to the memo and leave
        // its text alone.
        QWidget* next = w.focusWidget();
        QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(memo->hasFocus());
        QCOMPARE(memo->toPlainText(), QStringLiteral("ab"));
    }

    void failingLogEntryStoresNothing()
    {
        // With LOG dropped the log entry cannot be written, and the vehicle row must not remain
        // either. The table is not restored because the fixture is rebuilt for each test.
        fx->exec(QStringLiteral("drop table LOG"));
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        fillRequired(&w);
        add(&w);
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 0);
        QVERIFY(driver.lastText().startsWith(QStringLiteral("添加的数据有误，请检查！")));
        QVERIFY(driver.lastText().endsWith(QStringLiteral("车辆信息没有保存。")));
        // The counter stays at 10000, and the boxes keep what was typed, ready for another try.
        QCOMPARE(counterInFile(), QStringLiteral("10000"));
        QCOMPARE(boxValue(&w, "suiEdit0"), QStringLiteral("10000"));
        QCOMPARE(boxValue(&w, "suiEdit1"), QStringLiteral("李四"));
    }

    void twoSavesInARow()
    {
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        fillRequired(&w, QStringLiteral("甲"));
        setBox(&w, "suiComboBox1", QStringLiteral("冀A11111"));
        setBox(&w, "suiComboBox3", QStringLiteral("冀A2222挂"));
        add(&w);
        // After a save the archive box, state and the settings counter each advance by one.
        QCOMPARE(boxValue(&w, "suiEdit0"), QStringLiteral("10001"));
        QCOMPARE(fx->state.archiveNumber, QStringLiteral("10001"));
        QCOMPARE(counterInFile(), QStringLiteral("10001"));
        // Focus moves to the name box, so the next vehicle can be typed at once.
        QCOMPARE(w.focusWidget(), child<QWidget>(&w, "suiEdit1"));
        fillRequired(&w, QStringLiteral("乙"));
        add(&w);
        QCOMPARE(driver.texts(), (QStringList{"车辆信息添加完毕！", "车辆信息添加完毕！"}));
        QCOMPARE(boxValue(&w, "suiEdit0"), QStringLiteral("10002"));
        QCOMPARE(fx->state.archiveNumber, QStringLiteral("10002"));
        QCOMPARE(counterInFile(), QStringLiteral("10002"));

        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select 编号,序列号,姓名 from carinfo order by 编号"));
        q.open();
        QCOMPARE(q.recordCount(), 2);
        // Rows are read in archive-number order, so row 0 is the first save and row 1 the second.
        QCOMPARE(q.value(0, 0).toLongLong(), 10000);
        QCOMPARE(q.value(1, 0).toLongLong(), 10001);
        QCOMPARE(q.value(1, 2).toString(), QStringLiteral("乙"));
        const QString s1 = q.value(0, 1).toString(), s2 = q.value(1, 1).toString();
        // Both serials were made on the same day, so their yyMMdd prefixes match.
        QCOMPARE(s1.left(6), s2.left(6));
        QVERIFY(s1 != s2); // may in theory collide: 1 in 456976
        // Exactly one event names the first vehicle's plates, and there is one log entry per save.
        QCOMPARE(fx->scalar(QStringLiteral("select count(*) from LOG where 事件='新增车辆信息，车号：冀A11111 挂车号：冀A2222挂'")).toInt(), 1);
        QCOMPARE(fx->count(QStringLiteral("LOG")), 2);
    }

    // A typed archive number is stored as typed, and the window and state continue from it at
    // 20001.
    void typedArchiveNumber()
    {
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        fillRequired(&w);
        setBox(&w, "suiEdit0", QStringLiteral("20000"));
        add(&w);
        QCOMPARE(fx->scalar(QStringLiteral("select 编号 from carinfo")).toLongLong(), 20000);
        QCOMPARE(boxValue(&w, "suiEdit0"), QStringLiteral("20001"));
        QCOMPARE(fx->state.archiveNumber, QStringLiteral("20001"));
        QCOMPARE(counterInFile(), QStringLiteral("10001")); // the file goes on from its own value
    }

    // A vehicle stored with the counter's number before the counter could
    // advance (the program was killed in between): the window offers the
    // next free number, not the stored one.
    void archiveNumberAfterAnInterruptedSave()
    {
        // A row already holds 10000, the counter's value, so the window skips to 10001 when it
        // opens.
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名) values ('K1',10000,'甲')"));
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        QCOMPARE(boxValue(&w, "suiEdit0"), QStringLiteral("10001"));
        fillRequired(&w);
        add(&w);
        QCOMPARE(driver.texts(), QStringList{"车辆信息添加完毕！"});
        // The two rows end up with different numbers, 10000 and 10001.
        QCOMPARE(fx->scalar(QStringLiteral("select count(distinct 编号) from carinfo")).toInt(), 2);
        QCOMPARE(fx->scalar(QStringLiteral("select max(编号) from carinfo")).toLongLong(), 10001);
        QCOMPARE(boxValue(&w, "suiEdit0"), QStringLiteral("10002"));
        QCOMPARE(fx->state.archiveNumber, QStringLiteral("10002"));
    }

    void brokenCounterStillReportsTheStoredVehicle_data()
    {
        QTest::addColumn<QString>("counter");
        // The counter in the settings is missing or not a whole number; a save must still go
        // through.
        QTest::newRow("missing") << "";
        QTest::newRow("not a whole number") << "abc";
    }
    void brokenCounterStillReportsTheStoredVehicle()
    {
        QFETCH(QString, counter);
        fx->dm().settings().write(QStringLiteral("UserInfo"), QStringLiteral("bh"), counter);
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        fillRequired(&w);
        add(&w);
        // The vehicle and its log entry are stored. The only message is a warning that starts with
        // the stored archive number and mentions the key bh, and the settings value is left as it
        // was.
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 1);
        QCOMPARE(fx->count(QStringLiteral("LOG")), 1);
        QCOMPARE(driver.shown.size(), 1);
        QCOMPARE(driver.shown.first().kind, msg::Kind::Warning);
        QVERIFY2(driver.lastText().startsWith(QStringLiteral("车辆信息已添加（档案号 10000）。")), qPrintable(driver.lastText()));
        QVERIFY(driver.lastText().contains(QStringLiteral("bh")));
        QCOMPARE(counterInFile(), counter);
        // Ready for the next vehicle: a second press cannot store this one again.
        QCOMPARE(boxValue(&w, "suiEdit0"), QStringLiteral("10001"));
        QCOMPARE(boxValue(&w, "suiEdit1"), QString());
        QCOMPARE(fx->state.archiveNumber, QStringLiteral("10001"));
    }

    void boxesForTheNextVehicle_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        // Each row gives a box, the text set in it, and the text expected after a successful save:
        // cleared, back to its start value, or kept.
        QTest::newRow("telephone cleared") << "suiEdit2" << "0311-1234" << "";
        QTest::newRow("plate cleared") << "suiComboBox1" << "冀A12345" << "";
        QTest::newRow("brand cleared") << "suiComboBox4" << "东风" << "";
        QTest::newRow("colour kept") << "suiComboBox5" << "黄" << "黄";
        QTest::newRow("trailer colour kept") << "suiComboBox6" << "红" << "红";
        QTest::newRow("tonnage back to 0") << "suiEdit6" << "31.5" << "0";
        QTest::newRow("compulsory insurer kept") << "suiComboBox10" << "中国平安" << "中国平安";
        QTest::newRow("compulsory policy kept") << "suiEdit10" << "JQ001" << "JQ001";
        QTest::newRow("commercial insurer cleared") << "suiComboBox14" << "中国人保" << "";
        QTest::newRow("commercial policy kept") << "suiEdit11" << "SY001" << "SY001";
        QTest::newRow("trailer policy kept") << "suiEdit14" << "SY002" << "SY002";
        QTest::newRow("trailer chassis kept") << "suiEdit18" << "LFX123" << "LFX123";
        // suiEdit12 goes back to its start value of 0.00, while suiEdit13, which also starts at
        // 0.00, keeps the typed amount.
        QTest::newRow("amount back to 0.00") << "suiEdit12" << "950" << "0.00";
        QTest::newRow("excess amount kept") << "suiEdit13" << "5000" << "5000";
        QTest::newRow("premium total kept") << "suiEdit22" << "12000" << "12000";
        QTest::newRow("loan kept") << "suiEdit15" << "80000" << "80000";
        QTest::newRow("loan years kept") << "suiEdit20" << "3" << "3";
        QTest::newRow("bank kept") << "suiEdit21" << "农业银行" << "农业银行";
        QTest::newRow("guarantor cleared") << "suiEdit31" << "赵六" << "";
        // Remarks with a line break must be stored with the break and then cleared.
        QTest::newRow("remarks cleared") << "suiMemo1" << "第一行\n第二行" << "";
    }
    void boxesForTheNextVehicle()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        fillRequired(&w);
        setBox(&w, box.toUtf8().constData(), typed);
        // The date is set in every row to check that dates are kept for the next vehicle and
        // stored in 到期时间.
        child<DateBox>(&w, "cxDateEdit6")->setDate(QDate(2027, 3, 31));
        add(&w);
        QCOMPARE(driver.texts(), QStringList{"车辆信息添加完毕！"});
        QCOMPARE(boxValue(&w, box.toUtf8().constData()), after);
        QCOMPARE(child<DateBox>(&w, "cxDateEdit6")->date(), QDate(2027, 3, 31)); // dates are kept
        QCOMPARE(boxValue(&w, "suiEdit1"), QString());
        QCOMPARE(boxValue(&w, "suiEdit3"), QString());
        // The stored value is the typed one.
        const char* column = nullptr;
        // The box's column is found through carfields by entry box name; the QVERIFY fails if the
        // row names a box that is not in the list.
        for (const carfields::Field& f : carfields::fields())
            if (box == QString::fromUtf8(f.entryBox))
                column = f.column;
        QVERIFY(column);
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select * from carinfo"));
        q.open();
        // In every row the stored value, read as text, equals the text that was set, the numeric
        // boxes included.
        QCOMPARE(q.text(QString::fromUtf8(column)), typed);
        QCOMPARE(q.field(QStringLiteral("到期时间")), QVariant(QDate(2027, 3, 31)));
    }

    void photoThroughTheViewer()
    {
        QTemporaryDir dir;
        const QString file = pictureFile(dir);
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* tractor = child<PhotoBox>(&w, "cxImage2");
        QByteArray shownInViewer;
        // The viewer opens with the window's box picture. This handler records it, loads the file
        // in the viewer, and rejects.
        driver.onModal([&](QDialog* d) {
            auto* viewer = qobject_cast<Timage_form*>(d);
            if (!viewer)
                return int(QDialog::Rejected);
            shownInViewer = viewer->cxDBImage1->picture();
            viewer->cxDBImage1->loadFromFile(file); // changed in the viewer
            return int(QDialog::Rejected);
        });
        // A double-click on the empty tractor photo box opens the viewer, which shows no picture.
        QTest::mouseDClick(tractor, Qt::LeftButton);
        QCOMPARE(driver.modalsOpened, QStringList{"Timage_form"});
        QVERIFY(shownInViewer.isEmpty());
        QVERIFY(tractor->hasPicture()); // the viewer's change is the box's picture
        fillRequired(&w);
        add(&w);
        // The photo loaded through the viewer is stored in 照片2 only; 照片1 stays NULL.
        QCOMPARE(fx->scalar(QStringLiteral("select 照片2 from carinfo")).toByteArray(), PhotoBox::readPictureFile(file));
        QVERIFY(fx->scalar(QStringLiteral("select 照片1 from carinfo")).isNull());
        QVERIFY(!tractor->hasPicture()); // cleared for the next vehicle
    }
};

// Creates the application object and runs each private slot between init and cleanup. The moc
// include is needed for the Q_OBJECT class declared in this file.
QTEST_MAIN(TestEntry)
#include "test_entry.moc"
