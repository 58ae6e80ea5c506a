// The vehicle and dictionary stores without any window: a new vehicle with
// its serial, archive number and log entry in one transaction, archive
// numbers after an interrupted save, deleting one vehicle by its serial,
// saving an edit with its log entry, the batch date update, and the entries
// of the data dictionary.
#include "data/query.h"
#include "fixture.h"
#include "util/error.h"
#include "vehicles/dictionarystore.h"
#include "vehicles/vehiclestore.h"

#include <QRegularExpression>
#include <QTest>

using namespace hb;

namespace {

NewVehicle vehicle(qlonglong number, const QString& owner, const QString& plate, const QString& trailer = QString())
{
    // Owner, a fixed phone, plate, trailer and an expiry date go in as column/value pairs, and
    // plate and trailer are also set in their own fields.
    NewVehicle v;
    v.number = number;
    v.values = {{QStringLiteral("姓名"), owner}, {QStringLiteral("手机号"), QStringLiteral("13800000000")},
                {QStringLiteral("车号"), plate}, {QStringLiteral("挂车号"), trailer},
                {QStringLiteral("挂靠到期日期"), QStringLiteral("2027-05-01")}};
    v.plate = plate;
    v.trailerPlate = trailer;
    return v;
}

} // namespace

class TestStore : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

    // The archive-number counter kept in the settings under UserInfo/bh; a fresh fixture holds
    // 10000 there, as failingLogEntryStoresNoVehicle shows.
    QString counterInFile() { return fx->dm().settings().read(QStringLiteral("UserInfo"), QStringLiteral("bh")); }
    QString serials()
    {
        // The ordered subquery is there so the joined list compares as S1,S2,S3.
        return fx->scalar(QStringLiteral("select group_concat(序列号) from (select 序列号 from carinfo order by 序列号)")).toString();
    }
    void addThree()
    {
        // S1 and S3 are marked 选择=1 and S2 is not, S2 has no trailer, and one practitioner row
        // points at S1; the removal and batch tests rest on these.
        fx->exec(QStringLiteral(
            "insert into carinfo (序列号,编号,姓名,车号,挂车号,选择) values "
            "('S1',10001,'张三','冀A11111','冀A1挂',1),('S2',10002,'李四','冀B22222',NULL,0),"
            "('S3',10003,'王五','鲁A33333','鲁A3挂',1)"));
        fx->exec(QStringLiteral("insert into DM_CYRY (序列号,车序列号,所驾车号,姓名) values ('P1','S1','冀A11111','司机')"));
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramDirFixture>();
        // The operator and department set here end up in each LOG row, checked below as 小王/办公室.
        fx->state.userName = QStringLiteral("小王");
        fx->state.department = QStringLiteral("办公室");
    }
    void cleanup() { fx.reset(); }

    void addStoresTheVehicleWithItsLogEntry()
    {
        VehicleStore store(fx->dm());
        const AddedVehicle added = store.add(vehicle(10000, QStringLiteral("张三"), QStringLiteral("冀A12345"), QStringLiteral("冀A1挂")));
        // The serial is six digits followed by four capital letters, and the digits must be
        // today's date as yyMMdd.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{6}[A-Z]{4}$")).match(added.serial).hasMatch(), qPrintable(added.serial));
        QCOMPARE(added.serial.left(6), QDate::currentDate().toString(QStringLiteral("yyMMdd")));
        QCOMPARE(added.number, 10000);
        // next is the number plus one, and it is what the counter in the file receives.
        QCOMPARE(added.next, 10001);
        QVERIFY(added.counterProblem.isEmpty());
        QCOMPARE(counterInFile(), QStringLiteral("10001"));
        QCOMPARE(fx->scalar(QStringLiteral("select 编号 from carinfo where 序列号='%1'").arg(added.serial)).toLongLong(), 10000);
        QCOMPARE(fx->scalar(QStringLiteral("select 挂靠到期日期 from carinfo")).toString(), QStringLiteral("2027-05-01"));
        QCOMPARE(fx->logged(), QStringList{"新增车辆信息，车号：冀A12345 挂车号：冀A1挂"});
        QCOMPARE(fx->scalar(QStringLiteral("select 操作员 || '/' || 部门 from LOG")).toString(), QStringLiteral("小王/办公室"));
        // The same log text is also left in the application state's pendingLog.
        QCOMPARE(fx->state.pendingLog, QStringLiteral("新增车辆信息，车号：冀A12345 挂车号：冀A1挂"));
        QVERIFY(store.isStored(added.serial));
    }

    // The row and its log entry go together: a failing entry stores nothing,
    // and the counter stays.
    void failingLogEntryStoresNoVehicle()
    {
        fx->exec(QStringLiteral("drop table LOG"));
        VehicleStore store(fx->dm());
        // Without a LOG table the entry cannot be written, so add must throw and leave no carinfo
        // row.
        QVERIFY_THROWS_EXCEPTION(hb::Error, store.add(vehicle(10000, QStringLiteral("张三"), QStringLiteral("冀A1"))));
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 0);
        // The counter still holds 10000, so it advances only once the vehicle is stored.
        QCOMPARE(counterInFile(), QStringLiteral("10000"));
    }

    void refusedValueStoresNothing()
    {
        VehicleStore store(fx->dm());
        NewVehicle v = vehicle(10000, QStringLiteral("张三"), QStringLiteral("冀A1"));
        // Tonnage given as non-digit text makes add throw, and neither a vehicle nor a log row is
        // left.
        v.values.emplace_back(QStringLiteral("吨位"), QStringLiteral("三十"));
        QVERIFY_THROWS_EXCEPTION(hb::Error, store.add(v));
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 0);
        QCOMPARE(fx->count(QStringLiteral("LOG")), 0);
    }

    void brokenCounterKeepsTheVehicle()
    {
        // x1 cannot be read as a number, yet add must still store the vehicle, report a problem
        // naming bh, compute next from the number itself and leave the file as it was.
        fx->dm().settings().write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("x1"));
        VehicleStore store(fx->dm());
        const AddedVehicle added = store.add(vehicle(10000, QStringLiteral("张三"), QStringLiteral("冀A1")));
        QVERIFY(added.counterProblem.contains(QStringLiteral("bh")));
        QCOMPARE(added.next, 10001);
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 1);
        QCOMPARE(counterInFile(), QStringLiteral("x1"));
    }

    void nextArchiveNumber_data()
    {
        // Each row gives the archive numbers already stored, the number the form offers, and what
        // offeredArchiveNumber must return.
        QTest::addColumn<QList<qlonglong>>("stored");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing stored") << QList<qlonglong>{} << "10000" << "10000";
        QTest::newRow("offered above the stored") << QList<qlonglong>{9000, 9500} << "10000" << "10000";
        QTest::newRow("offered number already stored") << QList<qlonglong>{9999, 10000} << "10000" << "10001";
        // Worked case: 10001 is free, but 20000 is stored, so 20000 + 1 = 20001 is offered; in the
        // rows with a numeric offer the result is the larger of the offer and the largest usable
        // stored number plus one.
        QTest::newRow("a typed number carried further") << QList<qlonglong>{20000} << "10001" << "20001";
        // With no usable offer the result is empty when nothing is stored; otherwise it is the
        // largest stored number plus one, as in the next two rows.
        QTest::newRow("no number and nothing stored") << QList<qlonglong>{} << "" << "";
        QTest::newRow("no number, vehicles stored") << QList<qlonglong>{10004} << "" << "10005";
        QTest::newRow("not a number, vehicles stored") << QList<qlonglong>{10004} << "abc" << "10005";
        // Numbers the program cannot continue from (stored through the SQL
        // console) are no base: the next free number is offered, never one
        // in use.
        QTest::newRow("largest integer stored")
            << QList<qlonglong>{10000, 10001, 9223372036854775807LL} << "10000" << "10002";
        QTest::newRow("largest integer and the offered number free")
            << QList<qlonglong>{9000, 9223372036854775807LL} << "10000" << "10000";
        QTest::newRow("the last number stored")
            << QList<qlonglong>{10000, 999999999999999999LL} << "10000" << "10001";
        QTest::newRow("the last number a vehicle takes stored")
            << QList<qlonglong>{10000, 999999999999999998LL} << "10000" << "10001";
        // 999999999999999999 and 999999999999999998 are passed over as a base in the rows above,
        // giving 10001 from 10000, while 999999999999999997 here is used and gives
        // 999999999999999998.
        QTest::newRow("carried on up to the last number a vehicle takes")
            << QList<qlonglong>{999999999999999997LL} << "10000" << "999999999999999998";
        QTest::newRow("no number, largest integer stored")
            << QList<qlonglong>{10004, 9223372036854775807LL} << "" << "10005";
    }
    void nextArchiveNumber()
    {
        QFETCH(QList<qlonglong>, stored);
        QFETCH(QString, offered);
        QFETCH(QString, expected);
        int i = 0;
        for (qlonglong n : stored)
            fx->exec(QStringLiteral("insert into carinfo (序列号,编号) values ('N%1',%2)").arg(++i).arg(n));
        VehicleStore store(fx->dm());
        QCOMPARE(store.offeredArchiveNumber(offered), expected);
    }

    // A vehicle may not take a number the next one could not continue from.
    void archiveNumberBeyondTheLastRefused_data()
    {
        QTest::addColumn<qlonglong>("number");
        QTest::addColumn<bool>("refused");
        // 999999999999999997 is accepted and next becomes 999999999999999998; the two larger
        // values throw the message below and store nothing.
        QTest::newRow("the one before the last") << 999999999999999997LL << false;
        QTest::newRow("the last") << 999999999999999999LL << true;
        QTest::newRow("the largest integer") << 9223372036854775807LL << true;
    }
    void archiveNumberBeyondTheLastRefused()
    {
        QFETCH(qlonglong, number);
        QFETCH(bool, refused);
        VehicleStore store(fx->dm());
        if (!refused) {
            QCOMPARE(store.add(vehicle(number, QStringLiteral("甲"), QStringLiteral("冀A1"))).next, number + 1);
            return;
        }
        try {
            store.add(vehicle(number, QStringLiteral("甲"), QStringLiteral("冀A1")));
            QFAIL("no error");
        } catch (const hb::Error& e) {
            // The message quotes the refused number through %1, so it must read back exactly as
            // the data row wrote it.
            QCOMPARE(e.text(), QStringLiteral("档案号：“%1”超出范围，请填写小于 999999999999999999 的整数，以便后面的车辆接着编号。")
                                   .arg(number));
        }
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 0);
        // A refused number leaves the counter at its starting 10000.
        QCOMPARE(counterInFile(), QStringLiteral("10000"));
    }

    // Killed after the vehicle was stored and before the counter advanced:
    // the counter and the application state still hold the stored number,
    // and the next vehicle must not get it again.
    void numberAfterAnInterruptedSave()
    {
        VehicleStore store(fx->dm());
        store.add(vehicle(10000, QStringLiteral("甲"), QStringLiteral("冀A1")));
        // Writing 10000 back puts the counter where it stood before the first save finished.
        fx->dm().settings().write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10000"));
        const QString offered = store.offeredArchiveNumber(QStringLiteral("10000"));
        // 10000 is already stored, so 10001 is offered even though the counter says 10000.
        QCOMPARE(offered, QStringLiteral("10001"));
        const AddedVehicle second = store.add(vehicle(offered.toLongLong(), QStringLiteral("乙"), QStringLiteral("冀A2")));
        QCOMPARE(second.next, 10002);
        QCOMPARE(fx->scalar(QStringLiteral("select count(distinct 编号) from carinfo")).toInt(), 2);
    }

    void newSerialsAreKeys()
    {
        VehicleStore store(fx->dm());
        QSet<QString> seen;
        // Twenty adds in one run share one date prefix, so their letter parts must all differ; the
        // table check confirms the same for the stored rows.
        for (int i = 0; i < 20; ++i) {
            const AddedVehicle a = store.add(vehicle(10000 + i, QStringLiteral("甲"), QStringLiteral("冀A1")));
            QVERIFY(!seen.contains(a.serial));
            seen << a.serial;
        }
        QCOMPARE(fx->scalar(QStringLiteral("select count(distinct 序列号) from carinfo")).toInt(), 20);
    }

    void findNamesTheVehicle()
    {
        addThree();
        VehicleStore store(fx->dm());
        const std::optional<VehicleName> v = store.find(QStringLiteral("S3"));
        QVERIFY(v);
        QCOMPARE(v->plate, QStringLiteral("鲁A33333"));
        QCOMPARE(v->trailerPlate, QStringLiteral("鲁A3挂"));
        QCOMPARE(v->owner, QStringLiteral("王五"));
        // The delete question puts the plate first and the owner in brackets after it.
        QCOMPARE(VehicleStore::deleteQuestion(*v), QStringLiteral("是否要删除此车信息？\n车号：鲁A33333（业户：王五）"));
        // This serial must match no row; spliced into the SQL, its or clause would match every
        // vehicle.
        QVERIFY(!store.find(QStringLiteral("S' or '1'='1")));
        QVERIFY(!store.isStored(QStringLiteral("S9")));
    }

    void removeTakesOnlyThatVehicle_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("event");
        // Each row gives the serial removed, the serials left and the log text; S2 has no trailer,
        // so its text ends right after 挂车号：.
        QTest::newRow("with trailer") << "S3" << "S1,S2" << "删除车辆信息，车号：鲁A33333 挂车号：鲁A3挂";
        QTest::newRow("without trailer") << "S2" << "S1,S3" << "删除车辆信息，车号：冀B22222 挂车号：";
        QTest::newRow("with a practitioner") << "S1" << "S2,S3" << "删除车辆信息，车号：冀A11111 挂车号：冀A1挂";
    }
    void removeTakesOnlyThatVehicle()
    {
        QFETCH(QString, serial);
        QFETCH(QString, left);
        QFETCH(QString, event);
        addThree();
        VehicleStore store(fx->dm());
        // remove returns true when a row went, and it writes exactly one log entry.
        QVERIFY(store.remove(serial));
        QCOMPARE(serials(), left);
        QCOMPARE(fx->logged(), QStringList{event});
        // The practitioner row stays even when S1, the vehicle it points at, is removed.
        QCOMPARE(fx->count(QStringLiteral("DM_CYRY")), 1); // practitioners stay
    }

    void removeOfAVehicleNoLongerStored()
    {
        addThree();
        VehicleStore store(fx->dm());
        QVERIFY(!store.remove(QStringLiteral("S9")));
        // An unknown serial and an empty one both make remove return false and log nothing.
        QVERIFY(!store.remove(QString()));
        QCOMPARE(serials(), QStringLiteral("S1,S2,S3"));
        QVERIFY(fx->logged().isEmpty());
    }

    // A database from elsewhere may hold a serial twice: one vehicle goes,
    // the one named in the question and the log.
    void removeTakesOneRowOfASerialHeldTwice()
    {
        addThree();
        // A second S2 row, inserted after the first, gives that serial two owners.
        fx->exec(QStringLiteral("insert into carinfo (序列号,编号,姓名,车号) values ('S2',10009,'赵六','冀D44444')"));
        VehicleStore store(fx->dm());
        // find names the first S2 row, and remove must take that same row, leaving the later one.
        QCOMPARE(store.find(QStringLiteral("S2"))->owner, QStringLiteral("李四"));
        QVERIFY(store.remove(QStringLiteral("S2")));
        QCOMPARE(fx->scalar(QStringLiteral("select 姓名 from carinfo where 序列号='S2'")).toString(), QStringLiteral("赵六"));
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 3);
        QCOMPARE(fx->logged(), QStringList{"删除车辆信息，车号：冀B22222 挂车号："});
    }

    // The entry is written before the row goes: a failing entry keeps the vehicle.
    void failingLogEntryKeepsTheVehicle()
    {
        addThree();
        fx->exec(QStringLiteral("drop table LOG"));
        VehicleStore store(fx->dm());
        // remove throws, rather than returning false, when the entry cannot be written.
        QVERIFY_THROWS_EXCEPTION(hb::Error, store.remove(QStringLiteral("S1")));
        QCOMPARE(serials(), QStringLiteral("S1,S2,S3"));
    }

    void saveEdit_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<bool>("logWorks");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QStringList>("events");
        // A change logs the new plate 冀A99999 with the unchanged trailer; an unchanged record logs
        // nothing; a failing log entry also undoes the posted edit, so the owner stays 张三.
        QTest::newRow("changed") << true << true << "张三改" << QStringList{"编辑车辆信息，车号：冀A99999 挂车号：冀A1挂"};
        QTest::newRow("nothing changed") << false << true << "张三" << QStringList{};
        QTest::newRow("log entry fails: nothing saved") << true << false << "张三" << QStringList{};
    }
    void saveEdit()
    {
        QFETCH(bool, change);
        QFETCH(bool, logWorks);
        QFETCH(QString, owner);
        QFETCH(QStringList, events);
        addThree();
        if (!logWorks)
            fx->exec(QStringLiteral("alter table LOG rename to LOG_OLD"));
        VehicleStore store(fx->dm());
        data::Query record(fx->dm().DataBase);
        // openRecord loads the S1 row into the query, ready for edit and post.
        VehicleStore::openRecord(record, QStringLiteral("S1"));
        QCOMPARE(record.recordCount(), 1);
        // The lambda either edits and posts owner and plate or does nothing, and saveEdit must
        // return what it returns.
        auto post = [&] {
            if (!change)
                return false;
            record.edit();
            record.setField(QStringLiteral("姓名"), QStringLiteral("张三改"));
            record.setField(QStringLiteral("车号"), QStringLiteral("冀A99999"));
            record.post();
            return true;
        };
        if (logWorks) {
            QCOMPARE(store.saveEdit(record, post), change);
        } else {
            QVERIFY_THROWS_EXCEPTION(hb::Error, store.saveEdit(record, post));
            fx->exec(QStringLiteral("alter table LOG_OLD rename to LOG"));
        }
        QCOMPARE(fx->scalar(QStringLiteral("select 姓名 from carinfo where 序列号='S1'")).toString(), owner);
        QCOMPARE(fx->logged(), events);
    }

    void batchDateOfTheSelected_data()
    {
        QTest::addColumn<QString>("column");
        // One data row for each column that batchDateColumns allows, named after that column.
        for (const QString& c : VehicleStore::batchDateColumns())
            QTest::newRow(qPrintable(c)) << c;
    }
    void batchDateOfTheSelected()
    {
        QFETCH(QString, column);
        addThree();
        VehicleStore store(fx->dm());
        QCOMPARE(store.selectedCount(), 2);
        // setSelectedDate returns the number of rows changed: only S1 and S3, the ones marked
        // 选择=1.
        QCOMPARE(store.setSelectedDate(column, QDate(2027, 3, 15)), 2);
        QCOMPARE(fx->scalar(QStringLiteral("select group_concat(序列号) from carinfo where %1='2027-03-15'").arg(column)).toString(),
                 QStringLiteral("S1,S3"));
        // S2 keeps NULL, so exactly two rows have the column set, and the batch writes no log
        // entry.
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("%1 is not null").arg(column)), 2);
        QVERIFY(fx->logged().isEmpty());
    }

    void batchRefusesOtherColumns_data()
    {
        QTest::addColumn<QString>("column");
        QTest::newRow("a text column") << "姓名";
        // Text that would read as an extra assignment if spliced into the update must be refused
        // like any other unlisted column.
        QTest::newRow("a statement") << "到期时间='2000-01-01', 姓名";
        QTest::newRow("empty") << "";
    }
    void batchRefusesOtherColumns()
    {
        QFETCH(QString, column);
        addThree();
        VehicleStore store(fx->dm());
        QVERIFY_THROWS_EXCEPTION(hb::Error, store.setSelectedDate(column, QDate(2027, 3, 15)));
        // No row may have 姓名 nulled or 到期时间 set, so no part of either statement ran.
        QCOMPARE(fx->count(QStringLiteral("carinfo"), QStringLiteral("姓名 is null or 到期时间 is not null")), 0);
    }

    void batchWithNothingSelected()
    {
        addThree();
        fx->exec(QStringLiteral("update carinfo set 选择=0"));
        VehicleStore store(fx->dm());
        QCOMPARE(store.selectedCount(), 0);
        // With nothing selected, the update changes no row and returns 0 without throwing.
        QCOMPARE(store.setSelectedDate(QStringLiteral("到期日期"), QDate(2027, 3, 15)), 0);
    }

    // The data dictionary.

    void pickListIsTrimmedInStoredOrder()
    {
        fx->exec(QStringLiteral("delete from DM_ZD"));
        fx->exec(QStringLiteral("insert into DM_ZD (类别,名称) values ('车牌号码',' 冀B '),('保险公司','人保'),('车牌号码','冀A'),('车牌号码','冀A')"));
        // The spaces around ' 冀B ' are trimmed, the rows keep their stored order, the duplicate 冀A
        // stays, and the 保险公司 row is left out.
        QCOMPARE(DictionaryStore::pickList(fx->dm().DataBase, QStringLiteral("车牌号码")), (QStringList{"冀B", "冀A", "冀A"}));
        // A category with no entries gives an empty list.
        QCOMPARE(DictionaryStore::pickList(fx->dm().DataBase, QStringLiteral("车辆厂牌")), QStringList{});
        QCOMPARE(DictionaryStore::categories(), (QStringList{"车牌号码", "车辆厂牌", "保险公司"}));
    }

    void dictionaryAddRenameSave()
    {
        fx->exec(QStringLiteral("delete from DM_ZD"));
        fx->exec(QStringLiteral("insert into DM_ZD (类别,名称) values ('车牌号码','冀A')"));
        QObject owner;
        DictionaryStore store(fx->dm().DataBase, &owner);
        // Before load the store has no list: add throws and save reports that nothing was saved.
        QVERIFY(!store.isLoaded());
        QVERIFY_THROWS_EXCEPTION(hb::Error, store.add(QStringLiteral("车牌号码")));
        QVERIFY(!store.save());
        store.load(QStringLiteral("车牌号码"));
        store.add(QStringLiteral("车牌号码"));
        // add appends a pending row after the one stored entry, at index 1, named 新名称 until it is
        // changed.
        QCOMPARE(store.pendingRow(), 1);
        QCOMPARE(store.nameAt(1), QStringLiteral("新名称"));
        QCOMPARE(fx->count(QStringLiteral("DM_ZD")), 1); // pending until saved
        // Setting 名称 on the list renames the pending row before it is saved.
        store.list().setField(QStringLiteral("名称"), QStringLiteral("冀C"));
        QVERIFY(store.save());
        // A second save finds nothing pending and returns false.
        QVERIFY(!store.save());
        QCOMPARE(store.pendingRow(), -1);
        QCOMPARE(DictionaryStore::pickList(fx->dm().DataBase, QStringLiteral("车牌号码")), (QStringList{"冀A", "冀C"}));
        // Dictionary edits write no log entry.
        QCOMPARE(fx->count(QStringLiteral("LOG")), 0);
    }

    void dictionaryRemove_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<int>("removal");
        QTest::addColumn<QStringList>("left");
        using R = DictionaryStore::Removal;
        // Rows 0 to 2 are the stored 冀A, 冀B and 冀C; -1 and 3 delete nothing, but with a pending
        // add, row 3 is that pending row and it is dropped.
        QTest::newRow("first") << 0 << false << int(R::Deleted) << QStringList{"冀B", "冀C"};
        QTest::newRow("last") << 2 << false << int(R::Deleted) << QStringList{"冀A", "冀B"};
        QTest::newRow("no row chosen") << -1 << false << int(R::NothingToDelete) << QStringList{"冀A", "冀B", "冀C"};
        QTest::newRow("past the list") << 3 << false << int(R::NothingToDelete) << QStringList{"冀A", "冀B", "冀C"};
        QTest::newRow("the row being added") << 3 << true << int(R::Dropped) << QStringList{"冀A", "冀B", "冀C"};
        // Deleting a stored row while adding keeps the pending row, which the save then stores as
        // 新名称 at the end.
        QTest::newRow("a stored row while adding") << 1 << true << int(R::Deleted)
                                                   << QStringList{"冀A", "冀C", "新名称"};
    }
    void dictionaryRemove()
    {
        QFETCH(int, row);
        QFETCH(bool, pending);
        QFETCH(int, removal);
        QFETCH(QStringList, left);
        fx->exec(QStringLiteral("delete from DM_ZD"));
        fx->exec(QStringLiteral("insert into DM_ZD (类别,名称) values ('车牌号码','冀A'),('车牌号码','冀B'),('车牌号码','冀C'),('保险公司','人保')"));
        QObject owner;
        DictionaryStore store(fx->dm().DataBase, &owner);
        store.load(QStringLiteral("车牌号码"));
        if (pending)
            store.add(QStringLiteral("车牌号码"));
        QCOMPARE(int(store.remove(row)), removal);
        // save runs in every case; with nothing pending it returns false, which is not checked.
        store.save();
        QCOMPARE(DictionaryStore::pickList(fx->dm().DataBase, QStringLiteral("车牌号码")), left);
        // No removal touches the other category's entry.
        QCOMPARE(DictionaryStore::pickList(fx->dm().DataBase, QStringLiteral("保险公司")), QStringList{"人保"});
    }
};

QTEST_MAIN(TestStore)
#include "test_store.moc"
