#pragma once
#include "finance/financestore.h"
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tcwmx_form;
}

namespace hb {

struct AppContext;

// The payment entry window "单笔收款": one payment against the account
// clicked in the finance window, whose outstanding amount (as kept at the
// click) it shows. "退出" closes it without booking.
class Tcwmx_form : public ModalDialog {
    Q_OBJECT
public:
    Tcwmx_form(AppContext& ctx, const CurrentAccount& account, QWidget* parent = nullptr);
    ~Tcwmx_form() override;

    void suiButton1Click(); // 保存
    void suiButton2Click(); // 退出
    void suiEdit1Exit();    // leaving the amount box

private:
    void FormCreate();

    AppContext& ctx_;
    std::unique_ptr<Ui::Tcwmx_form> ui;
    FinanceStore store_;
    CurrentAccount account_;
};

} // namespace hb
