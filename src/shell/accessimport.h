#pragma once
#include <QString>

class QWidget;

namespace hb {

// At start-up: when DB.mdb of the program folder is an Access database (the
// office's data from before), asks whether to import it. On "确定" the
// Access file is kept in 备份/ under a name that says what it is, the import
// tool reads that copy in a child process under a progress window, and the
// new database takes DB.mdb's place only when the import is complete; the
// user is told the outcome. On "取消" nothing changes. tool: the import tool
// (empty: the one beside the program). Returns true when DB.mdb was replaced.
bool offerAccessImport(const QString& programDir, QWidget* window, const QString& tool = {});

} // namespace hb
