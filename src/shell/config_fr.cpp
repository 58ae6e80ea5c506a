/*
 * Settings dialog over config.ini's UserInfo, ShortMsg and ServerInfo sections. FormCreate fills
 * the boxes; gateway credentials, the stored balance and the server fields are kept scrambled with
 * Key, and values that fail to unscramble are shown empty and listed in one error. The picker
 * buttons copy a chosen file into its folder through adopt. The balance button queries the
 * gateway, and the test button runs data::testConnection through waitFor. Save writes all keys in
 * one call, updates ctx_.state, says when the database change needs a restart, reapplies the skin
 * and accepts.
 */
#include "shell/config_fr.h"

#include "ui_config_fr.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "app/inifile.h"
#include "data/serverinfo.h"
#include "shell/settingsfiles.h"
#include "shell/startup.h"
#include "sms/gateway.h"
#include "util/pub.h"
#include "widgets/guard.h"
#include "widgets/msg.h"
#include "widgets/waiting.h"
#include "util/text.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

namespace hb {

namespace {

const QString UserInfo = QStringLiteral("UserInfo");
const QString ShortMsg = QStringLiteral("ShortMsg");
const QString ServerInfo = QStringLiteral("ServerInfo");
// The same key both scrambles on save and unscrambles on load.
const QString Key = QLatin1String(pub::CipherKey);

// Whether the program started with server would work on another database
// than one started with running: an empty server is the local DB.mdb, the
// other boxes do not matter then.
bool otherDatabase(const data::ServerInfo& server, const data::ServerInfo& running)
{
    // When either side is unset they differ only if exactly one is set; example: both empty gives
    // false, empty and "host" gives true.
    if (!server.isSet() || !running.isSet())
        return server.isSet() != running.isSet();
    const auto same = [](const QString& a, const QString& b) { return a.trimmed() == b.trimmed(); };
    // Server, database and user are compared trimmed; the password must match exactly.
    return !same(server.server, running.server) || !same(server.database, running.database)
        || !same(server.user, running.user) || server.pass != running.pass;
}

} // namespace

Tconfig_form::Tconfig_form(AppContext& ctx, QWidget* parent)
    : ModalDialog(parent), ctx_(ctx), ui(std::make_unique<Ui::Tconfig_form>()), timeoutMs_(sms::DefaultTimeoutMs)
{
    ui->setupUi(this);

    onSignal(ui->SpeedButton4, &QPushButton::clicked, this, &Tconfig_form::SpeedButton4Click);
    onSignal(ui->SpeedButton1, &QToolButton::clicked, this, &Tconfig_form::SpeedButton1Click);
    onSignal(ui->suiButton37, &QPushButton::clicked, this, &Tconfig_form::suiButton37Click);
    onSignal(ui->suiButton38, &QPushButton::clicked, this, &Tconfig_form::suiButton38Click);
    onSignal(ui->suiButton1, &QPushButton::clicked, this, &Tconfig_form::suiButton1Click);
    onSignal(ui->suiButton2, &QPushButton::clicked, this, &Tconfig_form::suiButton2Click);

    // FormCreate runs only after every handler is connected, through guard.
    guard(this, [this] { FormCreate(); });
}

Tconfig_form::~Tconfig_form() = default;

void Tconfig_form::FormCreate()
{
    IniFile& ini = ctx_.dm.settings();
    QStringList damaged;
    const auto unscramble = [&](const QString& section, const char* key) {
        // A value that fails to unscramble is recorded as "[section] 的 key" and shown as empty;
        // saving then overwrites it.
        bool invalid = false;
        const QString plain = pub::UnscrambleText(ini.read(section, QLatin1String(key)), Key, &invalid);
        if (invalid) {
            damaged << QStringLiteral("[%1] 的 %2").arg(section, QLatin1String(key));
            return QString();
        }
        return plain;
    };
    ui->suiEdit2->setText(ini.read(UserInfo, QStringLiteral("gs")));
    ui->suiEdit8->setText(ini.read(UserInfo, QStringLiteral("Skin")));
    ui->suiEdit10->setText(ini.read(UserInfo, QStringLiteral("bj")));
    ui->suiEdit22->setText(ini.read(ShortMsg, QStringLiteral("url")));
    ui->suiEdit20->setText(unscramble(ShortMsg, "dzh"));
    ui->suiEdit21->setText(unscramble(ShortMsg, "dmm"));
    ui->Label37->setText(u8("余额:") + unscramble(ShortMsg, "IfMsgbal") + u8("元"));
    ui->suiEdit23->setText(unscramble(ServerInfo, "server"));
    ui->suiEdit24->setText(unscramble(ServerInfo, "database"));
    ui->suiEdit25->setText(unscramble(ServerInfo, "user"));
    ui->suiEdit26->setText(unscramble(ServerInfo, "pass"));
    // All damaged keys are reported in one message, joined by 、.
    if (!damaged.isEmpty())
        msg::error(this, u8("config.ini 中 %1 已损坏，无法读出，显示为空；保存时将写入新值。")
                             .arg(damaged.join(u8("、"))));
}

// A file picked outside the folder is copied there; a different file of the
// same name is replaced only when the user agrees.
QString Tconfig_form::adopt(const QString& picked, const QString& folder)
{
    // plan decides the stored name, whether to copy, and whether a different file of that name
    // would be replaced.
    const settingsfiles::Adoption a = settingsfiles::plan(picked, folder);
    // Declining gives an empty name, and the caller then keeps the current box value.
    if (a.replaces && !msg::ask(this, u8("“%1”中已有同名文件“%2”，是否用选中的文件替换它？").arg(folder, a.name)))
        return QString();
    if (a.copy)
        settingsfiles::copy(picked, a);
    return a.name;
}

void Tconfig_form::SpeedButton4Click()
{
    const QString picked = msg::openFile(this, u8("选择皮肤"), QStringLiteral("*.ssk|*.ssk"));
    if (picked.isEmpty())
        return;
    const QString name = adopt(picked, ctx_.dm.filePath(QStringLiteral("Style")));
    if (!name.isEmpty())
        ui->suiEdit8->setText(name);
}

void Tconfig_form::SpeedButton1Click()
{
    const QString picked = msg::openFile(this, u8("选择背景图片"), QStringLiteral("*.jpg|*.jpg"));
    if (picked.isEmpty())
        return;
    // Background pictures go to the program folder itself, not to Style/.
    const QString name = adopt(picked, ctx_.dm.programDir());
    if (name.isEmpty())
        return;
    // Written to the settings at once, so the choice is kept even if the dialog is later left
    // without saving.
    ctx_.dm.settings().write(UserInfo, QStringLiteral("bj"), name);
    ui->suiEdit10->setText(name);
}

void Tconfig_form::suiButton37Click()
{
    // The button is enabled again only after a refusal; after an answer it stays disabled.
    ui->suiButton37->setEnabled(false);
    sms::Gateway gateway(ctx_.dm.settings());
    gateway.setTimeout(timeoutMs_);
    // The address typed in the box is used, not the saved one.
    gateway.setAddress(ui->suiEdit22->text());
    QString balance;
    try {
        balance = gateway.QueryGatewayBalance(ui->suiEdit20->text(), ui->suiEdit21->text());
    } catch (const sms::Refused& refused) {
        // Nothing went out: the user may mend the address and ask again.
        ui->suiButton37->setEnabled(true);
        msg::warning(this, refused.text());
        return;
    }
    ui->Label37->setText(u8("余额：") + balance + u8("元"));
}

data::ServerInfo Tconfig_form::typedServer() const
{
    // The password is kept as typed, because spaces in it matter.
    return data::ServerInfo{ui->suiEdit23->text().trimmed(), ui->suiEdit24->text().trimmed(),
                            ui->suiEdit25->text().trimmed(), ui->suiEdit26->text()};
}

bool Tconfig_form::checkPort(const data::ServerInfo& server)
{
    // An unset server passes; a set one fails only when port() returns 0.
    if (!server.isSet() || server.port() != 0)
        return true;
    msg::warning(this, u8("服务器“%1”的端口号无效，请填写“主机”或“主机:端口”（端口为 1 到 65535）。").arg(server.server));
    ui->suiEdit23->setFocus();
    return false;
}

void Tconfig_form::suiButton38Click()
{
    const data::ServerInfo server = typedServer();
    // An empty server means the local DB.mdb, so there is nothing to connect to.
    if (!server.isSet()) {
        msg::warning(this, u8("请填写服务器。服务器留空时程序使用本机的数据库 DB.mdb，无需测试连接。"));
        ui->suiEdit23->setFocus();
        return;
    }
    if (!checkPort(server))
        return;
    QString answer;
    {
        // A wrong address may keep the connection waiting up to its time-out.
        ui->suiButton38->setEnabled(false);
        // The scope guard enables the button again even if waitFor throws.
        const auto enable = qScopeGuard([this] { ui->suiButton38->setEnabled(true); });
        waitFor([&] { answer = data::testConnection(server); });
    }
    msg::info(this, answer);
}

void Tconfig_form::suiButton1Click()
{
    const data::ServerInfo server = typedServer();
    // The port is checked before anything is written, so a bad port saves nothing.
    if (!checkPort(server))
        return;
    const auto entry = [](const QString& section, const char* key, const QString& value) {
        return IniFile::Entry{section, QLatin1String(key), value};
    };
    // One write call with the whole list stores every key together.
    ctx_.dm.settings().write(QList<IniFile::Entry>{
        entry(UserInfo, "gs", ui->suiEdit2->text()),
        entry(UserInfo, "Skin", ui->suiEdit8->text()),
        entry(UserInfo, "bj", ui->suiEdit10->text()),
        entry(ShortMsg, "dzh", pub::ScrambleText(ui->suiEdit20->text(), Key)),
        entry(ShortMsg, "dmm", pub::ScrambleText(ui->suiEdit21->text(), Key)),
        entry(ShortMsg, "url", ui->suiEdit22->text().trimmed()),
        entry(ServerInfo, "server", pub::ScrambleText(server.server, Key)),
        entry(ServerInfo, "database", pub::ScrambleText(server.database, Key)),
        entry(ServerInfo, "user", pub::ScrambleText(server.user, Key)),
        entry(ServerInfo, "pass", pub::ScrambleText(server.pass, Key)),
    });
    // What is saved is used from now on: the caption, the report titles and
    // the sends take the new values without a restart.
    ctx_.state.companyName = ui->suiEdit2->text();
    ctx_.state.gatewayAccount = ui->suiEdit20->text();
    ctx_.state.gatewayPassword = ui->suiEdit21->text();
    msg::info(this, u8("配置信息保存成功！"));
    // The data module keeps the database it opened at start-up.
    if (otherDatabase(server, ctx_.dm.server()))
        msg::info(this, u8("数据库服务器的设置在下次启动程序时生效。"));
    // The cast is null when the application object is not a QApplication, and the skin is then
    // skipped.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QString problem;
        applySkin(*app, settingsNamedFile(ctx_.dm.filePath(QStringLiteral("Style")), ui->suiEdit8->text(),
                                          IniFile::MaxFileSize, &problem));
    }
    accept();
}

void Tconfig_form::suiButton2Click()
{
    reject();
}

} // namespace hb
