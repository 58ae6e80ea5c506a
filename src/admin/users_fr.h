#pragma once
#include "widgets/modaldialog.h"

#include <functional>
#include <memory>

namespace Ui {
class Tusers_form;
}

namespace hb {

struct AppContext;
namespace data {
class Query;
}

// The user list: adds, edits and deletes users, clears a password, and opens
// the rights editor and the password change for the chosen user.
class GridSelection;

class Tusers_form : public ModalDialog {
    Q_OBJECT
public:
    // passwordWindow opens the password change (a window of the shell).
    Tusers_form(AppContext& ctx, std::function<void(QWidget*)> passwordWindow, QWidget* parent = nullptr);
    ~Tusers_form() override;

    void loaddb();
    void SpeedButton4Click();  // 增加
    void SpeedButton2Click();  // 修改
    void SpeedButton5Click();  // 删除
    void SpeedButton3Click();  // 清密码
    void SpeedButton18Click(); // 权限
    void SpeedButton1Click();  // 口令

private:
    // The highlighted user is the user the list acts on: the caption, the
    // application state's user code and the rights kept follow it.
    void ADOQuery1AfterScroll();
    void showCaption();
    QString selectedCode() const;

    AppContext& ctx_;
    std::function<void(QWidget*)> passwordWindow_;
    std::unique_ptr<Ui::Tusers_form> ui;
    data::Query* ADOQuery1;
    GridSelection* selection_;
    QString rights_;
};

} // namespace hb
