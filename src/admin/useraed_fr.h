#pragma once
#include "widgets/modaldialog.h"

class QComboBox;
class QLineEdit;

namespace hb {

struct AppContext;

// The user editor: adds a user ("增加") or edits the user of a serial ("修改").
class Tuseraed_form : public ModalDialog {
    Q_OBJECT
public:
    Tuseraed_form(AppContext& ctx, const QString& mode, const QString& serial, QWidget* parent = nullptr);

    void suiButton1Click();

private:
    AppContext& ctx_;
    QString mode_;
    QString serial_;
    QLineEdit* suiEdit1;
    QLineEdit* suiEdit2;
    QComboBox* suiComboBox1;
    QComboBox* suiComboBox2;
    QComboBox* suiComboBox3;
    QComboBox* suiComboBox4;
};

} // namespace hb
