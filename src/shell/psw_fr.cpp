#include "shell/psw_fr.h"

#include "admin/adminstore.h"
#include "app/appstate.h"
#include "app/dmp.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/passwordstars.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace hb {

namespace {
QLineEdit* box(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
} // namespace

Tpsw_form::Tpsw_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("Tpsw_form"));
    setWindowTitle(QStringLiteral("口令修改"));
    auto* form = new QFormLayout(this);
    suiEdit4 = box(this, "suiEdit4");
    suiEdit5 = box(this, "suiEdit5");
    suiEdit1 = box(this, "suiEdit1");
    suiEdit2 = box(this, "suiEdit2");
    suiEdit3 = box(this, "suiEdit3");
    for (QLineEdit* e : {suiEdit4, suiEdit5}) {
        e->setReadOnly(true);
        e->setEnabled(false);
    }
    for (QLineEdit* e : {suiEdit1, suiEdit2, suiEdit3}) {
        e->setMaxLength(6);
        usePasswordStars(e);
    }
    form->addRow(QStringLiteral("助记码："), suiEdit4);
    form->addRow(QStringLiteral("姓名："), suiEdit5);
    form->addRow(QStringLiteral("旧口令："), suiEdit1);
    form->addRow(QStringLiteral("新口令："), suiEdit2);
    form->addRow(QStringLiteral("确  认："), suiEdit3);
    auto* buttons = new QHBoxLayout;
    auto* suiButton1 = new QPushButton(QStringLiteral("保存"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    auto* suiButton2 = new QPushButton(QStringLiteral("退出"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    for (QPushButton* b : {suiButton1, suiButton2}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    form->addRow(buttons);
    onSignal(suiButton1, &QPushButton::clicked, this, &Tpsw_form::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(sizeHint().expandedTo(QSize(280, 200)));

    suiEdit4->setText(ctx_.state.userCode);
    suiEdit5->setText(ctx_.state.userName);
}

void Tpsw_form::suiButton1Click()
{
    PasswordChange result;
    try {
        result = AdminStore(ctx_.dm).changePassword(suiEdit4->text(), suiEdit1->text(), suiEdit2->text(), suiEdit3->text());
    } catch (const hb::Error&) {
        msg::error(this, QStringLiteral("数据保存失败，请检查网络后重试！"));
        return;
    }
    switch (result) {
    case PasswordChange::NoUser:
        break;
    case PasswordChange::WrongOld:
        msg::error(this, QStringLiteral("旧口令错误，请重新输入！"));
        suiEdit1->clear();
        suiEdit1->setFocus();
        break;
    case PasswordChange::Mismatch:
        msg::warning(this, QStringLiteral("两次输入的口令不一致，请重新输入！"));
        suiEdit2->setFocus();
        break;
    case PasswordChange::Changed:
        msg::info(this, QStringLiteral("修改口令成功！"));
        break;
    }
}

} // namespace hb
