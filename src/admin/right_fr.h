#pragma once
#include "admin/rightstree.h"
#include "widgets/modaldialog.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace hb {

struct AppContext;

// The rights editor of one user: a check tree of the main menu; the ticks
// are saved as the user's rights string.
class Tright_form : public ModalDialog {
    Q_OBJECT
public:
    Tright_form(AppContext& ctx, const QString& userCode, const QString& rights, QWidget* parent = nullptr);

    void suiButton1Click();
    void setAll(bool ticked);
    QString rightsString() const { return tree_.rightsString(); }

private:
    void showTicks(); // the model's states onto the check boxes
    void itemChanged(QTreeWidgetItem* item);

    AppContext& ctx_;
    QString userCode_;
    RightsTree tree_;
    QTreeWidget* RzCheckTree1;
    std::vector<QTreeWidgetItem*> items_;
    bool showing_ = false;
};

} // namespace hb
