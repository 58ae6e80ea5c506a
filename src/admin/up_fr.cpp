/*
 * Runs the schema upgrade, opens the SQL console and clears every photo, through AdminStore and
 * Tsql_form. The console and photo buttons work only when the app state holds a user name.
 */
#include "admin/up_fr.h"

#include "ui_up_fr.h"

#include "admin/adminstore.h"
#include "admin/sql_fr.h"
#include "app/appstate.h"
#include "app/dmp.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

namespace hb {

Tup_form::Tup_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tup_form>())
{
    ui->setupUi(this);

    // nobody logged in: the console would show every password
    const bool loggedIn = !ctx_.state.userName.isEmpty();
    ui->suiButton4->setEnabled(loggedIn);
    ui->suiButton5->setEnabled(loggedIn);

    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tup_form::suiButton1Click);
    onSignal(ui->suiButton4, &QPushButton::clicked, this, &Tup_form::suiButton4Click);
    onSignal(ui->suiButton5, &QPushButton::clicked, this, &Tup_form::suiButton5Click);
    connect(ui->suiButton, &QPushButton::clicked, this, &QDialog::reject);
}

Tup_form::~Tup_form() = default;

void Tup_form::suiButton1Click()
{
    // False means the column was already there and nothing changed.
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
    // Declining the warning leaves the photos untouched.
    if (!msg::askWarning(this, QStringLiteral("确定要清空所有照片吗，清空后不可复原！")))
        return;
    // Clears the photos of every vehicle and compacts the file afterwards.
    AdminStore(ctx_.dm).clearPhotos();
    msg::info(this, QStringLiteral("照片清除完成！"));
}

} // namespace hb
