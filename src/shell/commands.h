#pragma once
#include <QString>

class QWidget;

namespace hb {

struct AppContext;

// The command of each menu item: opens its window modally, owned by the
// opener, as a new window each time.
namespace commands {

// Runs the command of a menu item (N2 ... N43).
void run(const QString& item, QWidget* opener, AppContext& ctx);

// Whether the item's window exists yet.
bool isBuilt(const QString& item);

} // namespace commands

} // namespace hb
