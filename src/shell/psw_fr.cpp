/*
 * Changes the current user's password. The dialog opens with the state's user code and name filled
 * in. It passes the code, the old password and both new entries to AdminStore, then reacts to its
 * verdict.
 */
#include "shell/psw_fr.h"

#include "ui_psw_fr.h"

#include "admin/adminstore.h"
#include "app/appstate.h"
#include "app/dmp.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

namespace hb {

Tpsw_form::Tpsw_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tpsw_form>())
{
    ui->setupUi(this);
    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tpsw_form::suiButton1Click);
    connect(ui->suiButton2, &QPushButton::clicked, this, &QDialog::reject);

    ui->suiEdit4->setText(ctx_.state.userCode);
    ui->suiEdit5->setText(ctx_.state.userName);
}

Tpsw_form::~Tpsw_form() = default;

void Tpsw_form::suiButton1Click()
{
    PasswordChange result = PasswordChange::NoUser;
    // When guardSave returns false, the method ends here before result is read.
    if (!guardSave(this, [&] {
            result = AdminStore(ctx_.dm).changePassword(ui->suiEdit4->text(), ui->suiEdit1->text(),
                                                        ui->suiEdit2->text(), ui->suiEdit3->text());
        }))
        return;
    switch (result) {
    case PasswordChange::NoUser:
        // NoUser shows no message of its own here.
        break;
    case PasswordChange::WrongOld:
        msg::error(this, QStringLiteral("旧口令错误，请重新输入！"));
        ui->suiEdit1->clear();
        ui->suiEdit1->setFocus();
        break;
    case PasswordChange::Mismatch:
        msg::warning(this, QStringLiteral("两次输入的口令不一致，请重新输入！"));
        ui->suiEdit2->setFocus();
        break;
    case PasswordChange::Changed:
        // Only a stored change updates the state, using the code shown and the repeated new
        // password from suiEdit3.
        ctx_.state.passwordStored(ui->suiEdit4->text(), ui->suiEdit3->text());
        msg::info(this, QStringLiteral("修改口令成功！"));
        break;
    }
}

} // namespace hb
