/*
 * Adds a user or edits one, depending on the mode text it is given. The stored or default fields
 * are copied into the widgets on construction and read back into a UserFields on save. Only the
 * mode "增加" adds a user; every other mode saves through updateUser.
 */
#include "admin/useraed_fr.h"

#include "ui_useraed_fr.h"

#include "admin/adminstore.h"
#include "app/appstate.h"
#include "app/dmp.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QComboBox>

namespace hb {

namespace {

// A stored value that is not one of the box's choices ("未知", an empty
// 修改档案) is shown as an extra choice, so that a save without a change
// keeps it instead of blanking it.
void showChoice(QComboBox* box, const QString& value)
{
    // For example, a stored sex "未知" that is not among the choices is appended and selected.
    int index = box->findText(value);
    if (index < 0) {
        box->addItem(value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

Tuseraed_form::Tuseraed_form(AppContext& ctx, const QString& mode, const QString& serial, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), mode_(mode), serial_(serial), ui(std::make_unique<Ui::Tuseraed_form>())
{
    ui->setupUi(this);
    setWindowTitle(mode);
    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tuseraed_form::suiButton1Click);
    connect(ui->suiButton2, &QPushButton::clicked, this, &QDialog::reject);

    UserFields u;
    // Only "修改" reads the stored user; any other mode starts from the defaults 男 and 不允许.
    if (mode_ == QStringLiteral("修改"))
        u = AdminStore(ctx_.dm).user(serial_);
    else
        u = {QString(), QString(), QStringLiteral("男"), QString(), QString(), QStringLiteral("不允许")};
    ui->suiEdit1->setText(u.code);
    ui->suiEdit2->setText(u.name);
    showChoice(ui->suiComboBox1, u.sex);
    // Department and post are set through setCurrentText rather than showChoice.
    ui->suiComboBox2->setCurrentText(u.department);
    ui->suiComboBox3->setCurrentText(u.post);
    showChoice(ui->suiComboBox4, u.mayEdit);
}

Tuseraed_form::~Tuseraed_form() = default;

void Tuseraed_form::suiButton1Click()
{
    const UserFields u{ui->suiEdit1->text(), ui->suiEdit2->text(), ui->suiComboBox1->currentText(),
                       ui->suiComboBox2->currentText(), ui->suiComboBox3->currentText(), ui->suiComboBox4->currentText()};
    AdminStore store(ctx_.dm);
    // saved starts true because addUser gives no such flag; only updateUser can make it false.
    bool saved = true;
    const bool ran = guardSave(this, [&] {
        if (mode_ == QStringLiteral("增加"))
            store.addUser(u);
        else
            saved = store.updateUser(serial_, u);
    });
    // guardSave returning false leaves the dialog open with no message.
    if (!ran)
        return;
    if (!saved) {
        msg::warning(this, QStringLiteral("该用户已被删除，没有保存！"));
        return;
    }
    if (mode_ == QStringLiteral("增加"))
        msg::info(this, QStringLiteral("用户增加成功，请给增加的用户赋权限并设定密码后才可正常使用！"));
    else
        msg::info(this, QStringLiteral("数据保存成功！"));
    accept();
}

} // namespace hb
