/*
 * Carries out one scheduled reminder run and parses its command line. run takes two locks in turn:
 * a lock file in the program folder, then a database run lock. It then reads the [Remind]
 * settings, settles notices left mid-send by an interrupted run, and asks NoticeStore for the due
 * plan. Each notice is marked begun, sent through the gateway, then finished or abandoned, and the
 * first refusal, error or unanswered request stops the loop. One history row per kind goes to
 * SmsStore, and every return passes through finish, which sets the exit code and writes the
 * summary.
 */
#include "reminders/remindrun.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "reminders/noticestore.h"
#include "reminders/reminderkinds.h"
#include "reminders/remindsettings.h"
#include "sms/gateway.h"
#include "sms/smsstore.h"

#include <QFile>
#include <QLockFile>
#include <QMap>

namespace hb::remind {

namespace {

// Both names are resolved against the data module's folder by filePath, so every run on one folder
// shares the log and contends for the same lock.
const QString LogName = QStringLiteral("remind.log");
const QString LockName = QStringLiteral("remind.lock");

// The prefix of every log line, to the second.
QString stamp(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// remind.log: one line per notice and a summary line per run, appended.
class RunLog {
public:
    // The file is opened on the first non-empty write and stays open for the object's lifetime; a
    // dry run, which logs nothing, does not create it.
    explicit RunLog(const QString& path) : file_(path) {}
    void line(const QDateTime& at, const QString& text) { lines(at, {text}); }
    // Several lines of one moment in one write.
    void lines(const QDateTime& at, const QStringList& texts)
    {
        if (texts.isEmpty())
            return;
        // Append keeps earlier runs' lines; while opening fails, it is tried again on every later
        // call.
        if (!file_.isOpen() && !file_.open(QIODevice::Append | QIODevice::Text))
            return; // the run goes on; its lines are printed all the same
        const QString prefix = stamp(at) + u' ';
        QString all;
        for (const QString& text : texts)
            all += prefix + text + u'\n';
        // Written as UTF-8 and flushed at once, so a process killed mid-run still leaves the lines
        // written so far.
        file_.write(all.toUtf8());
        file_.flush();
    }

private:
    QFile file_;
};

// Falls back to the raw kind id when the notice has no kind entry; the fields are category, plate,
// name, mobile and dates, separated by single spaces.
QString noticeLine(const DueNotice& n)
{
    return QStringLiteral("%1 %2 %3 %4 %5").arg(n.kind ? n.kind->category : n.kindId, n.plate, n.name, n.mobile, n.datesText());
}

} // namespace

// The exit codes listed here match the values of Exit, which a scheduler acts on.
QString usage()
{
    return QStringLiteral("用法：haulbook-remind [--dry-run] [--kinds=cx1,cx4,...] [--query-balance] <程序文件夹>\n"
                          "  --dry-run        只列出将要发送的提醒，不发送、不记录\n"
                          "  --kinds=...      只处理这些提醒种类（cx1 行车证 cx2 营运证 cx4 保险 cx5 还款 cx9 罐体检测\n"
                          "                   cx7 从业资格 cx10 诚信考核 cx11 挂靠 cx12 服务费）\n"
                          "  --query-balance  发送前先向短信网关查询余额\n"
                          "退出码：0 已发送或没有到期的提醒，1 设置或数据库有误，2 命令行有误，3 另一次提醒正在运行，\n"
                          "        4 短信余额不足，5 短信网关发送失败");
}

// Arguments are taken in order, so options may come before or after the folder. Only the folder is
// reset at the start: flags and kinds already in *options are kept and added to. --kinds may
// repeat, each adding ids. *error is written only when false is returned.
bool parseArguments(const QStringList& args, Options* options, QString* folder, QString* error)
{
    folder->clear();
    for (const QString& a : args) {
        if (a == QLatin1String("--dry-run")) {
            options->dryRun = true;
        } else if (a == QLatin1String("--query-balance")) {
            options->queryBalance = true;
        } else if (a.startsWith(QLatin1String("--kinds="))) {
            // mid(8) drops the eight characters of "--kinds="; SkipEmptyParts makes
            // "--kinds=cx1,,cx4" the same as "--kinds=cx1,cx4", and "--kinds=" alone yields no
            // ids.
            const QStringList ids = a.mid(8).split(u',', Qt::SkipEmptyParts);
            for (const QString& id : ids) {
                if (!kindOfId(id)) {
                    *error = QStringLiteral("没有提醒种类“%1”").arg(id);
                    return false;
                }
                // Stored trimmed because kindOfId also matches after trimming, so " cx1" is
                // accepted and stored as "cx1".
                options->kinds << id.trimmed();
            }
            // Checked after the ids so that "--kinds=" or "--kinds=,," is rejected; a second empty
            // --kinds after a valid one passes, because the list is already non-empty.
            if (options->kinds.isEmpty()) {
                *error = QStringLiteral("--kinds= 后面没有提醒种类");
                return false;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("不认识的选项“%1”").arg(a);
            // Known options are tested first, so any other word starting with two dashes is an
            // error rather than a folder.
            return false;
        } else if (folder->isEmpty()) {
            *folder = a;
        } else {
            *error = QStringLiteral("多余的参数“%1”").arg(a);
            return false;
        }
    }
    // An argument list made only of options fails here.
    if (folder->isEmpty()) {
        *error = QStringLiteral("没有指定程序文件夹");
        return false;
    }
    return true;
}

Outcome run(TDM& dm, const Options& options)
{
    Outcome out;
    // The clock is fixed once, so the hour check, the due dates, the history rows and the
    // summary's stamp share one time; per-notice log lines and store times use the current time
    // instead.
    const QDateTime now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
    RunLog log(dm.filePath(LogName));
    // Every return below goes through finish. It sets the exit code, appends the summary as the
    // last output line, logs it unless this is a dry run, and returns out by value with all the
    // lines added before.
    const auto finish = [&](int exit, const QString& summary) {
        out.exit = exit;
        out.lines << summary;
        if (!options.dryRun)
            log.line(now, QStringLiteral("本次运行：") + summary);
        return out;
    };

    // Keeps a second run on the same folder out; QLockFile removes the file when lock leaves scope
    // on any return.
    QLockFile lock(dm.filePath(LockName));
    lock.setStaleLockTime(0); // a killed run's lock is taken over once its process is gone
    // tryLock(0) does not wait: a held lock ends the run at once with Busy.
    if (!lock.tryLock(0))
        return finish(Busy, QStringLiteral("另一次自动提醒正在运行，本次没有发送"));
    // On a database server the other PCs' schedulers are kept out too.
    struct RunLock {
        data::Database& db;
        bool held = false;
        // held stays false when tryRunLock returned false or threw, so only a lock that was taken
        // is released.
        ~RunLock()
        {
            if (held) {
                try {
                    // An exception must not leave a destructor, so a failed release is ignored.
                    db.releaseRunLock(data::Database::RunLock::Remind);
                } catch (const Error&) {
                    // the connection's end lets go of it
                }
            }
        }
    } runLock{dm.DataBase};
    // A database error here ends with Failed; a lock held elsewhere ends with Busy.
    try {
        runLock.held = dm.DataBase.tryRunLock(data::Database::RunLock::Remind);
    } catch (const Error& e) {
        return finish(Failed, QStringLiteral("无法使用数据库，没有发送：") + e.text());
    }
    if (!runLock.held)
        return finish(Busy, QStringLiteral("另一台电脑上的自动提醒正在运行，本次没有发送"));

    QStringList problems;
    // Any problem in the settings stops the run, even a dry run, although read has already put a
    // default in place of each bad value.
    const RemindSettings settings = read(dm.settings(), &problems);
    if (!problems.isEmpty())
        return finish(Failed, QStringLiteral("自动提醒设置有误，没有发送：") + problems.join(QStringLiteral("；")));
    // A dry run ignores the enabled flag and the hour, so it can preview the plan at any time.
    if (!options.dryRun && !settings.enabled)
        return finish(Done, QStringLiteral("自动提醒没有开启（参数设定 → 自动提醒），没有发送"));
    // Sends only from settings.hour on: with hour=8, a run at 07:59 stops here with Done and one
    // at 08:00 goes on; there is no upper bound within the day.
    if (!options.dryRun && now.time().hour() < settings.hour)
        return finish(Done, QStringLiteral("未到发送时间（%1 点以后发送），没有发送").arg(settings.hour));

    NoticeStore store(dm.DataBase);
    if (!options.dryRun) {
        // Done before the plan is built; only the count reaches the log, not the command's output.
        const int settled = store.settleInterrupted();
        if (settled > 0)
            log.line(now, QStringLiteral("上次运行在发送时中断，%1 条提醒的结果未知，不再自动重发").arg(settled));
    }
    // An empty options.kinds leaves the choice of kinds to the settings.
    const DuePlan plan = store.due(settings, now.date(), dm.state().companyName, options.kinds);
    QStringList skipped;
    for (const DueNotice& n : plan.skipped)
        skipped << QStringLiteral("跳过（手机号不是 11 位数字）：") + noticeLine(n);
    out.lines << skipped;
    if (!options.dryRun)
        log.lines(now, skipped);
    // A dry run lists each planned message in full and returns before the gateway is built, so no
    // request is made and nothing is logged.
    if (options.dryRun) {
        for (const DueNotice& n : plan.send)
            out.lines << QStringLiteral("将发送：") + noticeLine(n) + QStringLiteral("：") + n.message;
        return finish(Done, QStringLiteral("试运行：将发送 %1 条，跳过 %2 条，没有发送、没有记录")
                                .arg(plan.send.size())
                                .arg(plan.skipped.size()));
    }

    sms::Gateway gateway(dm.settings());
    gateway.setTimeout(options.timeoutMs);
    // The window's wait before a send keeps a window alive; the command has
    // none, and its requests go one after another as answers come.
    gateway.setPauseBeforeSend(0);
    const AppState& state = dm.state();
    // A failed balance query stops the run before any send, with GatewayFailed.
    if (options.queryBalance) {
        try {
            out.lines << QStringLiteral("短信余额：") + gateway.QueryGatewayBalance(state.gatewayAccount, state.gatewayPassword);
        } catch (const Error& e) {
            return finish(GatewayFailed, QStringLiteral("查询余额失败，没有发送：") + e.text());
        }
    }
    // Checked after the optional balance query, so --query-balance still reports the balance when
    // nothing is due.
    if (plan.send.isEmpty())
        return finish(Done, QStringLiteral("没有需要发送的提醒（跳过 %1 条）").arg(plan.skipped.size()));

    int sent = 0;
    int unknown = 0;
    // QMap keeps the kinds in id order, which is the order the history rows are written in below.
    QMap<QString, QStringList> recipientsByKind; // kind id -> numbers texted
    QString stopped;
    int exit = Done;
    QMap<QString, QString> stateByKind; // the history row's state: unknown when any went unanswered
    for (const DueNotice& n : plan.send) {
        // Each notice is marked begun before its request, so a process killed between the request
        // and finish leaves a begun notice for the next run's settleInterrupted.
        store.begin(n, QDateTime::currentDateTime());
        sms::SendResult result;
        try {
            result = gateway.SendSmsRequest(state.gatewayAccount, state.gatewayPassword, n.mobile, n.message);
        } catch (const sms::Refused& e) {
            store.abandon(n); // nothing went out: a later run sends it
            exit = NoBalance;
            stopped = e.text();
            break;
        } catch (const Error& e) {
            store.abandon(n); // the gateway could not be reached or refused it
            log.line(QDateTime::currentDateTime(), QStringLiteral("发送失败：") + noticeLine(n) + QStringLiteral("：") + e.text());
            exit = GatewayFailed;
            stopped = e.text();
            break;
        }
        if (options.afterRequest)
            options.afterRequest();
        // The number is added to its kind's history before the outcome is checked, so an
        // unanswered one also appears in that kind's row.
        recipientsByKind[n.kindId] << n.mobile;
        if (result.outcome == sms::SendResult::Outcome::Unanswered) {
            // The gateway had the whole request: the message may have gone
            // out, so it is not sent again by itself.
            store.finish(n, NoticeStore::unknownState(), QDateTime::currentDateTime());
            log.line(QDateTime::currentDateTime(), QStringLiteral("结果未知（网关无应答）：") + noticeLine(n));
            out.lines << QStringLiteral("结果未知（网关无应答）：") + noticeLine(n);
            // Marks the whole kind's history row as unknown, even when other numbers of that kind
            // went out.
            stateByKind[n.kindId] = SmsStore::UnknownState();
            ++unknown;
            exit = GatewayFailed;
            stopped = QStringLiteral("短信网关没有应答");
            // The loop stops after one unanswered request, just as after an error, with
            // GatewayFailed.
            break;
        }
        store.finish(n, NoticeStore::sentState(), QDateTime::currentDateTime());
        log.line(QDateTime::currentDateTime(), QStringLiteral("已发送：") + noticeLine(n));
        out.lines << QStringLiteral("已发送：") + noticeLine(n);
        ++sent;
        // A balance returned with the answer is stored; a failure to store it only adds an output
        // line, and sending goes on.
        if (result.balance) {
            try {
                gateway.storeBalance(*result.balance);
            } catch (const Error& e) {
                out.lines << QStringLiteral("新余额无法保存：") + e.text();
            }
        }
    }

    // One history row per kind, as a send from the send-list window writes.
    SmsStore history(dm.DataBase, sendListKind());
    // Written even when the loop stopped, for every kind with at least one number past the gateway
    // call.
    for (auto it = recipientsByKind.cbegin(); it != recipientsByKind.cend(); ++it) {
        const RemindKindSettings* ks = settings.kind(it.key());
        const ReminderKind* kind = kindOfId(it.key());
        // The row's recipients are comma-joined, and its text names the kind's category and its
        // configured template, not the filled messages.
        history.recordSend(it.value().join(u','),
                           QStringLiteral("自动提醒（%1）：%2").arg(kind ? kind->category : it.key(), ks ? ks->text : QString()),
                           now, stateByKind.value(it.key(), SmsStore::SentState()));
    }

    QString summary = QStringLiteral("发送 %1 条").arg(sent);
    if (unknown)
        summary += QStringLiteral("，结果未知 %1 条").arg(unknown);
    if (!plan.skipped.isEmpty())
        summary += QStringLiteral("，跳过 %1 条").arg(plan.skipped.size());
    // Notices never reached, e.g. 10 planned, 6 sent and 1 unknown leaves 3 for the next run; an
    // abandoned notice is counted among them.
    const int waiting = int(plan.send.size()) - sent - unknown;
    if (waiting > 0)
        summary += QStringLiteral("，%1 条留待下次运行").arg(waiting);
    if (!stopped.isEmpty())
        summary += QStringLiteral("；停止：") + stopped;
    return finish(exit, summary);
}

} // namespace hb::remind
