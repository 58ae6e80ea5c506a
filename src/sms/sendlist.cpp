/*
 * Opens the send-list window modally over opener; returns once it is closed.
 */
#include "sms/sendlist.h"

#include "sms/sdsms2_fr.h"

namespace hb {

void openSendList(QWidget* opener, AppContext& ctx)
{
    openModal<Tsdsms2_form>(opener, ctx);
}

} // namespace hb
