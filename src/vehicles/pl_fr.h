#pragma once
#include "vehicles/vehiclestore.h"
#include "widgets/modaldialog.h"

#include <memory>

class QPushButton;
namespace Ui {
class Tpl_form;
}

namespace hb {

class DateBox;
struct AppContext;

// The batch date window: sets one date column of every selected vehicle
// (选择 = 1) to one date, one statement per button; eight dates of the
// tractor, six of the trailer.
class Tpl_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tpl_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tpl_form() override;

    // The next maintenance falls this many months (of 30 days) after the
    // maintenance date.
    int maintenanceCycle() const;

    void cxDateEdit2Exit();
    void cxDateEdit12Exit();
    void suiButton5Click();

private:
    struct Row {
        DateBox* box;
        QPushButton* button;
        QString column;
        QString message;
    };

    void FormCreate();
    void update(const Row& row);

    AppContext& ctx_;
    std::unique_ptr<Ui::Tpl_form> ui;
    VehicleStore store_;
    QList<Row> rows_;
};

} // namespace hb
