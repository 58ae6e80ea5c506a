/*
 * Runs start-up for the data module and writes LOG rows. DataModuleCreate removes what an
 * interrupted settings save left, checks config.ini and writes the defaults when it is missing. It
 * then reads each setting into AppState through a lambda that falls back to the built-in defaults
 * table when the file cannot be used, and unscrambles the gateway and server values. Last, it
 * opens either the configured server or the local DB.mdb. Errors are collected in the
 * StartupReport instead of being thrown. insertlog builds one parameterised insert from the
 * state's department, user name and pendingLog.
 */
#include "app/dmp.h"

#include "app/appstate.h"
#include "app/numbering.h"
#include "data/backups.h"
#include "util/pub.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace hb {

// DataBase is declared before inslog, so the connection already exists when inslog is bound to it.
TDM::TDM(const QString& programDir, AppState& state, QObject* parent)
    : QObject(parent),
      DataBase(this),
      dir_(QDir(programDir).absolutePath()),
      state_(state),
      settings_(QDir(programDir).absoluteFilePath(QStringLiteral("config.ini"))),
      inslog(DataBase, this)
{
}

QString TDM::filePath(const QString& name) const
{
    return QDir(dir_).absoluteFilePath(name);
}

namespace {

// The keys of a new config.ini with their values; also what start-up uses
// when config.ini cannot be used.
struct DefaultSetting {
    const char* section;
    const char* key;
    const char* value;
};
// One table serves both the new config.ini and the fallback reads, so a missing file and an
// unusable one give the same values.
const DefaultSetting DefaultSettings[] = {
    {"UserInfo", "skin", ""}, {"UserInfo", "gs", ""}, {"UserInfo", "bh", "10000"},
    {"UserInfo", "bj", ""}, {"UserInfo", "path", ""}, {"UserInfo", "ys", ""},
    {"SMSPORT", "smsport", "0"}, {"SMSPORT", "smsnumber", ""}, {"SMSPORT", "smsspeed", ""},
    {"ShortMsg", "dzh", ""}, {"ShortMsg", "dmm", ""}, {"ShortMsg", "IfMsgbal", ""},
    {"ShortMsg", "url", ""}, {"ShortMsg", "charset", ""}, {"ShortMsg", "balanceto", ""},
    {"ServerInfo", "server", ""}, {"ServerInfo", "database", ""}, {"ServerInfo", "user", ""},
    {"ServerInfo", "pass", ""}};

// Matching ignores case, as IniFile does. A section and key pair not in the table gives an empty
// string.
QString defaultSetting(const QString& section, const QString& key)
{
    for (const DefaultSetting& d : DefaultSettings)
        if (section.compare(QLatin1String(d.section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(d.key), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(d.value);
    return {};
}

} // namespace

QString settingsNamedFile(const QString& folder, const QString& name, qint64 maxSize, QString* problem)
{
    // Clearing the problem first lets callers test it for emptiness. An empty or blank name
    // returns "" and leaves the problem empty.
    problem->clear();
    const QString n = name.trimmed();
    if (n.isEmpty())
        return {};
    const bool control = std::any_of(n.begin(), n.end(), [](QChar c) { return c.unicode() < 0x20 || c == u'\x7F'; });
    // For example, "a/b.qss" sets the problem and returns "", and so does a name holding a tab.
    if (n.contains(u'/') || n.contains(u'\\') || n == u"." || n == u".." || control) {
        *problem = QStringLiteral("只能是一个文件名，不能含有路径");
        return {};
    }
    const QString path = QDir(folder).absoluteFilePath(n);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *problem = QStringLiteral("不是普通文件");
        return {};
    }
    // A negative maxSize skips the size check, as the background picture lookups do.
    if (maxSize >= 0 && info.exists() && info.size() > maxSize) {
        *problem = QStringLiteral("文件过大（%1 字节）").arg(info.size());
        return {};
    }
    // A missing file still returns its path.
    return path;
}

void TDM::writeDefaultSettings()
{
    QList<IniFile::Entry> entries;
    for (const DefaultSetting& d : DefaultSettings)
        entries.append({QString::fromLatin1(d.section), QString::fromLatin1(d.key), QString::fromLatin1(d.value)});
    settings_.write(entries); // one save: a full disk leaves no half-written or empty file
}

QString TDM::backgroundFile() const
{
    QString problem;
    // The problem is dropped here because start-up has already reported it.
    return settingsNamedFile(dir_, state_.background, -1, &problem);
}

StartupReport TDM::DataModuleCreate()
{
    StartupReport report;
    // The settings are read once here: first remove what an interrupted
    // save left, then refuse a file that is not a sensible settings file
    // (a FIFO, a device, a huge file), keeping it as it is.
    settings_.removeLeftovers();
    const QString problem = settings_.problem();
    if (!problem.isEmpty()) {
        report.errors << QStringLiteral("配置文件 %1 无法使用：%2。本次运行使用默认设置，文件没有改动。")
                             .arg(QDir::toNativeSeparators(settings_.path()), problem);
    } else if (!QFileInfo::exists(settings_.path())) {
        try {
            writeDefaultSettings();
        } catch (const hb::Error& e) {
            report.errors << e.text();
        }
    }
    // This is worked out after the defaults were written, so a freshly created file is read back.
    // If that write failed, the defaults table supplies every value.
    const bool usable = problem.isEmpty() && QFileInfo::exists(settings_.path());
    const auto setting = [this, usable](const char* section, const char* key) {
        const QString s = QString::fromLatin1(section), k = QString::fromLatin1(key);
        return usable ? settings_.read(s, k) : defaultSetting(s, k);
    };
    // invalidKey only accumulates: one damaged value among the six sets it, even if the others
    // unscramble fine.
    auto unscramble = [&report](const QString& value) {
        bool invalid = false;
        const QString plain = pub::UnscrambleText(value, QString::fromLatin1(pub::CipherKey), &invalid);
        report.invalidKey = report.invalidKey || invalid;
        return plain;
    };

    // The order of the reads is the order of the settings file's sections.
    AppState& s = state_;
    const QString skin = setting("UserInfo", "skin");
    QString bad;
    // The skin is looked up in Style and capped at IniFile's maximum size. bad can be reused below
    // because settingsNamedFile clears it on each call.
    report.skinFile = settingsNamedFile(filePath(QStringLiteral("Style")), skin, IniFile::MaxFileSize, &bad);
    if (!bad.isEmpty())
        report.errors << QStringLiteral("皮肤文件“%1”无法使用：%2，已忽略。").arg(skin.trimmed(), bad);
    const QString background = setting("UserInfo", "bj");
    // Only the problem matters here; the path is found again later by backgroundFile.
    settingsNamedFile(dir_, background, -1, &bad);
    if (!bad.isEmpty())
        report.errors << QStringLiteral("背景图片“%1”无法使用：%2，已忽略。").arg(background.trimmed(), bad);
    bool ok = false;
    // Surrounding blanks are trimmed, so " 3 " gives 3; a value that is not a number gives 0.
    const int port = setting("SMSPORT", "smsport").trimmed().toInt(&ok);
    s.smsPort = ok ? qint16(port) : 0;
    s.smsNumber = setting("SMSPORT", "smsnumber");
    s.smsSpeed = setting("SMSPORT", "smsspeed");
    s.companyName = setting("UserInfo", "gs");
    s.archiveNumber = setting("UserInfo", "bh");
    s.path = setting("UserInfo", "path");
    s.ys = setting("UserInfo", "ys");
    s.gatewayAccount = unscramble(setting("ShortMsg", "dzh"));
    s.gatewayPassword = unscramble(setting("ShortMsg", "dmm"));
    // Clearing first keeps exactly four entries, in the order server, database, user, pass, which
    // server() reads by index.
    serverInfo_.clear();
    for (const char* key : {"server", "database", "user", "pass"})
        serverInfo_ << unscramble(setting("ServerInfo", key));

    // Copies that a killed backup or restore left are never whole.
    data::backups::removeLeftovers(dir_);
    try {
        const data::ServerInfo server = this->server();
        if (server.isSet()) {
            DataBase.openServer(server);
        } else {
            DataBase.setRunMarker(true);
            DataBase.open(filePath(QStringLiteral("DB.mdb")));
        }
        report.errors << DataBase.notices(); // a read-only file, values an upgrade cleared
    } catch (const hb::Error& e) {
        report.errors << e.text();
    }
    // A data clear that ended before it restarted the numbering.
    try {
        // The reset is attempted only when config.ini is usable. When it applies, the state's copy
        // of bh is set to match the restarted numbering.
        if (usable && applyNumberingReset(DataBase, settings_))
            s.archiveNumber = QStringLiteral("10000");
    } catch (const hb::Error& e) {
        report.errors << QStringLiteral("数据清空之后车辆编号没能重新从 10000 开始：%1").arg(e.text());
    }
    return report;
}

data::ServerInfo TDM::server() const
{
    // value() gives an empty string for a missing index, so calling this before DataModuleCreate
    // yields empty fields.
    return data::ServerInfo{serverInfo_.value(0), serverInfo_.value(1), serverInfo_.value(2), serverInfo_.value(3)};
}

void TDM::insertlog()
{
    // Closing and clearing before add leaves the reused query holding only this one insert.
    inslog.close();
    inslog.clear();
    inslog.add(QStringLiteral("insert into LOG (日期,IP,部门,操作员,事件) values (:rq,:ip,:bm,:czy,:sj)"));
    inslog.setParam(QStringLiteral("rq"), QDate::currentDate());
    inslog.setParam(QStringLiteral("ip"), pub::LocalIPAddress());
    inslog.setParam(QStringLiteral("bm"), state_.department);
    inslog.setParam(QStringLiteral("czy"), state_.userName);
    inslog.setParam(QStringLiteral("sj"), state_.pendingLog);
    inslog.execute();
}

void TDM::writeLog(const QString& sentence)
{
    // pendingLog keeps the sentence after the row is written.
    state_.pendingLog = sentence;
    insertlog();
}

} // namespace hb
