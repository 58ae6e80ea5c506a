#pragma once
#include "widgets/modaldialog.h"

class QLineEdit;

namespace hb {

struct AppContext;

// The password change of the user of the application state's user code.
class Tpsw_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tpsw_form(AppContext& ctx, QWidget* parent = nullptr);

    void suiButton1Click();

private:
    AppContext& ctx_;
    QLineEdit* suiEdit1;
    QLineEdit* suiEdit2;
    QLineEdit* suiEdit3;
    QLineEdit* suiEdit4;
    QLineEdit* suiEdit5;
};

} // namespace hb
