#pragma once
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tconfig_form;
}

namespace hb {

struct AppContext;
namespace data {
struct ServerInfo;
}

// The settings dialog "参数设定": company name, skin, background picture, the
// SMS gateway (address, account, password, balance) and the database server
// (server, database, user, password; no server: the local DB.mdb). A skin or
// picture picked elsewhere is copied into Style/ or the program folder,
// since only its name is stored. Saving writes every key in one save,
// applies the skin and hands the company name and the gateway account to
// the running program; the background picture and the database server take
// effect at the next start.
class Tconfig_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tconfig_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tconfig_form() override;

    void SpeedButton4Click(); // 选择皮肤
    void SpeedButton1Click(); // background picture
    void suiButton37Click();  // 查余额
    void suiButton38Click();  // 测试连接
    void suiButton1Click();   // 保存
    void suiButton2Click();   // 退出

    // The gateway's time-out (tests shorten it).
    void setGatewayTimeout(int ms) { timeoutMs_ = ms; }

private:
    void FormCreate();
    // Copies a picked file into folder unless it is there already; returns
    // the name to store, or "" when the user kept the file that is there.
    QString adopt(const QString& picked, const QString& folder);
    // The database server as the boxes name it.
    data::ServerInfo typedServer() const;
    // The server's port when one is typed and it is no port number: a
    // warning, and false.
    bool checkPort(const data::ServerInfo& server);

    AppContext& ctx_;
    std::unique_ptr<Ui::Tconfig_form> ui;
    int timeoutMs_;
};

} // namespace hb
