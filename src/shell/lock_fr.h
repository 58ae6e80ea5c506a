#pragma once
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tlock_form;
}

namespace hb {

struct AppContext;

// The screen lock: covers the main window until the logged-in user's
// password is typed again. No key, shortcut or close request ends it.
class Tlock_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tlock_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tlock_form() override;

    void suiButton1Click();
    void reject() override;

protected:
    bool FormKeyPress(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AppContext& ctx_;
    std::unique_ptr<Ui::Tlock_form> ui;
    bool unlocked_ = false;
};

} // namespace hb
