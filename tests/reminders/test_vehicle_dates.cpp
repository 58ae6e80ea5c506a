// The dates the affiliation and service-fee reminders test, entered through
// the vehicle windows: the entry window writes 挂靠到期 with the affiliation
// end and has boxes for the trailer's affiliation end, the service-fee date
// and the fee; the edit window keeps 挂靠到期 in step (and 借款日期 with the
// loan date); a database of an earlier version gets them filled and the
// reminders' indexes on opening.
#include "controls.h"
#include "data/query.h"
#include "data/schema.h"
#include "fixture.h"
#include "reminders/reminderkinds.h"
#include "reminders/reminderstore.h"
#include "vehicles/carinfo_add.h"
#include "vehicles/carinfo_edit.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include "sqlrows.h"

using namespace hb;

namespace {

QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

void show(QDialog& w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// The user clicks the year of a date box and types a date.
void typeDate(QDialog& w, const char* name, const QString& text)
{
    auto* box = child<QWidget>(w, name);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QTest::keyClicks(box, text);
}

void typeText(QDialog& w, const char* name, const QString& text)
{
    QWidget* b = child<QWidget>(w, name);
    auto* combo = qobject_cast<QComboBox*>(b);
    QLineEdit* box = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(b);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

// The serials a reminder kind lists for a week.
QStringList listed(ProgramDirFixture& fx, const char* windowClass)
{
    ReminderStore store(fx.dm().DataBase, *reminderKindOfClass(QString::fromUtf8(windowClass)));
    data::Query q(fx.dm().DataBase);
    store.list(q, ReminderPeriodKind::Week, QDate::currentDate(), fx.state);
    QStringList s;
    for (q.first(); !q.eof(); q.next())
        s << q.text(QStringLiteral("车号"));
    return s;
}

} // namespace

class TestVehicleDates : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    QString stored(const char* column, const char* plate)
    {
        return fx->scalar(QStringLiteral("select %1 from carinfo where 车号='%2'").arg(QString::fromUtf8(column), QString::fromUtf8(plate))).toString();
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->state.userName = QStringLiteral("操作员甲");
        fx->state.mayEdit = QStringLiteral("允许");
    }
    void cleanup() { fx.reset(); }

    // A vehicle entered with an affiliation end and a service-fee date next
    // week appears in both reminders; one with only the trailer's
    // affiliation end in range in the affiliation reminder.
    void enteredVehiclesAreReminded()
    {
        ModalDriver driver;
        Tcarinfo_add w(fx->ctx());
        show(w);
        typeText(w, "suiEdit1", QStringLiteral("Li Si"));
        typeText(w, "suiEdit3", QStringLiteral("13800000000"));
        typeText(w, "suiComboBox1", QStringLiteral("A1"));
        typeDate(w, "cxDateEdit5", day(5));
        typeDate(w, "cxDateEdit26", day(6));
        typeText(w, "suiEdit37", QStringLiteral("1200.5"));
        typeDate(w, "cxDateEdit17", QStringLiteral("2025-03-08"));
        typeText(w, "suiEdit38", QStringLiteral("1500"));
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(driver.texts(), QStringList{"车辆信息添加完毕！"});
        QCOMPARE(stored("挂靠到期日期", "A1"), day(5));
        QCOMPARE(stored("挂靠到期", "A1"), day(5));
        QCOMPARE(stored("服务费到期日期", "A1"), day(6));
        QCOMPARE(stored("挂靠到期挂", "A1"), QStringLiteral("1900-01-01"));
        // Shown by the repayment reminder.
        QCOMPARE(stored("借款日期", "A1"), QStringLiteral("2025-03-08"));
        QCOMPARE(fx->scalar(QStringLiteral("select 每月还款金额 from carinfo where 车号='A1'")).toDouble(), 1500.0);
        QCOMPARE(fx->scalar(QStringLiteral("select 挂靠费 from carinfo where 车号='A1'")).toDouble(), 1200.5);

        // The next vehicle keeps the dates; this one has only the trailer's
        // affiliation end in range.
        typeText(w, "suiEdit1", QStringLiteral("Wang Wu"));
        typeText(w, "suiEdit3", QStringLiteral("13800000001"));
        typeText(w, "suiComboBox1", QStringLiteral("A2"));
        typeDate(w, "cxDateEdit5", day(100));
        typeDate(w, "cxDateEdit26", day(100));
        typeDate(w, "cxDateEdit25", day(2));
        child<QPushButton>(w, "suiButton1")->click();
        QCOMPARE(stored("挂靠到期挂", "A2"), day(2));

        QCOMPARE(listed(*fx, "Tcx11_form"), (QStringList{"A1", "A2"}));
        QCOMPARE(listed(*fx, "Tcx12_form"), QStringList{"A1"});
    }

    // The edit window copies a changed affiliation end into 挂靠到期, saves
    // the new boxes, and leaves a 挂靠到期 set elsewhere alone when the
    // affiliation end is not changed.
    void editKeepsTheAffiliationExpiryInStep()
    {
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,手机号,车号,挂靠到期日期,挂靠到期) values "
                                "('S1',1,'张三','13800000000','B1','2027-06-30','2027-06-30'),"
                                "('S2',2,'李四','13800000001','B2','2027-06-30','2027-01-01')"));
        {
            fx->state.SelectedSerial = QStringLiteral("S1");
            Tcarinfo_edit w(fx->ctx());
            show(w);
            typeText(w, "suiDBEdit26", day(3));
            typeDate(w, "cxDBDateEdit26", day(4));
            typeDate(w, "cxDBDateEdit25", day(-400));
            typeText(w, "suiDBEdit62", QStringLiteral("800"));
            typeText(w, "suiDBEdit59", QStringLiteral("2024-02-29"));
            typeText(w, "suiDBEdit63", QStringLiteral("2100.25"));
            child<QPushButton>(w, "suiButton1")->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }
        QCOMPARE(stored("挂靠到期日期", "B1"), day(3));
        QCOMPARE(stored("挂靠到期", "B1"), day(3));
        QCOMPARE(stored("服务费到期日期", "B1"), day(4));
        QCOMPARE(stored("挂靠到期挂", "B1"), day(-400));
        QCOMPARE(fx->scalar(QStringLiteral("select 挂靠费 from carinfo where 车号='B1'")).toDouble(), 800.0);
        QCOMPARE(stored("借款日期", "B1"), QStringLiteral("2024-02-29"));
        QCOMPARE(fx->scalar(QStringLiteral("select 每月还款金额 from carinfo where 车号='B1'")).toDouble(), 2100.25);
        {
            fx->state.SelectedSerial = QStringLiteral("S2");
            Tcarinfo_edit w(fx->ctx());
            show(w);
            typeText(w, "suiDBEdit3", QStringLiteral("0311"));
            child<QPushButton>(w, "suiButton1")->click();
        }
        QCOMPARE(stored("电话", "B2"), QStringLiteral("0311"));
        QCOMPARE(stored("挂靠到期", "B2"), QStringLiteral("2027-01-01"));
        QCOMPARE(listed(*fx, "Tcx11_form"), QStringList{"B1"});
        QCOMPARE(listed(*fx, "Tcx12_form"), QStringList{"B1"});
    }

    // A database of version 3 gets 挂靠到期 filled from 挂靠到期日期 and 借款日期
    // from 消费贷款日期 where they are empty (never over a value of their
    // own), and an index on every date a reminder tests.
    void earlierDatabaseIsUpgraded()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
            QStringList statements = data::schema::createStatements(3);
            statements << QStringLiteral("INSERT INTO carinfo (序列号,编号,车号,挂靠到期日期,挂靠到期) VALUES "
                                         "('A',1,'A','2026-05-01',NULL),('B',2,'B','2026-06-01','1900-01-01'),"
                                         "('C',3,'C','2026-07-01','2027-01-01'),('D',4,'D','1900-01-01',NULL),"
                                         "('E',5,'E',NULL,NULL)")
                       << QStringLiteral("UPDATE carinfo SET 消费贷款日期='2024-01-01', 借款日期=CASE 编号 WHEN 1 THEN '2023-01-01' END "
                                         "WHERE 编号 IN (1,2)");
            for (const QString& sql : std::as_const(statements))
                QCOMPARE(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        data::Database db;
        db.open(file);
        QCOMPARE(sqlRows(db.handle(), "PRAGMA user_version"), QStringList{QString::number(data::schema::Version)});
        QCOMPARE(sqlRows(db.handle(), "SELECT 车号||'='||coalesce(挂靠到期,'') FROM carinfo ORDER BY 编号"),
                 (QStringList{"A=2026-05-01", "B=2026-06-01", "C=2027-01-01", "D=", "E="}));
        QCOMPARE(sqlRows(db.handle(), "SELECT 车号||'='||coalesce(借款日期,'') FROM carinfo ORDER BY 编号"),
                 (QStringList{"A=2023-01-01", "B=2024-01-01", "C=", "D=", "E="}));
        for (const ReminderKind& k : reminderKinds())
            for (const TestedDate& d : k.tested) {
                const QByteArray sql = QStringLiteral("SELECT count(*) FROM pragma_index_list('%1') l "
                                                      "WHERE (SELECT name FROM pragma_index_info(l.name) WHERE seqno=0) = '%2'")
                                           .arg(k.table, d.column)
                                           .toUtf8();
                QVERIFY2(sqlRows(db.handle(), sql.constData()) != QStringList{"0"}, qPrintable(d.column));
            }
    }
};

QTEST_MAIN(TestVehicleDates)
#include "test_vehicle_dates.moc"
