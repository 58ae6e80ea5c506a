#pragma once
#include <QLineEdit>

namespace hb {

// Makes a box hide its text as "*" for every character, whatever the skin's
// style would show (the masked input box).
void usePasswordStars(QLineEdit* box);

// A password box: shows "*" for every character. Windows made in Qt Designer
// promote their password boxes to it (the login, the screen lock, the
// password change, the gateway password of the settings).
class PasswordBox : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordBox(QWidget* parent = nullptr);
};

} // namespace hb
