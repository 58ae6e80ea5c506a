#include "admin/up_fr.h"

#include "admin/adminstore.h"
#include "admin/sql_fr.h"
#include "app/appstate.h"
#include "app/dmp.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace hb {

namespace {
QPushButton* button(QWidget* parent, const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

Tup_form::Tup_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("Tup_form"));
    setWindowTitle(QStringLiteral("升级数据结构"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("软件在线升级后，因为有的升级需要更改数据结构，请在线升级完"), this));
    layout->addWidget(new QLabel(QStringLiteral("软件后，再执行相应的结构升级才可以正常使用。"), this));
    auto* row = new QHBoxLayout;
    auto* name = new QLineEdit(QStringLiteral("修改权限"), this);
    name->setReadOnly(true);
    auto* suiButton1 = button(this, QStringLiteral("执行升级"), "suiButton1");
    row->addWidget(name);
    row->addWidget(suiButton1);
    auto* cxImage1 = new QLabel(this);
    cxImage1->setObjectName(QStringLiteral("cxImage1"));
    cxImage1->setFixedSize(32, 32);
    row->addWidget(cxImage1);
    layout->addLayout(row);
    auto* bottom = new QHBoxLayout;
    auto* suiButton4 = button(this, QStringLiteral("sql管理"), "suiButton4");
    auto* suiButton5 = button(this, QStringLiteral("清照片"), "suiButton5");
    auto* suiButton = button(this, QStringLiteral("退出"), "suiButton");
    bottom->addWidget(suiButton4);
    bottom->addWidget(suiButton5);
    bottom->addStretch();
    bottom->addWidget(suiButton);
    layout->addLayout(bottom);
    setFixedSize(sizeHint().expandedTo(QSize(420, 160)));

    // nobody logged in: the console would show every password
    const bool loggedIn = !ctx_.state.userName.isEmpty();
    suiButton4->setEnabled(loggedIn);
    suiButton5->setEnabled(loggedIn);

    onSignal(suiButton1, &QPushButton::clicked, this, &Tup_form::suiButton1Click);
    onSignal(suiButton4, &QPushButton::clicked, this, &Tup_form::suiButton4Click);
    onSignal(suiButton5, &QPushButton::clicked, this, &Tup_form::suiButton5Click);
    connect(suiButton, &QPushButton::clicked, this, &QDialog::reject);
}

void Tup_form::suiButton1Click()
{
    if (AdminStore(ctx_.dm).upgrade())
        msg::info(this, QStringLiteral("数据库升级成功！"));
    else
        msg::error(this, QStringLiteral("数据库已经级过了，不能重复操作！！"));
}

void Tup_form::suiButton4Click()
{
    openModal<Tsql_form>(this, ctx_);
}

void Tup_form::suiButton5Click()
{
    if (!msg::ask(this, QStringLiteral("确定要清空所有照片吗，清空后不可复原！")))
        return;
    AdminStore(ctx_.dm).clearPhotos();
    msg::info(this, QStringLiteral("照片清除完成！"));
}

} // namespace hb
