#include "shell/login_fr.h"

#include "ui_login_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "app/users.h"
#include "shell/commands.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QCompleter>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>

namespace hb {

Tlogin_Form::Tlogin_Form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tlogin_Form>())
{
    ui->setupUi(this);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
    // Names are matched with their case: the completer and the box's own
    // matching (on Enter and when the focus leaves) follow the completer's
    // case sensitivity, so "ADMIN" never turns into the listed "admin".
    ui->suiComboBox1->completer()->setCaseSensitivity(Qt::CaseSensitive);
    setFixedSize(sizeHint());

    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tlogin_Form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tlogin_Form::suiButton2Click);
    onSignal(ui->SpeedButton2, &QToolButton::clicked, this, &Tlogin_Form::SpeedButton2Click);
    guard(this, [this] { FormCreate(); });
}

Tlogin_Form::~Tlogin_Form() = default;

void Tlogin_Form::FormCreate()
{
    ui->suiComboBox1->addItems(Users(ctx_.dm.DataBase).names());
    ui->suiComboBox1->setCurrentIndex(ui->suiComboBox1->count() > 0 ? 0 : -1);
}

void Tlogin_Form::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ui->suiComboBox1->setFocus();
}

bool Tlogin_Form::FormKeyPress(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return true;
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}

void Tlogin_Form::suiButton1Click()
{
    const QString name = ui->suiComboBox1->currentText();
    const QString password = ui->suiEdit1->text();
    if (Users::isBuiltInAdministrator(name, password)) {
        Users::fillBuiltInAdministrator(ctx_.state);
        loggedIn();
        return;
    }
    const std::optional<LoginUser> user = Users(ctx_.dm.DataBase).check(name, password);
    if (!user) {
        msg::error(this, QStringLiteral("您的用户名或口令不正确，请重输！"));
        ui->suiEdit1->setFocus();
        return;
    }
    ctx_.state.login(*user);
    loadright();
    loggedIn();
}

void Tlogin_Form::loggedIn()
{
    // The connection works for this user from now on (on the database
    // server, the send list is this user's own). A connection that broke
    // meanwhile learns it again when it reconnects.
    try {
        ctx_.dm.DataBase.setOperator(ctx_.state.userName);
    } catch (const hb::Error&) {
    }
    accept();
}

// The rights are looked up by the name as the password check read it.
void Tlogin_Form::loadright()
{
    rights_ = Users(ctx_.dm.DataBase).rights(ui->suiComboBox1->currentText());
    rightsLoaded_ = true;
    emit rightsApplied(rights_);
}

void Tlogin_Form::suiButton2Click()
{
    reject();
}

void Tlogin_Form::SpeedButton2Click()
{
    commands::run(QStringLiteral("N28"), this, ctx_);
}

} // namespace hb
