#pragma once
#include "widgets/modaldialog.h"

#include <memory>

struct AppContext;
namespace Ui {
class Tcarinfo_edit;
}

// The vehicle edit window: the record whose serial the vehicle list left in
// the application state.
class Tcarinfo_edit : public ModalDialog {
    Q_OBJECT
public:
    explicit Tcarinfo_edit(AppContext& ctx, QWidget* parent = nullptr);
    ~Tcarinfo_edit() override;

private:
    AppContext& ctx_;
    std::unique_ptr<Ui::Tcarinfo_edit> ui;
};
