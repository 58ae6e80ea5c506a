#pragma once
#include "vehicles/carlist.h"
#include "vehicles/vehiclestore.h"
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tcarinfo_form;
}

namespace hb {

struct AppContext;
namespace data {
class Query;
}

// The vehicle list: the home of the vehicle archive. Lists the vehicles alone
// or with their practitioners, searches them by one text, and opens the
// entry, edit and batch date windows; deletes, prints and exports.
class GridSelection;

class Tcarinfo_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tcarinfo_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tcarinfo_form() override;

    void cxGrid1DBTableView1FocusedRecordChanged();
    void cxGrid1DBTableView1CellDblClick();
    void suiButton1Click(); // 录入
    void suiButton2Click(); // 删除
    void suiButton3Click(); // 打印
    void suiButton4Click(); // 退出
    void suiButton5Click(); // 导出
    void suiButton6Click(); // 批量修改
    void suiEdit1Exit();    // search; also when a view is ticked

    // The serial of the vehicle highlighted in the list; empty when none.
    QString selectedSerial() const;
    carlist::Statement statement() const { return statement_; }

    void done(int result) override;

private:
    void FormCreate();
    void FormClose();
    void loaddb(carlist::Statement statement, const QString& searchText = QString());
    void reload();

    AppContext& ctx_;
    std::unique_ptr<Ui::Tcarinfo_form> ui;
    VehicleStore store_;
    data::Query* ADOQuery1;

    carlist::Statement statement_ = carlist::Statement::Basic;
    QString searchText_;
    GridSelection* selection_;
};

} // namespace hb
