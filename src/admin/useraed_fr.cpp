#include "admin/useraed_fr.h"

#include "admin/adminstore.h"
#include "app/appstate.h"
#include "app/dmp.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace hb {

namespace {
QComboBox* combo(QWidget* parent, const char* name, const QStringList& choices, bool typed)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(typed);
    c->addItems(choices);
    return c;
}
} // namespace

Tuseraed_form::Tuseraed_form(AppContext& ctx, const QString& mode, const QString& serial, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), mode_(mode), serial_(serial)
{
    setObjectName(QStringLiteral("Tuseraed_form"));
    setWindowTitle(mode);
    auto* form = new QFormLayout(this);
    suiEdit1 = new QLineEdit(this);
    suiEdit1->setObjectName(QStringLiteral("suiEdit1"));
    suiEdit2 = new QLineEdit(this);
    suiEdit2->setObjectName(QStringLiteral("suiEdit2"));
    suiComboBox1 = combo(this, "suiComboBox1", {QStringLiteral("男"), QStringLiteral("女")}, false);
    suiComboBox2 = combo(this, "suiComboBox2", {}, true);
    suiComboBox3 = combo(this, "suiComboBox3", {}, true);
    suiComboBox4 = combo(this, "suiComboBox4", {QStringLiteral("允许"), QStringLiteral("不允许")}, false);
    form->addRow(QStringLiteral("编  码："), suiEdit1);
    form->addRow(QStringLiteral("姓  名："), suiEdit2);
    form->addRow(QStringLiteral("性  别："), suiComboBox1);
    form->addRow(QStringLiteral("部  门："), suiComboBox2);
    form->addRow(QStringLiteral("岗  位："), suiComboBox3);
    form->addRow(QStringLiteral("修改档案："), suiComboBox4);
    auto* row = new QHBoxLayout;
    auto* suiButton1 = new QPushButton(QStringLiteral("保存"), this);
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    auto* suiButton2 = new QPushButton(QStringLiteral("退出"), this);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    for (QPushButton* b : {suiButton1, suiButton2}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    form->addRow(row);
    setFixedSize(sizeHint().expandedTo(QSize(260, 220)));
    onSignal(suiButton1, &QPushButton::clicked, this, &Tuseraed_form::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &QDialog::reject);

    UserFields u;
    if (mode_ == QStringLiteral("修改"))
        u = AdminStore(ctx_.dm).user(serial_);
    else
        u = {QString(), QString(), QStringLiteral("男"), QString(), QString(), QStringLiteral("不允许")};
    suiEdit1->setText(u.code);
    suiEdit2->setText(u.name);
    suiComboBox1->setCurrentIndex(suiComboBox1->findText(u.sex));
    suiComboBox2->setCurrentText(u.department);
    suiComboBox3->setCurrentText(u.post);
    suiComboBox4->setCurrentIndex(suiComboBox4->findText(u.mayEdit));
}

void Tuseraed_form::suiButton1Click()
{
    const UserFields u{suiEdit1->text(), suiEdit2->text(), suiComboBox1->currentText(),
                       suiComboBox2->currentText(), suiComboBox3->currentText(), suiComboBox4->currentText()};
    AdminStore store(ctx_.dm);
    bool saved = true;
    try {
        if (mode_ == QStringLiteral("增加"))
            store.addUser(u);
        else
            saved = store.updateUser(serial_, u);
    } catch (const hb::Error&) {
        msg::error(this, QStringLiteral("数据保存失败，请检查网络后重试！"));
        return;
    }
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
