// What only the database server has: several copies of the program on one
// database. Two connections save the same row, add vehicles and book
// payments at the same moment; a connection that breaks during a save; a
// server that cannot be reached at start-up.
#include "app/users.h"
#include "data/query.h"
#include "data/statement.h"
#include "finance/financestore.h"
#include "fixture.h"
#include "util/error.h"
#include "util/pub.h"
#include "vehicles/vehiclestore.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <thread>

using namespace hb;

namespace {

const QString ChangedElsewhere = QStringLiteral("该记录已被其他用户修改，请重新打开后再修改。");

// A second PC: its own data module on the fixture's program folder (and so
// on the same server database).
struct OtherPc {
    AppState state;
    TDM dm;
    explicit OtherPc(const QString& dir) : dm(dir, state)
    {
        const StartupReport r = dm.DataModuleCreate();
        if (!r.errors.isEmpty())
            throw hb::Error(r.errors.join(QLatin1Char('\n')));
    }
};

NewVehicle vehicle(qlonglong number, const QString& plate)
{
    NewVehicle v;
    v.number = number;
    v.plate = plate;
    v.values = {{QStringLiteral("车号"), plate}, {QStringLiteral("姓名"), QStringLiteral("张三")}};
    return v;
}

QString field(TDM& dm, const QString& sql)
{
    data::Query q(dm.DataBase);
    q.setSql(sql);
    q.open();
    return q.eof() ? QString() : q.value(0, 0).toString();
}

} // namespace

class TestServer : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramDirFixture> fx;

