#pragma once
#include "finance/financestore.h"
#include "widgets/modaldialog.h"

#include <functional>
#include <memory>
#include <optional>

class QAction;
namespace Ui {
class Tcwgl_form;
}

namespace hb {

struct AppContext;
namespace data {
class Query;
}

// The finance window: the receivable accounts with the payments of the
// account clicked. Filters the list by a range choice or a search, opens the
// account and payment windows for the account clicked, voids it, prints and
// exports the list.
class GridSelection;

class Tcwgl_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tcwgl_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tcwgl_form() override;

    void cxGrid1DBTableView1FocusedRecordChanged();
    void cxGrid1DBTableView1DblClick();
    void cxGrid2DBTableView1DblClick(int row);
    void suiComboBox1Change(int index);
    void suiEdit1Change();
    void suiButton1Click(); // 添加应收
    void suiButton2Click(); // 修改
    void suiButton3Click(); // 作废
    void suiButton4Click(); // 打印
    void suiButton5Click(); // 单笔应收
    void suiButton6Click(); // 退出
    void N5Click();         // 导出

    // The account highlighted in the list; none when no row is.
    const std::optional<CurrentAccount>& current() const { return current_; }

    void done(int result) override;

private:
    void FormCreate();
    // The list again as the drop-down or the search box last chose it, with
    // the stored values.
    void loaddb();
    void editAccount();
    void setAccountCommands(bool enabled);
    void clearPayments();

    AppContext& ctx_;
    std::unique_ptr<Ui::Tcwgl_form> ui;
    FinanceStore store_;
    data::Query* ADOQuery1; // accounts
    data::Query* ADOQuery2; // payments of the current account
    GridSelection* selection_;
    std::optional<CurrentAccount> current_;
    std::function<void()> load_; // the load the list shows
};

} // namespace hb
