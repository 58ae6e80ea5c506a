/*
 * Reads the USERS table through a fresh data::Query on every call, with no caching. names() lists
 * the 姓名 column. check() looks up a row by name and password. rights() reads the 权限 column. The
 * built-in administrator is recognised without the table.
 */
#include "app/users.h"

#include "app/appstate.h"
#include "data/query.h"

namespace hb {

QStringList Users::names() const
{
    data::Query q(db_);
    q.setSql(QStringLiteral("select * from USERS"));
    q.open();
    QStringList out;
    // Visits every row in query order.
    for (q.first(); !q.eof(); q.next())
        out << q.text(QStringLiteral("姓名"));
    return out;
}

bool Users::isBuiltInAdministrator(const QString& name, const QString& password)
{
    return name == QLatin1String("ADMIN") && password == QLatin1String("plumox");
}

// Sets only userName; every other field of the state is left as it was.
void Users::fillBuiltInAdministrator(AppState& state)
{
    state.userName = QStringLiteral("管理员");
}

std::optional<LoginUser> Users::check(const QString& name, const QString& password) const
{
    data::Query q(db_);
    // Name and password go in as named parameters after trimming.
    q.setSql(QStringLiteral("select * from users where 姓名=:xm and 口令=:ps"));
    q.setParam(QStringLiteral("xm"), name.trimmed());
    q.setParam(QStringLiteral("ps"), password.trimmed());
    q.open();
    // Only a single match logs in: no row means a wrong name or password, and two identical rows
    // also fail.
    if (q.recordCount() != 1)
        return std::nullopt;
    // Fills LoginUser's members in declaration order from these five columns.
    return LoginUser{q.text(QStringLiteral("助记码")), q.text(QStringLiteral("姓名")), q.text(QStringLiteral("部门")),
                     q.text(QStringLiteral("口令")), q.text(QStringLiteral("修改档案"))};
}

QString Users::rights(const QString& name) const
{
    data::Query q(db_);
    q.setSql(QStringLiteral("select * from users where 姓名=:xm"));
    q.setParam(QStringLiteral("xm"), name.trimmed());
    q.open();
    // Reads 权限 from the row the query stands on after open; empty when no row matched.
    return q.recordCount() > 0 ? q.text(QStringLiteral("权限")) : QString();
}

} // namespace hb
