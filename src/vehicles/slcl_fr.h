#pragma once
#include "vehicles/picklist.h"
#include "widgets/modaldialog.h"

#include <memory>
#include <optional>

class QWidget;
namespace Ui {
class Tslcl_form;
}

namespace hb {

struct AppContext;
namespace data {
class Query;
}

// The vehicle picker: every vehicle, searched by plate or owner on every
// keystroke. A click on a row takes that vehicle (and sets the picked-vehicle
// values of the application state); a double-click also closes the picker.
// Closing it any other way keeps the vehicle clicked. Only Esc and Enter
// pressed while the window itself has the focus are handled by the window.
class Tslcl_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tslcl_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tslcl_form() override;

    void suiEdit1Change();
    void cxGrid1DBTableView1CellClick(int row);
    void cxGrid1DBTableView1CellDblClick(int row);

    // The vehicle clicked in this picker, if any.
    const std::optional<PickedVehicle>& picked() const { return picked_; }

protected:
    bool FormKeyPress(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();

    AppContext& ctx_;
    std::unique_ptr<Ui::Tslcl_form> ui;
    data::Query* ADOQuery1;
    std::optional<PickedVehicle> picked_;
};

// Opens the picker modally, owned by the opener; the vehicle clicked in it
// this time, if any.
std::optional<PickedVehicle> pickVehicle(QWidget* opener, AppContext& ctx);

} // namespace hb
