#pragma once
#include "widgets/modaldialog.h"

#include <memory>

struct AppContext;
namespace Ui {
class Tcarinfo_add;
}

// The new vehicle entry window.
class Tcarinfo_add : public ModalDialog {
    Q_OBJECT
public:
    explicit Tcarinfo_add(AppContext& ctx, QWidget* parent = nullptr);
    ~Tcarinfo_add() override;

private:
    AppContext& ctx_;
    std::unique_ptr<Ui::Tcarinfo_add> ui;
};
