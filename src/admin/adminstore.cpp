#include "admin/adminstore.h"

#include "app/dmp.h"
#include "data/keyedrows.h"
#include "data/query.h"
#include "data/statement.h"
#include "util/pub.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <sqlite3.h>

namespace hb {

namespace {

QString field(const char* name)
{
    return QString::fromUtf8(name);
}

void bindUser(data::Query& q, const UserFields& u)
{
    q.setParam(QStringLiteral("dm"), u.code);
    q.setParam(QStringLiteral("xm"), u.name);
    q.setParam(QStringLiteral("xb"), u.sex);
    q.setParam(QStringLiteral("bm"), u.department);
    q.setParam(QStringLiteral("gw"), u.post);
    q.setParam(QStringLiteral("xg"), u.mayEdit);
}

int execute(data::Database& db, const QString& sql, const QString& code = QString(), const QString& value = QString())
{
    data::Query q(db);
    q.setSql(sql);
    if (sql.contains(QLatin1String(":dm")))
        q.setParam(QStringLiteral("dm"), code);
    if (sql.contains(QLatin1String(":v")))
        q.setParam(QStringLiteral("v"), value);
    return q.execute();
}

// A statement run on the engine as it stands (no dialect), one text parameter.
void runRaw(data::Database& db, const char* sql, const QString& parameter)
{
    data::Statement st(db, QString::fromUtf8(sql));
    if (st.parameterCount() > 0)
        st.bind(1, parameter);
    st.run();
}

bool isLegacyAccess(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(64);
    return head.contains("Standard Jet DB") || head.contains("Standard ACE DB");
}

} // namespace

data::Database& AdminStore::db() const
{
    return dm_.DataBase;
}

UserFields AdminStore::user(const QString& serial) const
{
    data::Query q(db());
    q.setSql(QStringLiteral("select * from USERS where 序列号=:s"));
    q.setParam(QStringLiteral("s"), serial);
    q.open();
    if (q.recordCount() == 0)
        return {};
    return {q.text(field("助记码")), q.text(field("姓名")), q.text(field("性别")),
            q.text(field("部门")), q.text(field("岗位")), q.text(field("修改档案"))};
}

QString AdminStore::userLabel(const QString& name, const QString& code)
{
    return name + QStringLiteral("（") + code + QStringLiteral("）");
}

QString AdminStore::deleteQuestion(const QString& name, const QString& code)
{
    return QStringLiteral("确定要删除此条记录吗？\n用户：") + userLabel(name, code);
}

QString AdminStore::rightsOf(const QString& code) const
{
    data::Query q(db());
    q.setSql(QStringLiteral("select * from users where 助记码=:dm"));
    q.setParam(QStringLiteral("dm"), code);
    q.open();
    return q.recordCount() > 0 ? q.text(field("权限")) : QString();
}

QString AdminStore::addUser(const UserFields& u)
{
    data::Transaction t(db());
    // A serial another user already has is drawn again: the serial is the key.
    const QString serial = data::KeyedRows(db(), QStringLiteral("USERS")).freshSerial([] { return pub::RandomLetters(3); });
    data::Query q(db());
    q.setSql(QStringLiteral("insert into USERS (序列号,助记码,姓名,口令,性别,权限,部门,岗位,修改档案) "
                            "values (:ser,:dm,:xm,'',:xb,'',:bm,:gw,:xg)"));
    q.setParam(QStringLiteral("ser"), serial);
    bindUser(q, u);
    q.execute();
    t.commit();
    return serial;
}

bool AdminStore::updateUser(const QString& serial, const UserFields& u)
{
    data::Transaction t(db());
    data::Query stored(db());
    stored.setSql(QStringLiteral("select * from USERS where 序列号=:ser"));
    stored.setParam(QStringLiteral("ser"), serial);
    stored.open();
    if (stored.recordCount() == 0)
        return false;
    // Only what differs from the stored text is written: a value the editor
    // shows unchanged (an empty 修改档案, a 性别 outside its list) stays as
    // it is stored, NULL included.
    const std::pair<const char*, QString> columns[] = {{"助记码", u.code},       {"姓名", u.name},
                                                       {"性别", u.sex},         {"部门", u.department},
                                                       {"岗位", u.post},        {"修改档案", u.mayEdit}};
    QStringList sets;
    QVariantList values;
    for (const auto& [column, value] : columns) {
        const QString name = QString::fromUtf8(column);
        if (stored.text(name) == value)
            continue;
        sets << name + QStringLiteral("=:v%1").arg(sets.size());
        values << value;
    }
    if (!sets.isEmpty()) {
        data::Query q(db());
        q.setSql(QStringLiteral("update USERS set %1 where 序列号=:ser").arg(sets.join(QLatin1Char(','))));
        for (qsizetype i = 0; i < values.size(); ++i)
            q.setParam(QStringLiteral("v%1").arg(i), values[i]);
        q.setParam(QStringLiteral("ser"), serial);
        q.execute();
    }
    t.commit();
    return true;
}

bool AdminStore::deleteUser(const QString& serial)
{
    data::Transaction t(db());
    data::Query q(db());
    q.setSql(QStringLiteral("delete from USERS where 序列号=:ser and 助记码<>'admin'"));
    q.setParam(QStringLiteral("ser"), serial);
    const int n = q.execute();
    t.commit();
    return n > 0;
}

int AdminStore::clearPassword(const QString& code)
{
    data::Transaction t(db());
    const int n = execute(db(), QStringLiteral("update Users set 口令='' where 助记码=:dm"), code);
    t.commit();
    return n;
}

int AdminStore::saveRights(const QString& code, const QString& rights)
{
    data::Transaction t(db());
    const int n = execute(db(), QStringLiteral("update users set 权限=:v where 助记码=:dm"), code, rights);
    t.commit();
    return n;
}

PasswordChange AdminStore::changePassword(const QString& code, const QString& oldPassword,
                                          const QString& newPassword, const QString& confirmation)
{
    data::Transaction t(db());
    data::Query q(db());
    q.setSql(QStringLiteral("select * from USERS where 助记码=:dm"));
    q.setParam(QStringLiteral("dm"), code);
    q.open();
    if (q.recordCount() == 0)
        return PasswordChange::NoUser;
    if (q.text(field("口令")) != oldPassword)
        return PasswordChange::WrongOld;
    if (newPassword != confirmation)
        return PasswordChange::Mismatch;
    q.edit();
    q.setField(field("口令"), confirmation);
    q.post();
    t.commit();
    return PasswordChange::Changed;
}

bool AdminStore::upgrade()
{
    try {
        data::Transaction t(db());
        execute(db(), QStringLiteral("ALTER TABLE users add 修改档案 nvarchar(6)"));
        execute(db(), QStringLiteral("update users set 修改档案='允许' where 助记码='admin' "));
        execute(db(), QStringLiteral("update users set 修改档案='不允许' where 助记码<>'admin' "));
        t.commit();
    } catch (const data::DataError&) {
        db().forgetSchema();
        return false;
    }
    db().forgetSchema();
    return true;
}

void AdminStore::clearPhotos()
{
    {
        data::Transaction t(db());
        execute(db(), QStringLiteral("update carinfo set 照片1=NULL,照片2=NULL,照片3=NULL"));
        t.commit();
    }
    if (sqlite3_get_autocommit(db().handle()))
        runRaw(db(), "VACUUM", QString());
}

std::unique_ptr<data::Query> AdminStore::runStatement(const QString& sql)
{
    auto q = std::make_unique<data::Query>(db());
    q->setSql(sql);
    try {
        q->open();
        return q;
    } catch (const data::DataError&) {
        // not a statement returning rows, or a wrong one: run it below and
        // report the engine's error from there
    }
    q->close();
    data::Transaction t(db());
    q->execute();
    t.commit();
    db().forgetSchema();
    return nullptr;
}

QString AdminStore::backup()
{
    const QString folder = dm_.filePath(QStringLiteral("备份"));
    if (!QDir().mkpath(folder))
        throw data::DataError(QStringLiteral("无法建立备份文件夹 %1。").arg(folder));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = folder + QStringLiteral("/DB-%1.mdb").arg(stamp);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + QStringLiteral("/DB-%1-%2.mdb").arg(stamp).arg(n);
    try {
        runRaw(db(), "VACUUM INTO ?", path);
    } catch (const data::DataError& e) {
        QFile::remove(path);
        throw data::DataError(QStringLiteral("备份当前数据失败：") + e.text());
    }
    return path;
}

QString AdminStore::clearData()
{
    const QString copy = backup();
    {
        data::Transaction t(db());
        for (const char* table : {"YW_SMS", "CARINFO", "DM_RY", "DM_CYRY", "DM_DXB", "Log"})
            execute(db(), QStringLiteral("delete from ") + QString::fromLatin1(table));
        t.commit();
    }
    dm_.settings().write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10000"));
    return copy;
}

QString AdminStore::restore(const QString& file)
{
    const QString current = db().fileName();
    const QFileInfo chosen(file);
    if (!chosen.isFile())
        throw data::DataError(QStringLiteral("找不到文件 %1。").arg(file));
    if (chosen.canonicalFilePath() == QFileInfo(current).canonicalFilePath())
        throw data::DataError(QStringLiteral("所选文件就是当前使用的数据库，不能用它恢复。"));
    if (isLegacyAccess(file))
        throw data::DataError(QStringLiteral("所选文件是旧版 Access 数据库，不能直接恢复，请先转换为本程序的数据库。"));

    const QString temp = current + QStringLiteral(".restore");
    QFile::remove(temp);
    if (!QFile::copy(file, temp))
        throw data::DataError(QStringLiteral("无法读取文件 %1。").arg(file));
    try {
        data::Database check;
        check.open(temp);
        if (check.columns(QStringLiteral("USERS")).isEmpty() || check.columns(QStringLiteral("carinfo")).isEmpty())
            throw data::DataError(QStringLiteral("缺少用户表或车辆档案表"));
        check.close();
    } catch (const data::DataError& e) {
        QFile::remove(temp);
        throw data::DataError(QStringLiteral("所选文件不是本程序的数据库（%1），没有恢复。").arg(e.text()));
    }

    QString copy;
    try {
        copy = backup();
    } catch (const data::DataError&) {
        QFile::remove(temp);
        throw;
    }
    db().close();
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(temp.toStdU16String()), std::filesystem::path(current.toStdU16String()), ec);
    if (ec) {
        QFile::remove(temp);
        db().open(current);
        throw data::DataError(QStringLiteral("无法替换数据库文件（%1），当前数据保持原样。").arg(QString::fromStdString(ec.message())));
    }
    try {
        db().open(current);
    } catch (const data::DataError& e) {
        QFile::remove(current);
        QFile::copy(copy, current);
        db().open(current);
        throw data::DataError(QStringLiteral("恢复的数据库无法打开（%1），已换回原来的数据。").arg(e.text()));
    }
    return copy;
}

} // namespace hb
