#pragma once
#include "widgets/modaldialog.h"

namespace hb {

struct AppContext;

// The about box.
class Tabout_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tabout_form(AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace hb
