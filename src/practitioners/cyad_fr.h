#pragma once
#include "practitioners/practitionerstore.h"
#include "widgets/modaldialog.h"

#include <memory>
#include <optional>

namespace Ui {
class Tcyad_form;
}

namespace hb {

struct AppContext;

// The practitioner entry window: one new practitioner, with the vehicle
// picked in this window (none when none was picked) and a placeholder photo
// that the user may replace or remove.
class Tcyad_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tcyad_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tcyad_form() override;

    void suiButton1Click(); // 保存
    void suiButton2Click(); // 退出
    void suiButton3Click(); // 选择车辆
    void cxImage1DblClick();

private:
    void FormCreate();
    NewPractitioner readBoxes() const;

    AppContext& ctx_;
    std::unique_ptr<Ui::Tcyad_form> ui;
    PractitionerStore store_;
    std::optional<PickedVehicle> vehicle_; // picked in this window
};

} // namespace hb
