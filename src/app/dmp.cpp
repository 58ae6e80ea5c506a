#include "app/dmp.h"

#include "app/appstate.h"
#include "util/pub.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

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

void TDM::writeDefaultSettings()
{
    const char* keys[][3] = {
        {"UserInfo", "skin", ""}, {"UserInfo", "gs", ""}, {"UserInfo", "bh", "10000"},
        {"UserInfo", "bj", ""}, {"UserInfo", "path", ""}, {"UserInfo", "ys", ""},
        {"SMSPORT", "smsport", "0"}, {"SMSPORT", "smsnumber", ""}, {"SMSPORT", "smsspeed", ""},
        {"ShortMsg", "dzh", ""}, {"ShortMsg", "dmm", ""}, {"ShortMsg", "IfMsgbal", ""},
        {"ServerInfo", "server", ""}, {"ServerInfo", "database", ""}, {"ServerInfo", "user", ""},
        {"ServerInfo", "pass", ""}};
    for (const auto& k : keys)
        settings_.write(QString::fromLatin1(k[0]), QString::fromLatin1(k[1]), QString::fromLatin1(k[2]));
}

StartupReport TDM::DataModuleCreate()
{
    StartupReport report;
    if (!QFileInfo::exists(settings_.path())) {
        try {
            writeDefaultSettings();
        } catch (const hb::Error& e) {
            report.errors << e.text();
        }
    }
    auto unscramble = [&report](const QString& value) {
        bool invalid = false;
        const QString plain = pub::UnscrambleText(value, QString::fromLatin1(pub::CipherKey), &invalid);
        report.invalidKey = report.invalidKey || invalid;
        return plain;
    };

    // The order of the reads is the order of the settings file's sections.
    AppState& s = state_;
    const QString skin = settings_.read(QStringLiteral("UserInfo"), QStringLiteral("skin"));
    if (!skin.trimmed().isEmpty())
        report.skinFile = filePath(QStringLiteral("Style/") + skin.trimmed());
    bool ok = false;
    const int port = settings_.read(QStringLiteral("SMSPORT"), QStringLiteral("smsport")).trimmed().toInt(&ok);
    s.smsPort = ok ? qint16(port) : 0;
    s.smsNumber = settings_.read(QStringLiteral("SMSPORT"), QStringLiteral("smsnumber"));
    s.smsSpeed = settings_.read(QStringLiteral("SMSPORT"), QStringLiteral("smsspeed"));
    s.companyName = settings_.read(QStringLiteral("UserInfo"), QStringLiteral("gs"));
    s.archiveNumber = settings_.read(QStringLiteral("UserInfo"), QStringLiteral("bh"));
    s.path = settings_.read(QStringLiteral("UserInfo"), QStringLiteral("path"));
    s.ys = settings_.read(QStringLiteral("UserInfo"), QStringLiteral("ys"));
    s.gatewayAccount = unscramble(settings_.read(QStringLiteral("ShortMsg"), QStringLiteral("dzh")));
    s.gatewayPassword = unscramble(settings_.read(QStringLiteral("ShortMsg"), QStringLiteral("dmm")));
    serverInfo_.clear();
    for (const char* key : {"server", "database", "user", "pass"})
        serverInfo_ << unscramble(settings_.read(QStringLiteral("ServerInfo"), QString::fromLatin1(key)));

    try {
        DataBase.open(filePath(QStringLiteral("DB.mdb")));
    } catch (const hb::Error& e) {
        report.errors << e.text();
    }
    return report;
}

void TDM::insertlog()
{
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
    state_.pendingLog = sentence;
    insertlog();
}
