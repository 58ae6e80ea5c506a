// The scheduled reminder command over a large archive:
// - a run that finds nothing new to send (every due date already noticed),
//   against the floor of reading the due rows of the nine kinds through
//   sqlite3 (the same selects, the same columns);
// - a run that texts n notices through the stand-in gateway on 127.0.0.1
//   that serves at most a given number of requests a second, like a real
//   one: the run's rate against that limit;
// - the same n notices through the stand-in gateway without a limit: what
//   the program itself spends per notice.
//
//   bench_remind [vehicles=20000] [notices=2000] [work folder=/tmp] [limit=50 requests/s]
#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "demodata.h"
#include "fakegateway.h"
#include "floor.h"
#include "server.h"
#include "reminders/noticestore.h"
#include "reminders/reminderkinds.h"
#include "reminders/remindrun.h"
#include "reminders/remindsettings.h"
#include "util/pub.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace hb;

namespace {

QTextStream out(stdout);

// The floor of a run that finds nothing new: the due rows of every kind
// stepped through sqlite3.
int floorDue(bench::Floor& floor, const RemindSettings& settings, const QDate& today)
{
    int rows = 0;
    for (const ReminderKind& kind : reminderKinds()) {
        const RemindKindSettings* ks = settings.kind(kind.id());
        QHash<QString, QString> params;
        for (const TestedDate& d : kind.tested) {
            params.insert(d.low, today.addDays(-365).toString(QStringLiteral("yyyy-MM-dd")));
            params.insert(d.high, today.addDays(ks->leadDays).toString(QStringLiteral("yyyy-MM-dd")));
        }
        rows += floor.run(NoticeStore::dueSql(kind), QString(), params);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Arguments args(argc, argv);
    const int vehicles = args.number(1, 20000);
    const int wanted = args.number(2, 2000);
    const int limit = std::max(1, args.number(4, 50));

    QTemporaryDir dir(args.workFolder(3));
    AppState state;
    TDM dm(dir.path(), state);
    dm.DataModuleCreate();
    demodata::Options o;
    o.vehicles = vehicles;
    o.photoEvery = 0;
    o.accounts = false;
    demodata::fill(dm.DataBase, o);

    FakeGateway gateway;
    gateway.setBalance(1e9);
    gateway.listen();
    dm.settings().write(QList<IniFile::Entry>{{"ShortMsg", "url", gateway.url()},
                                              {"ShortMsg", "IfMsgbal", pub::ScrambleText("1000", QLatin1String(pub::CipherKey))},
                                              {"Remind", "enabled", "1"},
                                              {"Remind", "hour", "0"}});
    const RemindSettings settings = remind::read(dm.settings(), nullptr);
    const QDate today = QDate::currentDate();

    // Every due date but the first n counts as noticed already.
    NoticeStore store(dm.DataBase);
    const DuePlan plan = store.due(settings, today, QStringLiteral("演示物流"));
    const int n = std::min<int>(wanted, int(plan.send.size()));
    for (int i = n; i < plan.send.size(); ++i) {
        store.begin(plan.send[i], QDateTime::currentDateTime());
        store.finish(plan.send[i], NoticeStore::sentState(), QDateTime::currentDateTime());
    }
    out << QStringLiteral("%1 vehicles, %2 notices due, %3 to send\n").arg(vehicles).arg(plan.send.size()).arg(n);
    out.flush();

    // The gateway's own time per bare request, without a limit.
    const QString url = gateway.url() + QStringLiteral("/sys_port/gateway/?id=&pwd=&to=13900000000&content=x&time=");
    QElapsedTimer t;
    t.start();
    const int bare = std::min(n, 500);
    for (int i = 0; i < bare; ++i)
        pub::HttpGetText(url, 30000);
    const double gatewayMs = double(t.elapsed()) / std::max(bare, 1);

    // The notices a send run wrote, so that the next run finds them due again.
    const auto lastNotice = [&] {
        data::Query q(dm.DataBase);
        q.setSql(QStringLiteral("select max(rowid) as last from YW_TX"));
        q.open();
        return q.field(QStringLiteral("last")).toLongLong();
    };
    const qint64 before = lastNotice();
    const auto forget = [&] {
        data::Query q(dm.DataBase);
        q.setSql(QStringLiteral("delete from YW_TX where rowid>:last"));
        q.setParam(QStringLiteral("last"), before);
        q.execute();
    };
    const auto sendRun = [&](int limit) {
        gateway.setLimitPerSecond(limit);
        const int requests = int(gateway.requests.size());
        QElapsedTimer timer;
        timer.start();
        const remind::Outcome sent = remind::run(dm, remind::Options());
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const int made = int(gateway.requests.size()) - requests;
        if (sent.exit != remind::Done || made != n)
            out << QStringLiteral("!! the send run ended with exit %1 after %2 of %3 requests: %4\n")
                       .arg(sent.exit)
                       .arg(made)
                       .arg(n)
                       .arg(sent.lines.value(sent.lines.size() - 1));
        return ms;
    };

    const double limitedMs = sendRun(limit);
    const double rate = n / (limitedMs / 1000);
    out << QStringLiteral("send run, gateway limited to %1 requests/s: %2 notices in %3 s | %4 requests/s = %5 of "
                          "the limit\n")
               .arg(limit)
               .arg(n)
               .arg(limitedMs / 1000, 0, 'f', 1)
               .arg(rate, 0, 'f', 1)
               .arg(rate / limit, 0, 'f', 2);
    forget();
    const double freeMs = sendRun(0);
    out << QStringLiteral("send run, gateway without a limit: %1 notices in %2 s | %3 requests/s | per request "
                          "%4 ms = gateway %5 ms + program %6 ms\n")
               .arg(n)
               .arg(freeMs / 1000, 0, 'f', 1)
               .arg(n / (freeMs / 1000), 0, 'f', 1)
               .arg(freeMs / std::max(n, 1), 0, 'f', 2)
               .arg(gatewayMs, 0, 'f', 2)
               .arg(freeMs / std::max(n, 1) - gatewayMs, 0, 'f', 2);
    out.flush();

    remind::Options options;
    bench::Floor floor(dm.DataBase.fileName());
    const int dueRows = floorDue(floor, settings, today); // what both read
    int rows = 0;
    const bench::Pair idle = bench::compare(7, [&] { return floorDue(floor, settings, today); }, [] {}, [&] {
        const remind::Outcome o = remind::run(dm, options);
        return o.exit == remind::Done && o.lines.last().startsWith(QStringLiteral("没有需要发送")) ? dueRows : -1;
    }, &rows);
    bench::print(out, QStringLiteral("nothing new (nine kinds)"), rows, idle.floorMs, idle.oursMs);
    return 0;
}