private slots:
    void init()
    {
        if (!test::onServer())
            QSKIP("the database server only");
        fx = std::make_unique<ProgramDirFixture>();
        QVERIFY2(fx->startup.errors.isEmpty(), qPrintable(fx->startup.errors.join(QLatin1Char('\n'))));
    }
    void cleanup() { fx.reset(); }

    // Both PCs open the same vehicle; the first save wins, the second is
    // refused by name and changes nothing; opened again, it saves.
    void secondSaveOfAChangedRowIsRefused_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("save") << false;
        QTest::newRow("delete") << true;
    }
    void secondSaveOfAChangedRowIsRefused()
    {
        QFETCH(bool, remove);
        OtherPc pc2(fx->dir());
        const AddedVehicle added = VehicleStore(fx->dm()).add(vehicle(10000, QStringLiteral("冀A00001")));
        data::Query mine(fx->dm().DataBase), theirs(pc2.dm.DataBase);
        VehicleStore(fx->dm()).openRecord(mine, added.serial);
        VehicleStore(pc2.dm).openRecord(theirs, added.serial);

        theirs.edit();
        theirs.setField(QStringLiteral("姓名"), QStringLiteral("李四"));
        theirs.post();

        try {
            if (remove) {
                mine.remove();
            } else {
                mine.edit();
                mine.setField(QStringLiteral("姓名"), QStringLiteral("王五"));
                mine.post();
            }
            QFAIL("a save over another user's change went through");
        } catch (const hb::Error& e) {
            QCOMPARE(e.text(), ChangedElsewhere);
            QVERIFY(e.isOwnMessage());
        }
        mine.cancel();
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 1);
        QCOMPARE(field(fx->dm(), QStringLiteral("select 姓名 from carinfo")), QStringLiteral("李四"));

        // Opened again, the save goes through, and so does a second one
        // from the same window.
        VehicleStore(fx->dm()).openRecord(mine, added.serial);
        for (const QString& owner : {QStringLiteral("王五"), QStringLiteral("赵六")}) {
            mine.edit();
            mine.setField(QStringLiteral("姓名"), owner);
            mine.post();
            QCOMPARE(field(pc2.dm, QStringLiteral("select 姓名 from carinfo")), owner);
        }
    }

    // Two PCs adding vehicles at the same time, each offered the next
    // archive number by its own counter: no number and no serial twice.
    void addingAtOnceGivesEveryVehicleItsOwnNumbers()
    {
        const int each = 12;
        auto addMany = [this, each](int pc) {
            OtherPc other(fx->dir());
            VehicleStore store(other.dm);
            QString offered = QStringLiteral("10000");
            for (int i = 0; i < each; ++i) {
                const qlonglong n = store.offeredArchiveNumber(offered).toLongLong();
                const AddedVehicle a = store.add(vehicle(n, QStringLiteral("冀%1%2").arg(QChar(u'A' + pc)).arg(i, 5, 10, QLatin1Char('0'))));
                offered = QString::number(a.next);
            }
        };
        auto first = std::async(std::launch::async, addMany, 0);
        auto second = std::async(std::launch::async, addMany, 1);
        first.get();
        second.get();
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 2 * each);
        QCOMPARE(fx->scalar(QStringLiteral("select count(distinct 编号) from carinfo")).toInt(), 2 * each);
        QCOMPARE(fx->scalar(QStringLiteral("select count(distinct 序列号) from carinfo")).toInt(), 2 * each);
    }

    // Payments booked on two PCs against one account at the same time: the
    // received amount counts every payment, and received + outstanding
    // stays the receivable.
    void paymentsAtOnceKeepTheSums()
    {
        NewAccount a;
        a.plate = QStringLiteral("冀F99999");
        a.name = QStringLiteral("孙七");
        a.booked = QDate(2026, 1, 31);
        a.item = QStringLiteral("挂靠费");
        a.receivable = 1000 * 10000;
        a.deadline = QDate(2026, 6, 30);
        const QString serial = FinanceStore(fx->dm()).addAccount(a);
        const int each = 15;
        auto bookMany = [this, &serial, each] {
            OtherPc other(fx->dir());
            FinanceStore store(other.dm);
            for (int i = 0; i < each; ++i)
                if (!store.bookPayment(NewPayment{serial, QDate(2026, 2, 1), 10000, QStringLiteral("现金")}))
                    throw hb::Error(QStringLiteral("account not found"));
        };
        auto first = std::async(std::launch::async, bookMany);
        auto second = std::async(std::launch::async, bookMany);
        first.get();
        second.get();
        QCOMPARE(fx->count(QStringLiteral("DM_CWMX")), 2 * each);
        data::Query q(fx->dm().DataBase);
        q.setSql(QStringLiteral("select 应收金额,已收金额,未收金额 from DM_CWGL where 序列号=:xh"));
        q.setParam(QStringLiteral("xh"), serial);
        q.open();
        QCOMPARE(q.text(QStringLiteral("已收金额")), QStringLiteral("30"));
        QCOMPARE(q.text(QStringLiteral("未收金额")), QStringLiteral("970"));
    }

    // The connection breaks inside a save (the server ended it): the save
    // is absent, the error says the connection broke, and the next action
    // connects again by itself.
    void aBrokenConnectionLosesTheSaveWholeAndReconnects()
    {
        data::Database& db = fx->dm().DataBase;
        const int before = fx->count(QStringLiteral("DM_ZD"));
        const QString pid = field(fx->dm(), QStringLiteral("select pg_backend_pid()"));
        try {
            data::Transaction t(db);
            db.exec(QStringLiteral("insert into DM_ZD (类别,名称) values ('车型','半挂')"));
            OtherPc killer(fx->dir());
            killer.dm.DataBase.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
            db.exec(QStringLiteral("insert into DM_ZD (类别,名称) values ('车型','厢式')"));
            t.commit();
            QFAIL("a save on a broken connection went through");
        } catch (const data::DataError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("连接")), qPrintable(e.text()));
            QVERIFY(!e.isOwnMessage()); // the window says "数据保存失败，请检查网络后重试！"
        }
        QCOMPARE(fx->count(QStringLiteral("DM_ZD")), before);
        fx->exec(QStringLiteral("insert into DM_ZD (类别,名称) values ('车型','冷藏')"));
        QCOMPARE(fx->count(QStringLiteral("DM_ZD")), before + 1);
    }

    // An office moves to the server: its DB.mdb is copied into the empty
    // server database by the import tool, every row with its values; a
    // second import into the database that now holds data is refused and
    // changes nothing.
    void embeddedDatabaseMovedToTheServer()
    {
        QTemporaryDir office;
        {
            data::Database file;
            file.open(office.filePath(QStringLiteral("DB.mdb")));
            file.exec(QStringLiteral("insert into carinfo (序列号,编号,车号,挂靠费,挂靠到期,照片1) "
                                     "values ('S1',10001,'冀A00001',1234.5678,'2027-01-31',x'FFD8FFE0')"));
            file.exec(QStringLiteral("insert into DM_CWGL (序列号,车号,应收金额,已收金额,未收金额) values ('A1','冀A00001',100,30,70)"));
            file.exec(QStringLiteral("insert into DM_SMS (类别,信息) values ('保险到期','请续保')"));
        }
        auto import = [&] {
            QProcess tool;
            tool.start(QStringLiteral(HB_IMPORT_TOOL), {office.filePath(QStringLiteral("DB.mdb")), fx->dir()});
            tool.waitForFinished(60000);
            return qMakePair(tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()));
        };
        const auto [code, said] = import();
        QVERIFY2(code == 0, qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("carinfo：1 行")), qPrintable(said));
        QCOMPARE(field(fx->dm(), QStringLiteral("select 车号 || '|' || 编号 || '|' || 挂靠到期 || '|' || 挂靠费 from carinfo")),
                 QStringLiteral("冀A00001|10001|2027-01-31|1234.5678"));
        QCOMPARE(fx->scalar(QStringLiteral("select 照片1 from carinfo")).toByteArray(), QByteArray::fromHex("FFD8FFE0"));
        QCOMPARE(fx->scalar(QStringLiteral("select 未收金额 from DM_CWGL")).toDouble(), 70.0);
        // The server's keys go on after the copied rows.
        const int texts = fx->count(QStringLiteral("DM_SMS"));
        fx->exec(QStringLiteral("insert into DM_SMS (类别,信息) values ('年审','请年审')"));
        QCOMPARE(fx->count(QStringLiteral("DM_SMS")), texts + 1);

        const auto [again, refused] = import();
        QCOMPARE(again, 1);
        QVERIFY2(refused.contains(QStringLiteral("只能导入到空的数据库")), qPrintable(refused));
        QCOMPARE(fx->count(QStringLiteral("carinfo")), 1);
    }

    // A server that cannot be used at start-up: a message naming it, and
    // only the built-in administrator can log in.
    void anUnreachableServerAtStartUp_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("pass");
        const data::ServerInfo good = test::testServer();
        QTest::newRow("wrong password") << good.server << QStringLiteral("not-the-password");
        QTest::newRow("no server on the port") << QStringLiteral("127.0.0.1:1") << good.pass;
        QTest::newRow("unknown host") << QStringLiteral("no-such-host.invalid") << good.pass;
    }
    void anUnreachableServerAtStartUp()
    {
        QFETCH(QString, server);
        QFETCH(QString, pass);
        const QString key = QString::fromLatin1(pub::CipherKey);
        fx->dm().settings().write(QList<IniFile::Entry>{{"ServerInfo", "server", pub::ScrambleText(server, key)},
                                                         {"ServerInfo", "pass", pub::ScrambleText(pass, key)}});
        AppState state;
        TDM pc(fx->dir(), state);
        const StartupReport r = pc.DataModuleCreate();
        QCOMPARE(r.errors.size(), 1);
        const QString host = data::ServerInfo{server, QString(), QString(), QString()}.host();
        QVERIFY2(r.errors.first().contains(host) && r.errors.first().contains(QStringLiteral("数据库服务器")),
                 qPrintable(r.errors.first()));
        QVERIFY(!pc.DataBase.isOpen());
        // No user of the table gets in (the built-in administrator needs no
        // database).
        bool tableLogin = true;
        try {
            tableLogin = Users(pc.DataBase).check(QStringLiteral("admin"), QString()).has_value();
        } catch (const hb::Error&) {
            tableLogin = false;
        }
        QVERIFY(!tableLogin);
    }
};

QTEST_GUILESS_MAIN(TestServer)
#include "test_server.moc"
