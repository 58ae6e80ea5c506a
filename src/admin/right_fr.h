#pragma once
#include "admin/rightstree.h"
#include "widgets/modaldialog.h"

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class Tright_form;
}

namespace hb {

struct AppContext;

// The rights editor of one user: a check tree of the main menu; the ticks
// are saved as the user's rights string.
class Tright_form : public ModalDialog {
    Q_OBJECT
public:
    // userLabel names the user in the caption ("小王（wang）").
    Tright_form(AppContext& ctx, const QString& userCode, const QString& userLabel, const QString& rights,
                QWidget* parent = nullptr);
    ~Tright_form() override;

    void suiButton1Click();
    void setAll(bool ticked);
    QString rightsString() const { return tree_.rightsString(); }

private:
    void showTicks(); // the model's states onto the check boxes
    void itemChanged(QTreeWidgetItem* item);

    AppContext& ctx_;
    QString userCode_;
    RightsTree tree_;
    std::unique_ptr<Ui::Tright_form> ui;
    std::vector<QTreeWidgetItem*> items_;
    bool showing_ = false;
};

} // namespace hb
