/*
 * Maps menu item IDs to commands in a hash built once on first use. run looks an item up, shows a
 * placeholder message for unknown items and runs the command through guard. Most items just open a
 * form modally through window<W>(). Data clearing and restoring first check a typed password, then
 * run AdminStore under a progress window and turn a Cancelled exception into an information
 * message. Each reminder kind adds its own entry from reminderKinds().
 */
#include "shell/commands.h"

#include "admin/adminstore.h"
#include "admin/up_fr.h"
#include "admin/users_fr.h"
#include "app/appstate.h"
#include "app/dmp.h"
#include "data/backups.h"
#include "finance/cwgl_fr.h"
#include "practitioners/cyry_fr.h"
#include "reminders/cx_fr.h"
#include "reminders/reminderkinds.h"
#include "reminders/remind_fr.h"
#include "shell/about_fr.h"
#include "shell/config_fr.h"
#include "shell/lock_fr.h"
#include "shell/log_fr.h"
#include "shell/psw_fr.h"
#include "sms/sdsmsnet2_fr.h"
#include "vehicles/carinfo_fr.h"
#include "vehicles/zd_fr.h"
#include "widgets/guard.h"
#include "widgets/modaldialog.h"
#include "widgets/progresswindow.h"

#include <QHash>
#include <functional>

namespace hb {

namespace commands {
namespace {

using Command = std::function<void(QWidget*, AppContext&)>;

template <class W>
Command window()
{
    // Each call of the command opens a new W owned by opener.
    return [](QWidget* opener, AppContext& ctx) { openModal<W>(opener, ctx); };
}

QString askPassword(QWidget* opener)
{
    bool ok = false;
    // A cancelled dialog yields an empty string.
    const QString typed = msg::password(opener, QStringLiteral("口令验证      "), QStringLiteral("请输入您的口令：      "), &ok);
    return ok ? typed : QString();
}

// 数据清空: guarded by the fixed access code; a copy of the data is kept first.
void clearData(QWidget* opener, AppContext& ctx)
{
    // The fixed access code is checked here, not the logged-in user's password.
    if (askPassword(opener) != AdminStore::accessCode()) {
        msg::warning(opener, QStringLiteral("口令不对，历史信息清除失败！"));
        return;
    }
    if (!msg::ask(opener, QStringLiteral("是否要清空车辆、业户记录和历史短信数据？")))
        return;
    ClearResult result;
    try {
        // The progress window lives inside the try, so it is destroyed before any message is
        // shown, on cancel as well.
        ProgressWindow window(opener, QStringLiteral("正在备份并清空数据，请稍候……"));
        result = AdminStore(ctx.dm).clearData(window.progress());
    } catch (const Cancelled& e) {
        msg::info(opener, e.text());
        return;
    }
    QString text = QStringLiteral("历史记录清空完毕！\n") + data::backups::announcement(result.backup);
    if (!result.warning.isEmpty())
        text += QStringLiteral("\n") + result.warning;
    msg::info(opener, text);
}

// 数据恢复: guarded by the logged-in user's password.
void restoreData(QWidget* opener, AppContext& ctx)
{
    // Checked against the password of the user who is logged in.
    if (askPassword(opener) != ctx.state.password) {
        msg::warning(opener, QStringLiteral("口令不对，数据恢复失败！"));
        return;
    }
    const QString file = msg::openFile(opener, QStringLiteral("打开"), QStringLiteral("*.mdb|*.mdb"));
    if (file.isEmpty())
        return;
    if (!msg::askWarning(opener, QStringLiteral("确定要恢复到 ") + file + QStringLiteral(" 这天的数据吗？请谨慎操作此恢复，因为它将会丢失目前的数据！")))
        return;
    QString copy;
    try {
        ProgressWindow window(opener, QStringLiteral("正在检查并恢复数据，请稍候……"));
        // restore returns the path of the copy it kept, or an empty string, in which case no
        // backup is announced.
        copy = AdminStore(ctx.dm).restore(file, window.progress());
    } catch (const Cancelled& e) {
        msg::info(opener, e.text());
        return;
    }
    msg::info(opener, copy.isEmpty() ? QStringLiteral("数据恢复成功！")
                                     : QStringLiteral("数据恢复成功！\n") + data::backups::announcement(copy));
}

QHash<QString, Command> makeTable()
{
    // N12 and N18 open the same form.
    QHash<QString, Command> commands = {
        {QStringLiteral("N2"), window<Tconfig_form>()},
        {QStringLiteral("N4"), window<Tcarinfo_form>()},
        {QStringLiteral("N12"), window<Tsdsmsnet2_form>()},
        {QStringLiteral("N18"), window<Tsdsmsnet2_form>()},
        {QStringLiteral("N30"), window<Tzd_form>()},
        {QStringLiteral("N34"), window<Tcyry_form>()},
        {QStringLiteral("N16"), window<Tcwgl_form>()},
        {QStringLiteral("N32"), window<Tlog_form>()},
        {QStringLiteral("N27"), window<Tabout_form>()},
        {QStringLiteral("N7"), window<Tpsw_form>()},
        {QStringLiteral("N9"), window<Tlock_form>()},
        {QStringLiteral("N13"), clearData},
        {QStringLiteral("N6"), [](QWidget* opener, AppContext& ctx) {
             // The user list gets a callback that opens the password form owned by the list
             // widget.
             openModal<Tusers_form>(opener, ctx, [&ctx](QWidget* list) { openModal<Tpsw_form>(list, ctx); });
         }},
        {QStringLiteral("N28"), window<Tup_form>()},
        {QStringLiteral("N14"), restoreData},
        {QStringLiteral("N44"), window<Tremind_form>()},
    };
    // Every reminder kind opens its window from its menu item (and the
    // toolbar button that follows that item).
    for (const ReminderKind& kind : reminderKinds())
        commands.insert(kind.menuItem, [&kind](QWidget* opener, AppContext& ctx) { openReminder(kind, opener, ctx); });
    return commands;
}

const QHash<QString, Command>& table()
{
    // A function-local static: the table is built on the first call to table() and reused
    // afterwards.
    static const QHash<QString, Command> commands = makeTable();
    return commands;
}

} // namespace

bool isBuilt(const QString& item)
{
    // True only for items present in the table.
    return table().contains(item);
}

void run(const QString& item, QWidget* opener, AppContext& ctx)
{
    const auto it = table().constFind(item);
    if (it == table().constEnd()) {
        msg::info(opener, QStringLiteral("该功能尚在建设中"));
        return;
    }
    // The found command runs inside guard, which wraps the command's whole execution.
    guard(opener, [&] { (*it)(opener, ctx); });
}

} // namespace commands

} // namespace hb
