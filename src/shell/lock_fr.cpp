#include "shell/lock_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/passwordstars.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace hb {

Tlock_form::Tlock_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("Tlock_form"));
    setWindowTitle(QStringLiteral("锁定"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    picture->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(picture);
    for (const QString& line : {QStringLiteral("暂时离开一会，服务系统已被锁定"), QStringLiteral("若要进入系统，请输入密码解除锁定")}) {
        auto* l = new QLabel(line, this);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(new QLabel(QStringLiteral("密码："), this));
    suiEdit1 = new QLineEdit(this);
    suiEdit1->setObjectName(QStringLiteral("suiEdit1"));
    suiEdit1->setMaxLength(6);
    usePasswordStars(suiEdit1);
    row->addWidget(suiEdit1);
    auto* suiButton1 = new QPushButton(QStringLiteral("解除锁定"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton1->setAutoDefault(false);
    row->addWidget(suiButton1);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    onSignal(suiButton1, &QPushButton::clicked, this, &Tlock_form::suiButton1Click);
    resize(420, 240);
}

void Tlock_form::suiButton1Click()
{
    if (suiEdit1->text().trimmed() == ctx_.state.password.trimmed()) {
        unlocked_ = true;
        accept();
        return;
    }
    msg::error(this, QStringLiteral("口令不对，无法解除锁定！"));
    suiEdit1->setFocus();
}

void Tlock_form::reject()
{
    // only the right password ends the lock
}

bool Tlock_form::FormKeyPress(QKeyEvent* event)
{
    // Esc does nothing; Enter moves on as everywhere
    return event->key() == Qt::Key_Escape || ModalDialog::FormKeyPress(event);
}

void Tlock_form::closeEvent(QCloseEvent* event)
{
    if (unlocked_)
        event->accept();
    else
        event->ignore();
}

void Tlock_form::showEvent(QShowEvent* event)
{
    // cover the main window
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        setGeometry(main->geometry());
    ModalDialog::showEvent(event);
    suiEdit1->setFocus();
}

} // namespace hb
