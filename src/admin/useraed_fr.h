#pragma once
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tuseraed_form;
}

namespace hb {

struct AppContext;

// The user editor: adds a user ("增加") or edits the user of a serial ("修改").
class Tuseraed_form : public ModalDialog {
    Q_OBJECT
public:
    Tuseraed_form(AppContext& ctx, const QString& mode, const QString& serial, QWidget* parent = nullptr);
    ~Tuseraed_form() override;

    void suiButton1Click();

private:
    AppContext& ctx_;
    QString mode_;
    QString serial_;
    std::unique_ptr<Ui::Tuseraed_form> ui;
};

} // namespace hb
