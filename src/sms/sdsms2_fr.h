#pragma once
#include "sms/sendwindow.h"

namespace hb {

// "发送短信": sends to the numbers of the send list (DM_DXB) and records each
// send in the SMS history.
class Tsdsms2_form : public SendWindow {
public:
    explicit Tsdsms2_form(AppContext& ctx, QWidget* parent = nullptr) : SendWindow(ctx, sendListKind(), parent) {}
};

} // namespace hb
