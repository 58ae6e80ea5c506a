#pragma once
#include "finance/financestore.h"
#include "vehicles/picklist.h"
#include "finance/accountform.h"

#include <memory>
#include <optional>

namespace Ui {
class Tcwad_form;
}

namespace hb {

struct AppContext;

// The new-account window "新增账目": one receivable, for the vehicle picked
// in this window (an empty vehicle serial when none was picked). The
// outstanding amount follows the two amounts as the user leaves them.
class Tcwad_form : public AccountForm {
    Q_OBJECT
public:
    explicit Tcwad_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tcwad_form() override;

    void suiButton1Click(); // 保存
    void suiButton2Click(); // 退出
    void suiButton3Click(); // 选择车辆
    void amountExit() override; // leaving 应收金额 or 已收金额

private:
    void FormCreate();
    // False when an amount box holds no amount (the user was told).
    bool readBoxes(NewAccount* account);

    AppContext& ctx_;
    std::unique_ptr<Ui::Tcwad_form> ui;
    FinanceStore store_;
    std::optional<PickedVehicle> vehicle_; // picked in this window
};

} // namespace hb
