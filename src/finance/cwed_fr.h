#pragma once
#include "finance/financestore.h"
#include "finance/accountform.h"

#include <memory>

namespace Ui {
class Tcwed_form;
}

namespace hb {

class Binder;
struct AppContext;
namespace data {
class Query;
}

// The account editing window "账目修改": the account clicked in the finance
// window, in data-bound boxes. Leaving an amount box saves the row with the
// outstanding amount recomputed. An account that has received money
// (amountsEditable false) can only be looked at; a user who may not change
// records changes nothing.
class Tcwed_form : public AccountForm {
    Q_OBJECT
public:
    Tcwed_form(AppContext& ctx, const QString& serial, bool amountsEditable, QWidget* parent = nullptr);
    ~Tcwed_form() override;

    void suiButton1Click(); // 保存
    void suiButton2Click(); // 退出
    void amountExit() override; // leaving 应收金额 or 已收金额

private:
    void FormCreate();
    bool mayChange() const;
    // Writes the boxes and the recomputed outstanding amount; false (with a
    // message) when the account is gone or a box holds a wrong value.
    bool save();

    AppContext& ctx_;
    std::unique_ptr<Ui::Tcwed_form> ui;
    FinanceStore store_;
    QString serial_;
    bool amountsEditable_;
    data::Query* ADOQuery1;
    Binder* DataSource1;
    bool checking_ = false; // a check is moving the focus back to a wrong box
};

} // namespace hb
