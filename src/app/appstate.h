#pragma once
#include <QString>

namespace hb {

// The login values: those of the USERS row the user logged in with.
struct LoginUser {
    QString userCode;   // 助记码
    QString userName;   // 姓名
    QString department; // 部门
    QString password;   // 口令
    QString mayEdit;    // 修改档案
};

// Values held for the whole run and never saved: the logged-in user, the
// copies of settings made at start-up, and what one window hands to a window
// opened later. Nothing here is cleared when a window closes.
struct AppState : LoginUser {

    // The code of the user who logged in. userCode starts with it and then
    // follows the user list's selection; this one never changes.
    QString loginCode;

    // Takes the values of the user who logged in.
    void login(const LoginUser& user)
    {
        static_cast<LoginUser&>(*this) = user;
        loginCode = user.userCode;
    }

    // A password was stored for the user of code: when that is the user who
    // logged in, the lock and the restore check the new one from now on.
    void passwordStored(const QString& code, const QString& newPassword)
    {
        if (!loginCode.isEmpty() && code == loginCode)
            password = newPassword;
    }

    // Copies of config.ini made at start-up.
    QString companyName;     // gs
    QString archiveNumber;   // bh: the archive number the next vehicle receives
    QString background;      // bj
    QString gatewayAccount;  // dzh, unscrambled
    QString gatewayPassword; // dmm, unscrambled
    QString path;
    QString ys;
    qint16 smsPort = 0;
    QString smsNumber;
    QString smsSpeed;

    // The sentence the next operation-log entry records.
    QString pendingLog;

    // Cross-window values.
    QString SelectedSerial;
    QString SelectedPractitionerName;
    QString PickedVehicleSerial;
    QString PickedVehiclePlate;
    QString PickedVehicleOwner;
    QString PickedTemplateText;
    QString ReminderPeriod;

    // Editors open read-only for users who may not change records.
    bool readOnly() const { return mayEdit == QStringLiteral("不允许"); }
};

// The application title: the main window's caption is the company name,
// this title and " 正式版".
inline QString applicationTitle()
{
    return QStringLiteral("货运车辆管理系统");
}

} // namespace hb
