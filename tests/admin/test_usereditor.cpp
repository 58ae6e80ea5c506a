// The user editor keeps what it does not change: a stored value outside its
// choice lists, or a NULL, survives a save without a change; and new users
// get serials no other user has.
#include "admin/adminstore.h"
#include "admin/useraed_fr.h"
#include "controls.h"
#include "fixture.h"
#include "testserver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace hb;

class TestUserEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    QString stored(const char* column)
    {
        return fx->scalar(QStringLiteral("select coalesce(quote(%1),'') from USERS where 序列号='U1'").arg(QString::fromUtf8(column)))
            .toString();
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->exec(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令,性别,权限,部门,岗位,修改档案) values "
                                "('U1','wang','小王','abc','未知','011','运输部',NULL,NULL)"));
    }
    void cleanup() { fx.reset(); }

    // Saved untouched, or with only the name changed: the other values stay
    // as stored, NULL included.
    void untouchedValuesKept_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::newRow("no change") << "" << "'wang'";
        QTest::newRow("code changed") << "2" << "'wang2'";
    }
    void untouchedValuesKept()
    {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        ModalDriver driver;
        Tuseraed_form w(fx->ctx(), QStringLiteral("修改"), QStringLiteral("U1"));
        w.show();
        QCOMPARE(child<QComboBox>(w, "suiComboBox1")->currentText(), QStringLiteral("未知"));
        auto* codeBox = child<QLineEdit>(w, "suiEdit1");
        codeBox->setFocus();
        codeBox->end(false);
        QTest::keyClicks(codeBox, typed);
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.texts(), QStringList{"数据保存成功！"});
        QCOMPARE(stored("助记码"), code);
        QCOMPARE(stored("性别"), QStringLiteral("'未知'"));
        QCOMPARE(stored("岗位"), QStringLiteral("NULL"));
        QCOMPARE(stored("修改档案"), QStringLiteral("NULL"));
        QCOMPARE(stored("部门"), QStringLiteral("'运输部'"));
    }

    // A value chosen by the user is stored, and the listed choices stay.
    void choiceChanged()
    {
        ModalDriver driver;
        Tuseraed_form w(fx->ctx(), QStringLiteral("修改"), QStringLiteral("U1"));
        w.show();
        auto* sex = child<QComboBox>(w, "suiComboBox1");
        sex->setFocus();
        QTest::keyClick(sex, Qt::Key_Up); // from the extra "未知" up to "女"
        QCOMPARE(sex->currentText(), QStringLiteral("女"));
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(stored("性别"), QStringLiteral("'女'"));
        QCOMPARE(stored("修改档案"), QStringLiteral("NULL"));
    }

    // With half of all three-letter serials taken, every new user still gets
    // a serial of its own.
    void newSerialsNeverRepeat()
    {
        const QString letters = test::onServer() ? QStringLiteral("chr(a.c)||chr(b.c)||chr(d.c)")
                                                 : QStringLiteral("char(a.c,b.c,d.c)");
        fx->exec(QStringLiteral("with recursive l(c) as (select 78 union all select c+1 from l where c<90), "
                                "m(c) as (select 65 union all select c+1 from m where c<90) "
                                "insert into USERS (序列号,助记码,姓名) select %1,'t','t' from l a, m b, m d")
                     .arg(letters));
        const int before = fx->count(QStringLiteral("USERS"));
        QCOMPARE(before, 13 * 26 * 26 + 2);
        AdminStore store(fx->dm());
        for (int i = 0; i < 20; ++i)
            store.addUser({QStringLiteral("n%1").arg(i), QStringLiteral("新%1").arg(i), QStringLiteral("男"), QString(),
                           QString(), QStringLiteral("不允许")});
        QCOMPARE(fx->count(QStringLiteral("USERS")), before + 20);
        QCOMPARE(fx->scalar(QStringLiteral("select count(distinct 序列号) from USERS")).toInt(), before + 20);
    }
};

QTEST_MAIN(TestUserEditor)
#include "test_usereditor.moc"
