#pragma once
#include "practitioners/practitionerstore.h"
#include "widgets/modaldialog.h"

#include <memory>
#include <optional>

namespace Ui {
class Tcyed_form;
}

namespace hb {

class Binder;
struct AppContext;
namespace data {
class Query;
}

// The practitioner edit window: the record whose serial the practitioner
// list left in the application state, in data-bound boxes. The vehicle
// changes only when one is picked here. Read-only, the vehicle choice
// included, for a user who may not change records.
class Tcyed_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tcyed_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tcyed_form() override;

    void suiButton1Click(); // 保存
    void suiButton2Click(); // 退出
    void suiButton3Click(); // 选择车辆
    void cxDBImage1DblClick();

private:
    void FormCreate();
    void openRecord();

    AppContext& ctx_;
    std::unique_ptr<Ui::Tcyed_form> ui;
    PractitionerStore store_;
    data::Query* ADOQuery1;
    Binder* DataSource1;
    std::optional<PickedVehicle> vehicle_; // the vehicle-changed mark: picked here
};

} // namespace hb
