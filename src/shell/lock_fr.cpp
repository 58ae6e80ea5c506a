#include "shell/lock_fr.h"

#include "ui_lock_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QStyle>

namespace hb {

Tlock_form::Tlock_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tlock_form>())
{
    ui->setupUi(this);
    // Without a frame: a window manager shows the minimise, maximise and
    // close buttons of any framed window whose functions the program does
    // not restrict, and Qt cannot restrict them. The lock covers the main
    // window anyway; its caption stays the window's title.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tlock_form::suiButton1Click);
}

Tlock_form::~Tlock_form() = default;

void Tlock_form::suiButton1Click()
{
    if (ui->suiEdit1->text().trimmed() == ctx_.state.password.trimmed()) {
        unlocked_ = true;
        accept();
        return;
    }
    msg::error(this, QStringLiteral("口令不对，无法解除锁定！"));
    ui->suiEdit1->setFocus();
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
    ui->suiEdit1->setFocus();
}

} // namespace hb
