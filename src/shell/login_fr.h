#pragma once
#include "widgets/modaldialog.h"

#include <QString>
#include <memory>

namespace Ui {
class Tlogin_Form;
}

namespace hb {

struct AppContext;

// The login: lists the users, checks name and password, fills the
// application state and hands the user's rights string to the main window.
// User names keep their case from the box to the check.
class Tlogin_Form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tlogin_Form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tlogin_Form() override;

    // Set by a successful normal login; the built-in administrator gets none.
    bool rightsLoaded() const { return rightsLoaded_; }
    QString rights() const { return rights_; }

    void suiButton1Click(); // log in
    void suiButton2Click(); // cancel
    void SpeedButton2Click(); // upgrade

signals:
    // loadright: the rights string of the logged-in user.
    void rightsApplied(const QString& rights);

protected:
    // Enter moves to the next control; Esc does nothing (cancelling is "取消").
    bool FormKeyPress(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void loadright();
    void loggedIn(); // accepts the dialog for the user now in the state

    AppContext& ctx_;
    std::unique_ptr<Ui::Tlogin_Form> ui;
    QString rights_;
    bool rightsLoaded_ = false;
};

} // namespace hb
