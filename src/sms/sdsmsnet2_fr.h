#pragma once
#include "sms/sendwindow.h"

namespace hb {

// "短信通知": sends to vehicle owners chosen in the vehicle archive; writes
// no history.
class Tsdsmsnet2_form : public SendWindow {
public:
    explicit Tsdsmsnet2_form(AppContext& ctx, QWidget* parent = nullptr) : SendWindow(ctx, ownerKind(), parent) {}
};

} // namespace hb
