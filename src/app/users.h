#pragma once
#include "app/appstate.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace hb {

namespace data {
class Database;
}

// The user table as the login reads it. Names are compared exactly: upper
// and lower case matter everywhere.
class Users {
public:
    explicit Users(data::Database& db) : db_(db) {}

    // 姓名 of every row, in table order (duplicates kept).
    QStringList names() const;

    // "ADMIN" with "plumox", both exactly as typed: logs in without the table.
    static bool isBuiltInAdministrator(const QString& name, const QString& password);
    // Fills the state for the built-in administrator: user name "管理员",
    // nothing else.
    static void fillBuiltInAdministrator(AppState& state);

    // The one row with this name and password, both without leading and
    // trailing blanks; none when no row or more than one row matches.
    std::optional<LoginUser> check(const QString& name, const QString& password) const;

    // 权限 of the first row with this name, without leading and trailing
    // blanks as check() reads it (a name typed with a blank logs in with its
    // rights); empty when there is none.
    QString rights(const QString& name) const;

private:
    data::Database& db_;
};

} // namespace hb
