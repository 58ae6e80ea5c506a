#include "shell/login_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "shell/commands.h"
#include "widgets/guard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

Tlogin_Form::Tlogin_Form(AppContext& ctx, QWidget* parent) : ModalDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("Tlogin_Form"));
    setWindowTitle(QStringLiteral("用户登录"));

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32));
    suiComboBox1 = new QComboBox(this);
    suiComboBox1->setObjectName(QStringLiteral("suiComboBox1"));
    suiComboBox1->setEditable(true);
    suiComboBox1->setInsertPolicy(QComboBox::NoInsert);
    suiComboBox1->setMinimumWidth(180);
    suiEdit1 = new QLineEdit(this);
    suiEdit1->setObjectName(QStringLiteral("suiEdit1"));
    suiEdit1->setEchoMode(QLineEdit::Password);
    suiButton1 = new QPushButton(QStringLiteral("确定"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    suiButton1->setAutoDefault(false);
    suiButton2 = new QPushButton(QStringLiteral("取消"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    suiButton2->setAutoDefault(false);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("升级"));
    SpeedButton2->setAutoRaise(true);
    SpeedButton2->setStyleSheet(QStringLiteral("color: gray;"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(SpeedButton2, 2, 0, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("请选择用户："), this), 0, 1);
    grid->addWidget(suiComboBox1, 0, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("请输入口令："), this), 1, 1);
    grid->addWidget(suiEdit1, 1, 2, 1, 2);
    grid->addWidget(suiButton1, 2, 2);
    grid->addWidget(suiButton2, 2, 3);
    setTabOrder(suiComboBox1, suiEdit1);
    setTabOrder(suiEdit1, suiButton1);
    setTabOrder(suiButton1, suiButton2);
    setFixedSize(sizeHint());

    onSignal(suiButton1, &QPushButton::clicked, this, &Tlogin_Form::suiButton1Click);
    onSignal(suiButton2, &QPushButton::clicked, this, &Tlogin_Form::suiButton2Click);
    onSignal(SpeedButton2, &QToolButton::clicked, this, &Tlogin_Form::SpeedButton2Click);
    guard(this, [this] { FormCreate(); });
}

void Tlogin_Form::FormCreate()
{
    data::Query users(ctx_.dm.DataBase);
    users.setSql(QStringLiteral("select * from USERS"));
    users.open();
    for (users.first(); !users.eof(); users.next())
        suiComboBox1->addItem(users.text(QStringLiteral("姓名")));
    suiComboBox1->setCurrentIndex(suiComboBox1->count() > 0 ? 0 : -1);
}

void Tlogin_Form::showEvent(QShowEvent* event)
{
    ModalDialog::showEvent(event);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    suiComboBox1->setFocus();
}

bool Tlogin_Form::FormKeyPress(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return true;
    }
    return false;
}

void Tlogin_Form::suiButton1Click()
{
    const QString name = suiComboBox1->currentText();
    const QString password = suiEdit1->text();
    if (name == QLatin1String("ADMIN") && password == QLatin1String("plumox")) {
        ctx_.state.userName = QStringLiteral("管理员");
        accept();
        return;
    }
    data::Query q(ctx_.dm.DataBase);
    q.setSql(QStringLiteral("select * from users where 姓名=:xm and 口令=:ps"));
    q.setParam(QStringLiteral("xm"), name.trimmed());
    q.setParam(QStringLiteral("ps"), password.trimmed());
    q.open();
    if (q.recordCount() != 1) {
        msg::error(this, QStringLiteral("您的用户名或口令不正确，请重输！"));
        suiEdit1->setFocus();
        return;
    }
    AppState& s = ctx_.state;
    s.userCode = q.text(QStringLiteral("助记码"));
    s.userName = q.text(QStringLiteral("姓名"));
    s.department = q.text(QStringLiteral("部门"));
    s.password = q.text(QStringLiteral("口令"));
    s.mayEdit = q.text(QStringLiteral("修改档案"));
    loadright();
    accept();
}

// The rights are looked up by the name as typed, not trimmed.
void Tlogin_Form::loadright()
{
    data::Query q(ctx_.dm.DataBase);
    q.setSql(QStringLiteral("select * from users where 姓名=:xm"));
    q.setParam(QStringLiteral("xm"), suiComboBox1->currentText());
    q.open();
    rights_ = q.recordCount() > 0 ? q.text(QStringLiteral("权限")) : QString();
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
