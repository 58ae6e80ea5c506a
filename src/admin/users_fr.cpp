/*
 * Shows every row of the users table in a grid and lets the administrator add, edit and delete
 * users, clear a password, and open the rights editor and the password change. The highlighted row
 * drives three things: the window caption, the application state's userCode and the rights string
 * kept for the rights editor. GridSelection's changed signal runs ADOQuery1AfterScroll, which
 * updates that state and reloads the rights through AdminStore. The add, edit and delete handlers
 * reload the whole list when they finish. The clear-password and password buttons act on the
 * state's userCode rather than reading the grid row themselves.
 */
#include "admin/users_fr.h"

#include "ui_users_fr.h"

#include "admin/adminstore.h"
#include "admin/right_fr.h"
#include "admin/useraed_fr.h"
#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "widgets/datagrid.h"
#include "widgets/gridselection.h"
#include "widgets/guard.h"
#include "widgets/msg.h"

#include <utility>

namespace hb {

namespace {
const QString Caption = QStringLiteral("用户权限管理      当前用户：");
}

Tusers_form::Tusers_form(AppContext& ctx, std::function<void(QWidget*)> passwordWindow, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), passwordWindow_(std::move(passwordWindow)), ui(std::make_unique<Ui::Tusers_form>())
{
    ui->setupUi(this);
    // Pairing each button with its member handler lets one loop connect all six; the close button
    // is connected on its own, straight to reject.
    const std::pair<QToolButton*, void (Tusers_form::*)()> buttons[] = {
        {ui->SpeedButton4, &Tusers_form::SpeedButton4Click}, {ui->SpeedButton2, &Tusers_form::SpeedButton2Click},
        {ui->SpeedButton5, &Tusers_form::SpeedButton5Click}, {ui->SpeedButton3, &Tusers_form::SpeedButton3Click},
        {ui->SpeedButton18, &Tusers_form::SpeedButton18Click}, {ui->SpeedButton1, &Tusers_form::SpeedButton1Click},
    };
    for (const auto& [button, handler] : buttons)
        onSignal(button, &QToolButton::clicked, this, handler);
    connect(ui->SpeedButton8, &QToolButton::clicked, this, &QDialog::reject);

    // The query is a child of the dialog, so Qt deletes it in the base destructor, after the
    // destructor body has already removed the grid.
    ADOQuery1 = new data::Query(ctx_.dm.DataBase, this);
    ui->cxGrid1->setQuery(ADOQuery1);
    QList<GridColumn> columns;
    for (const char* field : {"助记码", "姓名", "性别", "部门", "岗位", "修改档案"}) {
        GridColumn c;
        c.field = QString::fromUtf8(field);
        columns << c;
    }
    // Only the code column gets a caption of its own; the other five columns keep just their field
    // names.
    columns[0].caption = QStringLiteral("编码");
    ui->cxGrid1->setColumns(columns);
    FooterCell count;
    count.field = columns[0].field;
    ui->cxGrid1->setFooter({count});
    // The selection is keyed by the 序列号 column. Edit and delete pass key() to the store, while
    // text() reads the display columns such as 助记码 and 姓名.
    selection_ = new GridSelection(ui->cxGrid1, QStringLiteral("序列号"));
    onSignal(selection_, &GridSelection::changed, this, &Tusers_form::ADOQuery1AfterScroll);
    // The list is loaded before showCaption, which falls back to the state's userCode while no row
    // is highlighted.
    loaddb();
    showCaption();
}

Tusers_form::~Tusers_form()
{
    delete ui->cxGrid1; // before the query it shows
}

void Tusers_form::loaddb()
{
    // Closing first lets the same query object be reopened. Each call reruns the full select,
    // which is how add, edit and delete show their results.
    ADOQuery1->close();
    ADOQuery1->setSql(QStringLiteral("select * from users "));
    ADOQuery1->open();
}

QString Tusers_form::selectedCode() const
{
    return selection_->text(QStringLiteral("助记码"));
}

// Before any row is highlighted the caption names the application state's
// user code, as the list opened with.
void Tusers_form::showCaption()
{
    setWindowTitle(Caption + (selection_->isEmpty() ? ctx_.state.userCode : selection_->text(QStringLiteral("姓名"))));
}

// A non-empty selection overwrites the state's userCode, so later commands act on that user. An
// empty selection clears the rights but leaves userCode as it was.
void Tusers_form::ADOQuery1AfterScroll()
{
    if (!selection_->isEmpty()) {
        ctx_.state.userCode = selectedCode();
        rights_ = AdminStore(ctx_.dm).rightsOf(selectedCode());
    } else {
        rights_.clear();
    }
    showCaption();
}

void Tusers_form::SpeedButton4Click()
{
    // The empty key opens the editor for a new user. The list is reloaded after the modal editor
    // closes, whether or not anything was saved.
    openModal<Tuseraed_form>(this, ctx_, QStringLiteral("增加"), QString());
    loaddb();
}

void Tusers_form::SpeedButton2Click()
{
    if (selection_->isEmpty())
        return;
    // Protected users are refused before the editor opens.
    if (AdminStore::isProtected(selectedCode())) {
        msg::error(this, QStringLiteral("超级管理员不允许修改！"));
        return;
    }
    openModal<Tuseraed_form>(this, ctx_, QStringLiteral("修改"), selection_->key());
    loaddb();
}

void Tusers_form::SpeedButton5Click()
{
    if (selection_->isEmpty())
        return;
    const QString code = selectedCode();
    if (AdminStore::isProtected(code)) {
        msg::error(this, QStringLiteral("超级管理员不允许删除！"));
        return;
    }
    // Nothing is deleted unless the user confirms the question built from the name and the code.
    if (!msg::ask(this, AdminStore::deleteQuestion(selection_->text(QStringLiteral("姓名")), code)))
        return;
    // The list is reloaded either way. A false result from deleteUser is shown as a warning only
    // after that reload.
    const bool deleted = AdminStore(ctx_.dm).deleteUser(selection_->key());
    // No later command acts on a user who is gone.
    if (ctx_.state.userCode == code)
        ctx_.state.userCode.clear();
    loaddb();
    if (!deleted)
        msg::warning(this, QStringLiteral("该用户已被删除！"));
}

void Tusers_form::SpeedButton3Click()
{
    if (!msg::ask(this, QStringLiteral("是否要清空 ") + ctx_.state.userCode + QStringLiteral(" 的口令？")))
        return;
    if (ctx_.state.userCode.isEmpty()) {
        msg::warning(this, QStringLiteral("请先选择一个要授权的用户！"));
        return;
    }
    // Only a logged-in user named 管理员 clears the password. passwordStored then replaces the
    // state's password only when the cleared code is the login code.
    if (ctx_.state.userName == QStringLiteral("管理员")) {
        AdminStore(ctx_.dm).clearPassword(ctx_.state.userCode);
        ctx_.state.passwordStored(ctx_.state.userCode, QString());
        msg::warning(this, QStringLiteral("密码清空成功！"));
    } else if (AdminStore::isProtected(ctx_.state.userCode)) {
        msg::error(this, QStringLiteral("不能对管理员执行此操作！"));
    }
}

void Tusers_form::SpeedButton18Click()
{
    // The rights shown and saved are those of the user highlighted, whom the
    // editor's caption names.
    const QString code = selectedCode();
    // The code is read before the emptiness test; either an empty selection or an empty code stops
    // here.
    if (selection_->isEmpty() || code.isEmpty()) {
        msg::warning(this, QStringLiteral("请先选择一个要授权的用户！"));
        return;
    }
    openModal<Tright_form>(this, ctx_, code, AdminStore::userLabel(selection_->text(QStringLiteral("姓名")), code),
                           rights_);
    // The rights are read again from the store after the modal editor closes, so rights_ matches
    // what the store now holds.
    rights_ = AdminStore(ctx_.dm).rightsOf(code);
}

void Tusers_form::SpeedButton1Click()
{
    // The password window is opened by the callback supplied to the constructor, with this dialog
    // as its parent.
    if (ctx_.state.userCode.isEmpty()) {
        msg::warning(this, QStringLiteral("请先选择一个要授权的用户！"));
        return;
    }
    passwordWindow_(this);
}

} // namespace hb
