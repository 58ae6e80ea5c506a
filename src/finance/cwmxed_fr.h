#pragma once
#include "finance/financestore.h"
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tcwmxed_form;
}

namespace hb {

class Binder;
struct AppContext;
namespace data {
class Query;
}

// The payment statement window "收款明细": the payment under the cursor of
// the finance window's payment list, view only; "打印" prints every payment
// of that list, the statement of the account.
class Tcwmxed_form : public ModalDialog {
    Q_OBJECT
public:
    Tcwmxed_form(AppContext& ctx, const CurrentAccount& account, data::Query& payments, QWidget* parent = nullptr);
    ~Tcwmxed_form() override;

    void suiButton1Click(); // 打印
    void suiButton2Click(); // 退出

    // "车号：" + vehicle number + " 姓名：" + name.
    static QString heading(const CurrentAccount& account);

private:
    AppContext& ctx_;
    std::unique_ptr<Ui::Tcwmxed_form> ui;
    data::Query& payments_;
    Binder* DataSource1;
};

} // namespace hb
