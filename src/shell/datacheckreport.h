#pragma once

class QWidget;

namespace hb {

class DataCheck;
class TDM;

// Shows what the background integrity check found, over window, once the
// window is on screen and the database is not in the middle of a statement:
// damage with what to do; an index-only fault with the offer to rebuild the
// indexes (REINDEX), done only on "确定".
void reportDataCheck(DataCheck& check, TDM& dm, QWidget* window);

} // namespace hb
