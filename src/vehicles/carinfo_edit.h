#pragma once
#include "vehicles/vehiclestore.h"
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tcarinfo_edit;
}

namespace hb {

class Binder;
class PhotoBox;
struct AppContext;
namespace data {
class Query;
}

// The vehicle edit window: the record whose serial the vehicle list left in
// the application state, in data-bound boxes; read-only for a user who may
// not change records.
class Tcarinfo_edit : public ModalDialog {
    Q_OBJECT
public:
    explicit Tcarinfo_edit(AppContext& ctx, QWidget* parent = nullptr);
    ~Tcarinfo_edit() override;

    void suiButton1Click(); // save
    void suiButton2Click(); // exit
    void cxDBImage1DblClick();
    void cxDBImage2DblClick();
    void cxDBImage3DblClick();

private:
    void FormCreate();
    void openRecord();
    void viewPicture(PhotoBox* box);

    AppContext& ctx_;
    std::unique_ptr<Ui::Tcarinfo_edit> ui;
    VehicleStore store_;
    data::Query* ADOQuery1;
    Binder* DataSource1;
};

} // namespace hb
