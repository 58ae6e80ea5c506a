// The practitioner store without any window: the list and search statements,
// a new practitioner with its serial and log entry in one transaction, the
// age rule, deleting one practitioner with its log entry written first,
// saving an edit with a picked vehicle, and the transfer into the send list.
#include "data/query.h"
#include "fixture.h"
#include "practitioners/cyrylist.h"
#include "practitioners/practitionerstore.h"
#include "rows.h"
#include "util/error.h"

#include <QRegularExpression>
#include <QTest>

using namespace hb;

namespace {

// Three practitioners: P1 drives 冀A11111 (stored), P2 drives 鲁A99999 whose
// vehicle was deleted, P3 (a quote in the name) drives nothing.
void addPractitioners(ProgramDirFixture& fx)
{
    // Vehicle S1 is stored, so P1's 车序列号 points at a real carinfo row. P2's 'GONE' matches no row,
    // which is the deleted-vehicle case.
    fx.exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,车号) values ('S1',10000,'张三','冀A11111')"));
    // The certificate numbers hold the LIKE wildcards _ and %. The doubled quote stores P3's name
    // as O'Neil. P3's vehicle fields and phone are empty strings, not NULL.
    fx.exec(QStringLiteral(
        "insert into DM_CYRY (序列号,车序列号,所驾车号,档案号,姓名,从业资格证号,电话) values "
        "('P1','S1','冀A11111','C1','王师傅','Z100_1','13900000001'),"
        "('P2','GONE','鲁A99999','C2','李师傅','Z200%2','139'),"
        "('P3','','','C3','O''Neil','Z300','')"));
}

// Builds a fully filled NewPractitioner so each test changes only the field it is about. The
// default age "35" passes the age rule.
NewPractitioner practitioner(const QString& name, const QString& age = QStringLiteral("35"))
{
    NewPractitioner p;
    p.name = name;
    p.sex = QStringLiteral("男");
    p.age = age;
    p.archiveNumber = QStringLiteral("C9");
    p.idNumber = QStringLiteral("130102198001010011");
    p.permitClass = QStringLiteral("A2");
    p.qualification = QStringLiteral("押运员");
    p.qualificationNumber = QStringLiteral("Z900");
    p.phone = QStringLiteral("13812345678");
    p.address = QStringLiteral("石家庄");
    p.remarks = QStringLiteral("备注");
    p.validUntil = QDate(2027, 3, 1);
    p.assessed = QDate(2026, 12, 1);
    return p;
}

} // namespace

