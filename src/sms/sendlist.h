#pragma once
#include "sms/smsstore.h"

class QWidget;

namespace hb {

struct AppContext;

// Opens the send-list window (Tsdsms2_form) modally over opener, after the
// caller has filled DM_DXB; returns when the user closes it.
void openSendList(QWidget* opener, AppContext& ctx);

} // namespace hb
