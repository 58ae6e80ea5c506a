#include "shell/commands.h"

#include "app/dmp.h"
#include "finance/cwgl_fr.h"
#include "practitioners/cyry_fr.h"
#include "reminders/cx_fr.h"
#include "reminders/reminderkinds.h"
#include "shell/about_fr.h"
#include "shell/config_fr.h"
#include "shell/log_fr.h"
#include "sms/sdsmsnet2_fr.h"
#include "vehicles/carinfo_fr.h"
#include "vehicles/zd_fr.h"
#include "widgets/guard.h"
#include "widgets/modaldialog.h"

#include <QHash>
#include <functional>

namespace hb {

namespace commands {
namespace {

using Command = std::function<void(QWidget*, AppContext&)>;

template <class W>
Command window()
{
    return [](QWidget* opener, AppContext& ctx) { openModal<W>(opener, ctx); };
}

QHash<QString, Command> makeTable()
{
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
    };
    // Every reminder kind opens its window from its menu item (and the
    // toolbar button that follows that item).
    for (const ReminderKind& kind : reminderKinds())
        commands.insert(kind.menuItem, [&kind](QWidget* opener, AppContext& ctx) { openReminder(kind, opener, ctx); });
    return commands;
}

const QHash<QString, Command>& table()
{
    static const QHash<QString, Command> commands = makeTable();
    return commands;
}

} // namespace

bool isBuilt(const QString& item)
{
    return table().contains(item);
}

void run(const QString& item, QWidget* opener, AppContext& ctx)
{
    const auto it = table().constFind(item);
    if (it == table().constEnd()) {
        msg::info(opener, QStringLiteral("该功能尚在建设中"));
        return;
    }
    guard(opener, [&] { (*it)(opener, ctx); });
}

} // namespace commands

} // namespace hb
