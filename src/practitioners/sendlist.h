#pragma once

class QWidget;

namespace hb {

struct AppContext;

// Opens the SMS send window over the send list DM_DXB, modally, owned by the
// opener. Until that window is part of the program the user is told that the
// function is still being built.
void openSendList(QWidget* opener, AppContext& ctx);

} // namespace hb