// init builds a fresh ProgramDirFixture for every test function and data row, and cleanup drops
// it. Rows, log entries, triggers and renamed tables therefore never carry over from one test to
// the next.
class TestStore : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // Returns one SQL expression over the DM_CYRY row with this serial, as text. Callers join
    // several columns with || so one QCOMPARE checks them all. The serial is pasted into the SQL,
    // so it must not contain a quote.
    QString row(const QString& serial, const char* columns)
    {
        return fx->scalar(QStringLiteral("select %1 from DM_CYRY where 序列号='%2'").arg(QString::fromUtf8(columns), serial)).toString();
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        fx->state.userName = QStringLiteral("小王");
    }
    void cleanup() { fx.reset(); }

    // empty leaves DM_CYRY without rows; searched picks the Search statement over Full. The
    // serials are compared after sorting, so the order the statement returns is not checked.
    void statements_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("searched");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("serials");

        // P2 is listed although no carinfo row has serial GONE: the full list keeps practitioners
        // whose vehicle is gone.
        QTest::newRow("full list, vehicle deleted kept") << false << false << "" << QStringList{"P1", "P2", "P3"};
        QTest::newRow("full list, empty table") << true << false << "" << QStringList{};
        QTest::newRow("search, empty table") << true << true << "王" << QStringList{};
        QTest::newRow("name") << false << true << "师傅" << QStringList{"P1", "P2"};
        // Both quote rows find O'Neil, so a quote in the search text reaches the statement as text
        // and does not break it.
        QTest::newRow("name with a quote") << false << true << "O'N" << QStringList{"P3"};
        QTest::newRow("lone quote") << false << true << "'" << QStringList{"P3"};
        QTest::newRow("certificate number") << false << true << "Z300" << QStringList{"P3"};
        // 鲁A matches only P2 through the plate stored on its own row, even though the vehicle row
        // is gone.
        QTest::newRow("plate of a deleted vehicle") << false << true << "鲁A" << QStringList{"P2"};
        // The underscore is not escaped. Z_00 matches Z100_1, Z200%2 and Z300 alike, since each
        // has Z, any one character, then 00.
        QTest::newRow("underscore is a wildcard") << false << true << "Z_00" << QStringList{"P1", "P2", "P3"};
        // The % stands for any run of characters, here "00", so Z2%2 matches Z200%2. Z100_1 and
        // Z300 have no 2 after the Z.
        QTest::newRow("percent is a wildcard") << false << true << "Z2%2" << QStringList{"P2"};
        // An empty search text returns every row, the same as the full list.
        QTest::newRow("empty text") << false << true << "" << QStringList{"P1", "P2", "P3"};
        QTest::newRow("nothing found") << false << true << "没有" << QStringList{};
    }
    void statements()
    {
        QFETCH(bool, empty);
        QFETCH(bool, searched);
        QFETCH(QString, text);
        QFETCH(QStringList, serials);
        if (!empty)
            addPractitioners(*fx);
        data::Query q(fx->dm().DataBase);
        cyrylist::load(q, searched ? cyrylist::Statement::Search : cyrylist::Statement::Full, text);
        // fieldTexts reads the 序列号 of each row; sorting makes the comparison independent of row
        // order.
        QStringList got = fieldTexts(q, "序列号");
        got.sort();
        QCOMPARE(got, serials);
        // The export runs the statement again with every column: the same rows.
        data::Query all(fx->dm().DataBase);
        data::openAllColumns(q, all);
        got = fieldTexts(all, "序列号");
        got.sort();
        QCOMPARE(got, serials);
        // Finding the 照片 column shows that all selects every column, not only those the list
        // shows.
        QVERIFY(all.columnIndex(QStringLiteral("照片")) >= 0);
    }

    // Accepted: whole numbers 0 to 150, with blanks around them ignored. Everything else is
    // rejected, including values too large for an int and non-ASCII digits.
    void ageRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("0") << "0" << true;
        QTest::newRow("35") << "35" << true;
        QTest::newRow("150") << "150" << true;
        QTest::newRow("blanks around") << " 42 " << true;
        QTest::newRow("151") << "151" << false;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("fraction") << "35.5" << false;
        QTest::newRow("letters") << "abc" << false;
        QTest::newRow("empty") << "" << false;
        // Twenty digits do not fit in any integer type, so this must be rejected, not wrapped to
        // some in-range value.
        QTest::newRow("huge") << "99999999999999999999" << false;
        // Full-width digits are rejected although they are Unicode digits: only ASCII 0–9 pass.
        QTest::newRow("full-width digits") << "３５" << false;
    }
    void ageRule()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        // ageProblem returns an empty string for an accepted age and a message otherwise.
        const QString problem = PractitionerStore::ageProblem(text);
        QCOMPARE(problem.isEmpty(), ok);
        if (!ok) {
            QVERIFY2(problem.startsWith(QStringLiteral("年龄：")), qPrintable(problem));
            // The message quotes the text as typed. For the empty row this check always holds,
            // since every string contains "".
            QVERIFY(problem.contains(text));
        }
    }

    void addStoresTheRowWithItsLogEntry_data()
    {
        QTest::addColumn<QString>("vehicle");
        QTest::addColumn<QString>("plate");
        QTest::newRow("picked vehicle") << "S1" << "冀A11111";
        // Without a vehicle, both the serial and the plate are stored as empty strings, so the
        // concatenation below yields "/".
        QTest::newRow("no vehicle") << "" << "";
    }
    void addStoresTheRowWithItsLogEntry()
    {
        QFETCH(QString, vehicle);
        QFETCH(QString, plate);
        PractitionerStore store(fx->dm());
        // The age " 42 " is stored as "42" below, so add trims the text before storing it.
        NewPractitioner p = practitioner(QStringLiteral("赵六"), QStringLiteral(" 42 "));
        p.vehicleSerial = vehicle;
        p.plate = plate;
        const QString serial = store.add(p);
        // A serial is exactly twelve uppercase ASCII letters.
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Z]{12}$")).match(serial).hasMatch(), qPrintable(serial));
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 1);
        QCOMPARE(row(serial, "车序列号 || '/' || 所驾车号"), vehicle + QLatin1Char('/') + plate);
        // The one idNumber is written into both 身份证号 and 驾驶证号.
        QCOMPARE(row(serial, "身份证号 || '/' || 驾驶证号"), QStringLiteral("130102198001010011/130102198001010011"));
        QCOMPARE(row(serial, "年龄"), QStringLiteral("42"));
        QCOMPARE(row(serial, "档案号 || 姓名 || 性别 || 驾驶证类别 || 从业资格 || 从业资格证号 || 电话 || 地址 || 备注"),
                 QStringLiteral("C9赵六男A2押运员Z90013812345678石家庄备注"));
        // Dates are stored as yyyy-MM-dd text: 2027-03-01 and 2026-12-01.
        QCOMPARE(row(serial, "从业资格有效期 || '/' || 诚信考核日期"), QStringLiteral("2027-03-01/2026-12-01"));
        // The photo column is left NULL, not an empty value.
        QCOMPARE(row(serial, "case when 照片 is null then 'null' else 'value' end"), QStringLiteral("null"));
        QCOMPARE(fx->logged(), QStringList{"增加从业人员：赵六 信息成功"});
    }

    // Twenty adds of the same name in one store yield twenty distinct serials. A repeated serial
    // would make the set smaller than 20.
    void serialsDiffer()
    {
        PractitionerStore store(fx->dm());
        QSet<QString> serials;
        for (int i = 0; i < 20; ++i)
            serials.insert(store.add(practitioner(QStringLiteral("同名"))));
        QCOMPARE(serials.size(), 20);
    }

    // The age is checked before anything is written. A bad age leaves no row and no log entry, and
    // the error text starts with the same 年龄： prefix as ageProblem.
    void badAgeStoresNothing()
    {
        PractitionerStore store(fx->dm());
        try {
            store.add(practitioner(QStringLiteral("赵六"), QStringLiteral("abc")));
            QFAIL("stored a practitioner aged abc");
        } catch (const hb::Error& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("年龄：")), qPrintable(e.text()));
        }
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 0);
        QVERIFY(fx->logged().isEmpty());
    }

    void failingLogEntryStoresNothing()
    {
        // Renaming LOG makes the log insert fail. Because the row and its entry share one
        // transaction, the row is rolled back too.
        fx->exec(QStringLiteral("alter table LOG rename to LOG_OLD"));
        PractitionerStore store(fx->dm());
        QVERIFY_THROWS_EXCEPTION(hb::Error, store.add(practitioner(QStringLiteral("赵六"))));
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 0);
    }

    // The log entry is written while the row is still there.
    void removeLogsFirstThenDeletes()
    {
        if (test::onServer())
            QSKIP("the probe is an embedded trigger; the store's order of statements is the same on the server");
        addPractitioners(*fx);
        fx->exec(QStringLiteral("create table PROBE (still integer)"));
        // The trigger runs on each LOG insert and records how many P2 rows exist at that moment.
        // The 1 read back below proves the entry was written before the delete.
        fx->exec(QStringLiteral("create trigger probe after insert on LOG begin "
                                "insert into PROBE select count(*) from DM_CYRY where 序列号='P2'; end"));
        PractitionerStore store(fx->dm());
        // find returns the name data that the delete question shows: name and archive number.
        const std::optional<PractitionerName> p = store.find(QStringLiteral("P2"));
        QVERIFY(p);
        QCOMPARE(PractitionerStore::deleteQuestion(*p), QStringLiteral("是否要删除此从业人员信息？\n姓名：李师傅（档案号：C2）"));
        QVERIFY(store.remove(QStringLiteral("P2")));
        QCOMPARE(fx->scalar(QStringLiteral("select still from PROBE")).toInt(), 1);
        QCOMPARE(fx->logged(), QStringList{"删除从业人员：李师傅 信息成功"});
        QCOMPARE(fx->scalar(QStringLiteral("select group_concat(序列号) from DM_CYRY")).toString(), QStringLiteral("P1,P3"));
        // Deleting a practitioner leaves its vehicle row alone.
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 1); // the vehicle stays
    }

    // An empty serial and an unknown serial both make remove return false, delete nothing and log
    // nothing.
    void removeNothing_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::newRow("no serial") << "";
        QTest::newRow("not stored") << "NOPE";
    }
    void removeNothing()
    {
        QFETCH(QString, serial);
        addPractitioners(*fx);
        PractitionerStore store(fx->dm());
        QVERIFY(!store.remove(serial));
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 3);
        QVERIFY(fx->logged().isEmpty());
    }

    void removeWithFailingLogEntryKeepsTheRow()
    {
        addPractitioners(*fx);
        fx->exec(QStringLiteral("alter table LOG rename to LOG_OLD"));
        PractitionerStore store(fx->dm());
        // The log entry comes first and fails here, so remove throws before P1 is deleted: all
        // three rows remain.
        QVERIFY_THROWS_EXCEPTION(hb::Error, store.remove(QStringLiteral("P1")));
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 3);
    }

    void removeTakesOneOfTwoEqualSerials()
    {
        // Two rows share the serial DUP. find returns 甲, and remove deletes that one row only,
        // leaving 乙 and logging 甲.
        fx->exec(QStringLiteral("insert into DM_CYRY (序列号,姓名) values ('DUP','甲'),('DUP','乙')"));
        PractitionerStore store(fx->dm());
        QCOMPARE(store.find(QStringLiteral("DUP"))->name, QStringLiteral("甲"));
        QVERIFY(store.remove(QStringLiteral("DUP")));
        QCOMPARE(row(QStringLiteral("DUP"), "姓名"), QStringLiteral("乙"));
        QCOMPARE(fx->logged(), QStringList{"删除从业人员：甲 信息成功"});
    }

    // Unpicked keeps the stored S1/冀A11111; picked writes S9 and 冀Z99999 into 车序列号 and 所驾车号. The
    // third PickedVehicle field is not checked.
    void saveEdit_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("vehicle");
        QTest::newRow("vehicle unchanged") << false << "S1/冀A11111";
        QTest::newRow("vehicle picked") << true << "S9/冀Z99999";
    }
    void saveEdit()
    {
        QFETCH(bool, picked);
        QFETCH(QString, vehicle);
        addPractitioners(*fx);
        PractitionerStore store(fx->dm());
        data::Query record(fx->dm().DataBase);
        // openRecord opens P1's row into record. saveEdit runs the lambda, which posts the name
        // through that same query, then stores the picked vehicle if one is given.
        PractitionerStore::openRecord(record, QStringLiteral("P1"));
        std::optional<PickedVehicle> v;
        if (picked)
            v = PickedVehicle{QStringLiteral("S9"), QStringLiteral("冀Z99999"), QStringLiteral("某人")};
        store.saveEdit(record, [&] {
            record.edit();
            record.setField(QStringLiteral("姓名"), QStringLiteral("王改"));
            record.post();
        }, v);
        QCOMPARE(row(QStringLiteral("P1"), "车序列号 || '/' || 所驾车号"), vehicle);
        QCOMPARE(row(QStringLiteral("P1"), "姓名"), QStringLiteral("王改"));
        // Saving an edit writes no log entry.
        QVERIFY(fx->logged().isEmpty());
    }

    // A failure after the boxes were written stores neither the boxes nor
    // the vehicle.
    void failingEditStoresNothing()
    {
        addPractitioners(*fx);
        // Adds a trigger named nope that raises 不行 on any update of 车序列号. The name posted by the
        // lambda succeeds first, then the vehicle write fails; the check below shows the name
        // rolled back as well.
        fx->refuseWrites(QStringLiteral("nope"), QStringLiteral("before update of 车序列号 on DM_CYRY"), QStringLiteral("不行"));
        PractitionerStore store(fx->dm());
        data::Query record(fx->dm().DataBase);
        PractitionerStore::openRecord(record, QStringLiteral("P1"));
        const PickedVehicle v{QStringLiteral("S9"), QStringLiteral("冀Z99999"), QString()};
        QVERIFY_THROWS_EXCEPTION(hb::Error, store.saveEdit(record, [&] {
            record.edit();
            record.setField(QStringLiteral("姓名"), QStringLiteral("王改"));
            record.post();
        }, v));
        QCOMPARE(row(QStringLiteral("P1"), "姓名 || '/' || 所驾车号"), QStringLiteral("王师傅/冀A11111"));
    }

    void sendListHoldsEveryPractitioner()
    {
        addPractitioners(*fx);
        // This older row with 选择=1 must disappear, because fillSendList replaces the list rather
        // than appending to it.
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'保险到期','冀B1','旧','13000000000')"));
        PractitionerStore store(fx->dm());
        // fillSendList returns the number of rows written, one per practitioner.
        QCOMPARE(store.fillSendList(), 3);
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select 选择 || '/' || 类别 || '/' || 车号 || '/' || 姓名 || '/' || 手机号 as 行 from DM_DXB order by 姓名"));
        q.open();
        // Every row gets 选择 0, category 从业人员 and an empty 车号, even P1's, which has a vehicle. P3's
        // empty phone stays empty.
        QCOMPARE(fieldTexts(q, "行"), (QStringList{"0/从业人员//O'Neil/", "0/从业人员//李师傅/139", "0/从业人员//王师傅/13900000001"}));
        QVERIFY(fx->logged().isEmpty());
    }

    void sendListOfAnEmptyTableIsEmpty()
    {
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'保险到期','冀B1','旧','13000000000')"));
        PractitionerStore store(fx->dm());
        // An empty practitioner table still clears the old list and returns 0.
        QCOMPARE(store.fillSendList(), 0);
        QCOMPARE(fx->count(QStringLiteral("DM_DXB")), 0);
    }

    void failedFillingKeepsThePreviousSendList()
    {
        addPractitioners(*fx);
        fx->exec(QStringLiteral("insert into DM_DXB (选择,类别,车号,姓名,手机号) values (1,'保险到期','冀B1','旧','13000000000')"));
        // Only the insert for 李师傅 is refused. The other rows may already be written when it fails,
        // yet the old list comes back whole, so clearing and filling share one transaction.
        fx->refuseWrites(QStringLiteral("nope"), QStringLiteral("before insert on DM_DXB"), QStringLiteral("不行"), QStringLiteral("new.姓名='李师傅'"));
        PractitionerStore store(fx->dm());
        QVERIFY_THROWS_EXCEPTION(hb::Error, store.fillSendList());
        QCOMPARE(fx->scalar(QStringLiteral("select 选择 || 类别 || 姓名 from DM_DXB")).toString(), QStringLiteral("1保险到期旧"));
        QCOMPARE(fx->count(QStringLiteral("DM_DXB")), 1);
    }
};

QTEST_MAIN(TestStore)
#include "test_store.moc"
