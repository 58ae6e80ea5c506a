#pragma once
#include "widgets/modaldialog.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
struct AppContext;

// The login: lists the users, checks name and password, fills the
// application state and hands the user's rights string to the main window.
class Tlogin_Form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tlogin_Form(AppContext& ctx, QWidget* parent = nullptr);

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
    bool FormKeyPress(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void loadright();

    AppContext& ctx_;
    QComboBox* suiComboBox1;
    QLineEdit* suiEdit1;
    QPushButton* suiButton1;
    QPushButton* suiButton2;
    QToolButton* SpeedButton2;
    QString rights_;
    bool rightsLoaded_ = false;
};
