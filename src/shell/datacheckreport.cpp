/*
 * Shows the background integrity check's findings once the main window is quiet. reportDataCheck
 * connects DataCheck::faultFound to showWhenQuiet, which retries every second until the window is
 * visible and no statement is running. If an index is the only fault, it offers to rebuild the
 * indexes. Any other outcome gets an error explaining how to restore a backup.
 */
#include "shell/datacheckreport.h"

#include "app/datacheck.h"
#include "app/dmp.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace hb {

namespace {

void show(DataCheck& check, TDM& dm, QWidget* window, const data::IntegrityResult& result)
{
    const QString file = QDir::toNativeSeparators(dm.DataBase.fileName());
    const QString faults = result.faults.join(QLatin1Char('\n'));
    if (result.outcome == data::IntegrityResult::Outcome::IndexOnly) {
        if (!msg::ask(window, QStringLiteral("后台完整性检查发现数据库 %1 的索引与数据不一致（数据本身完好）：\n%2\n\n"
                                             "索引有误时，查询和到期提醒会漏掉记录。重建索引可以修复它，"
                                             "数据库大时需要一些时间。现在重建索引吗？")
                                  .arg(file, faults))) {
            msg::warning(window, QStringLiteral("索引没有重建。下次启动程序时会再次检查并提醒。"));
            return;
        }
        // Success is reported only when guard returns true for the repair.
        if (guard(window, [&] { check.repairIndexes(); }))
            msg::info(window, QStringLiteral("索引已经重建。程序会在后台再检查一次数据库。"));
        return;
    }
    msg::error(window, QStringLiteral("后台完整性检查发现数据库 %1 已经损坏：\n%2\n\n"
                                      "请这样处理：不要再录入或修改数据；退出程序，把“备份”文件夹里最近的备份"
                                      "（或您自己保存的备份）复制为 %1，然后重新启动程序。没有备份时请找技术人员修复。")
                           .arg(file, faults));
}

// Waits for a quiet moment: the window on screen, no statement running that
// lets events through (the SQL console's).
void showWhenQuiet(DataCheck& check, TDM& dm, QPointer<QWidget> window, const data::IntegrityResult& result)
{
    // The QPointer is null once the window is destroyed, which ends the retries.
    if (!window)
        return;
    if (!window->isVisible() || dm.DataBase.isBusy()) {
        // result is captured by value so it outlives the signal. Because the timer's context is
        // the window, the retry is dropped if the window goes away.
        QTimer::singleShot(1000, window, [&check, &dm, window, result] { showWhenQuiet(check, dm, window, result); });
        return;
    }
    show(check, dm, window, result);
}

} // namespace

void reportDataCheck(DataCheck& check, TDM& dm, QWidget* window)
{
    QObject::connect(&check, &DataCheck::faultFound, window, [&check, &dm, window](const data::IntegrityResult& result) {
        showWhenQuiet(check, dm, QPointer<QWidget>(window), result);
    });
}

} // namespace hb
