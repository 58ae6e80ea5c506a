/*
 * Shows the opener an information box in place of a send window.
 */
#include "practitioners/sendlist.h"

#include "widgets/msg.h"

namespace hb {

void openSendList(QWidget* opener, AppContext& ctx)
{
    (void)ctx;
    msg::info(opener, QStringLiteral("该功能尚在建设中"));
}

} // namespace hb
