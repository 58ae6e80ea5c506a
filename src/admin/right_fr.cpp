#include "admin/right_fr.h"

#include "admin/adminstore.h"
#include "app/appstate.h"
#include "app/dmp.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hb {

Tright_form::Tright_form(AppContext& ctx, const QString& userCode, const QString& rights, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), userCode_(userCode)
{
    setObjectName(QStringLiteral("Tright_form"));
    setWindowTitle(QStringLiteral("更改权限"));
    auto* layout = new QVBoxLayout(this);
    auto* links = new QHBoxLayout;
    const QStringList captions{QStringLiteral("全部展开"), QStringLiteral("全部折叠"), QStringLiteral("全选"), QStringLiteral("取消")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* l = new QLabel(QStringLiteral("<a href='#'>%1</a>").arg(captions[i]), this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        links->addWidget(l);
        connect(l, &QLabel::linkActivated, this, [this, i] {
            if (i == 0)
                RzCheckTree1->expandAll();
            else if (i == 1)
                RzCheckTree1->collapseAll();
            else
                setAll(i == 2);
        });
    }
    layout->addLayout(links);
    RzCheckTree1 = new QTreeWidget(this);
    RzCheckTree1->setObjectName(QStringLiteral("RzCheckTree1"));
    RzCheckTree1->setHeaderHidden(true);
    for (int k = 0; k < tree_.count(); ++k) {
        const int p = tree_.parent(k);
        auto* item = p < 0 ? new QTreeWidgetItem(RzCheckTree1) : new QTreeWidgetItem(items_[size_t(p)]);
        item->setText(0, tree_.caption(k));
        items_.push_back(item);
    }
    layout->addWidget(RzCheckTree1);
    auto* row = new QHBoxLayout;
    auto* suiButton1 = new QPushButton(QStringLiteral("保存"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    auto* suiButton2 = new QPushButton(QStringLiteral("退出"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    for (QPushButton* b : {suiButton1, suiButton2}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    layout->addLayout(row);
    resize(320, 520);
    tree_.load(rights);
    showTicks();
    connect(RzCheckTree1, &QTreeWidget::itemChanged, this, &Tright_form::itemChanged);
    onSignal(suiButton1, &QPushButton::clicked, this, &Tright_form::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tright_form::showTicks()
{
    showing_ = true;
    for (int k = 0; k < tree_.count(); ++k) {
        QTreeWidgetItem* item = items_[size_t(k)];
        switch (tree_.state(k)) {
        case RightsTree::State::NoBox:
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
    for (size_t k = 0; k < items_.size(); ++k)
        if (items_[k] == item)
            tree_.set(int(k), item->checkState(0) != Qt::Unchecked);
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
    try {
        saved = AdminStore(ctx_.dm).saveRights(userCode_, tree_.rightsString());
    } catch (const hb::Error&) {
        msg::error(this, QStringLiteral("数据保存失败，请检查网络后重试！"));
        return;
    }
    if (saved == 0) {
        msg::warning(this, QStringLiteral("该用户已被删除，权限没有保存！"));
        return;
    }
    msg::info(this, QStringLiteral("保存成功！"));
    accept();
}

} // namespace hb
