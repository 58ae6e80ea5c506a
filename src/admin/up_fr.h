#pragma once
#include "widgets/modaldialog.h"

class QPushButton;

namespace hb {

struct AppContext;

// The schema upgrade with the photo clearing and the SQL console. Opened
// before anybody has logged in (from the login dialog) it offers only the
// upgrade.
class Tup_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tup_form(AppContext& ctx, QWidget* parent = nullptr);

    void suiButton1Click();
    void suiButton4Click();
    void suiButton5Click();

private:
    AppContext& ctx_;
};

} // namespace hb
