#pragma once
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tpsw_form;
}

namespace hb {

struct AppContext;

// The password change of the user of the application state's user code.
class Tpsw_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tpsw_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tpsw_form() override;

    void suiButton1Click();

private:
    AppContext& ctx_;
    std::unique_ptr<Ui::Tpsw_form> ui;
};

} // namespace hb
