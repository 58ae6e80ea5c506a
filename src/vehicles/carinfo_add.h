#pragma once
#include "vehicles/vehiclestore.h"
#include "widgets/modaldialog.h"

#include <memory>

class QWidget;
namespace Ui {
class Tcarinfo_add;
}

namespace hb {

struct AppContext;

// The new vehicle entry window: stays open for any number of vehicles; after
// each stored vehicle it clears most boxes and offers the next archive number.
class Tcarinfo_add : public ModalDialog {
    Q_OBJECT
public:
    explicit Tcarinfo_add(AppContext& ctx, QWidget* parent = nullptr);
    ~Tcarinfo_add() override;

    void suiButton1Click(); // add
    void suiButton2Click(); // exit
    void cxImage1DblClick();
    void cxImage2DblClick();
    void cxImage3DblClick();

private:
    void FormCreate();
    void fillPickLists();
    // The boxes as a new vehicle; false (and the box named) when one does
    // not convert.
    bool readBoxes(NewVehicle* vehicle);
    void resetBoxes();
    QWidget* box(const char* name) const;

    AppContext& ctx_;
    std::unique_ptr<Ui::Tcarinfo_add> ui;
    VehicleStore store_;
};

} // namespace hb
