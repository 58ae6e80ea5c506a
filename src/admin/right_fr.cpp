/*
 * Builds a check tree for one user's rights from a RightsTree model and saves the ticks as that
 * user's rights string. Each node index k of the model is item k of items_, so the model and the
 * widget items stay in step by position. A tick the user makes is passed to the model, which works
 * out the children's and the parent's states; showTicks then repaints every item from the model,
 * with showing_ set so that those repaints are not taken as new ticks. Saving goes through
 * AdminStore::saveRights inside guardSave.
 */
#include "admin/right_fr.h"

#include "ui_right_fr.h"

#include "admin/adminstore.h"
#include "app/appstate.h"
#include "app/dmp.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

namespace hb {

Tright_form::Tright_form(AppContext& ctx, const QString& userCode, const QString& userLabel, const QString& rights,
                         QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), userCode_(userCode), ui(std::make_unique<Ui::Tright_form>())
{
    ui->setupUi(this);
    // The caption names the user whose rights are edited and saved.
    setWindowTitle(windowTitle() + QStringLiteral("      用户：") + userLabel);
    // Items are made in node order, and a node's parent always comes before it in the model, so
    // items_[p] already exists when a child is made.
    for (int k = 0; k < tree_.count(); ++k) {
        const int p = tree_.parent(k);
        auto* item = p < 0 ? new QTreeWidgetItem(ui->RzCheckTree1) : new QTreeWidgetItem(items_[size_t(p)]);
        item->setText(0, tree_.caption(k));
        items_.push_back(item);
    }
    // Loading and the first repaint happen before itemChanged is connected, so building the tree
    // is not taken as user ticks.
    tree_.load(rights);
    showTicks();
    connect(ui->RzCheckTree1, &QTreeWidget::itemChanged, this, &Tright_form::itemChanged);
    connect(ui->Label1, &QLabel::linkActivated, ui->RzCheckTree1, &QTreeWidget::expandAll);
    connect(ui->Label2, &QLabel::linkActivated, ui->RzCheckTree1, &QTreeWidget::collapseAll);
    connect(ui->Label3, &QLabel::linkActivated, this, [this] { setAll(true); });
    connect(ui->Label4, &QLabel::linkActivated, this, [this] { setAll(false); });
    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tright_form::suiButton1Click);
    connect(ui->suiButton2, &QPushButton::clicked, this, &QDialog::reject);
}

Tright_form::~Tright_form() = default;

void Tright_form::showTicks()
{
    showing_ = true;
    for (int k = 0; k < tree_.count(); ++k) {
        QTreeWidgetItem* item = items_[size_t(k)];
        switch (tree_.state(k)) {
        case RightsTree::State::NoBox:
            // The root has no box: clearing the check state role removes it rather than showing it
            // unticked.
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setData(0, Qt::CheckStateRole, QVariant());
            break;
        case RightsTree::State::Unticked:
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
            break;
        case RightsTree::State::Partly:
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::PartiallyChecked);
            break;
        case RightsTree::State::Ticked:
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked);
            break;
        }
    }
    showing_ = false;
}

void Tright_form::itemChanged(QTreeWidgetItem* item)
{
    if (showing_)
        return;
    // Finds the node by searching items_; a partly checked item counts as ticked here.
    for (size_t k = 0; k < items_.size(); ++k)
        if (items_[k] == item)
            tree_.set(int(k), item->checkState(0) != Qt::Unchecked);
    // Every item is repainted because set may also have changed the children and the parent.
    showTicks();
}

void Tright_form::setAll(bool ticked)
{
    tree_.setAll(ticked);
    showTicks();
}

void Tright_form::suiButton1Click()
{
    int saved = 0;
    // saved stays 0 unless saveRights ran; guardSave returning false leaves the dialog open.
    if (!guardSave(this, [&] { saved = AdminStore(ctx_.dm).saveRights(userCode_, tree_.rightsString()); }))
        return;
    // Zero rows changed means no user row has this code any more.
    if (saved == 0) {
        msg::warning(this, QStringLiteral("该用户已被删除，权限没有保存！"));
        return;
    }
    msg::info(this, QStringLiteral("保存成功！"));
    accept();
}

} // namespace hb
