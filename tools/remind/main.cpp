// haulbook-remind [--dry-run] [--kinds=cx1,...] [--query-balance] <program folder>
// Texts every owner whose date falls due, once per due date; meant to be
// started by a scheduler (cron, a systemd timer, the Windows task scheduler).
#include "app/appstate.h"
#include "app/dmp.h"
#include "reminders/remindrun.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

using namespace hb;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    remind::Options options;
    QString folder;
    QString error;
    if (!remind::parseArguments(app.arguments().mid(1), &options, &folder, &error)) {
        err << error << "\n" << remind::usage() << "\n";
        return remind::Usage;
    }
    // Test seam: stop dead between a request and its record, as a power cut would.
    if (qEnvironmentVariableIsSet("HB_REMIND_KILL_AFTER_REQUEST"))
        options.afterRequest = [] { std::raise(SIGKILL); };
    const QString timeout = qEnvironmentVariable("HB_REMIND_TIMEOUT_MS");
    if (!timeout.isEmpty())
        options.timeoutMs = timeout.toInt();

    AppState state;
    TDM dm(folder, state);
    const StartupReport report = dm.DataModuleCreate();
    if (!dm.DataBase.isOpen()) {
        err << "无法打开数据库，没有发送：" << report.errors.join(QStringLiteral("；")) << "\n";
        return remind::Failed;
    }
    try {
        const remind::Outcome outcome = remind::run(dm, options);
        for (const QString& line : outcome.lines)
            (outcome.exit == remind::Done ? out : err) << line << "\n";
        return outcome.exit;
    } catch (const Error& e) {
        err << "自动提醒出错：" << e.text() << "\n";
        return remind::Failed;
    }
}
