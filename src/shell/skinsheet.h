#pragma once
#include <QString>
#include <QStringList>

namespace hb {

// The files a skin's style sheet names in url(...) are checked like the skin
// file itself before Qt opens them: a name that is not a regular file (a
// FIFO, a device, a folder) or is larger than maxSize bytes is replaced by
// "none", and *problems gets one line per name. Resource names (":/...")
// and files that do not exist are left to Qt (a missing picture is not
// drawn). Relative names are found from folder.
QString checkedStyleSheet(const QString& sheet, const QString& folder, qint64 maxSize, QStringList* problems);

} // namespace hb
