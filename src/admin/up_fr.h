#pragma once
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tup_form;
}

namespace hb {

struct AppContext;

// The schema upgrade with the photo clearing and the SQL console. Opened
// before anybody has logged in (from the login dialog) it offers only the
// upgrade.
class Tup_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tup_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tup_form() override;

    void suiButton1Click();
    void suiButton4Click();
    void suiButton5Click();

private:
    AppContext& ctx_;
    std::unique_ptr<Ui::Tup_form> ui;
};

} // namespace hb
