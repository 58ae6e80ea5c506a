#pragma once
#include "sms/smsstore.h"
#include "widgets/modaldialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace hb {

struct AppContext;
class DataGrid;
namespace data {
class Query;
}

// The one send window behind Tsdsms2_form (the send list) and
// Tsdsmsnet2_form (the vehicle owners); a SendWindowKind holds their
// differences. The user ticks rows, imports their numbers, types or inserts
// a message and sends it through the gateway in one request.
//
// While a send waits for the gateway the send button is disabled, the
// boxes are read-only, the status says it is sending and the window cannot
// be closed, so a submitted send always gets its history row.
class SendWindow : public ModalDialog {
    Q_OBJECT
public:
    SendWindow(AppContext& ctx, const SendWindowKind& kind, QWidget* parent = nullptr);
    ~SendWindow() override;

    void suiCheckBox1Click(bool ticked); // 全选
    void suiButton1Click();              // 导入
    void suiButton2Click();              // 清空
    void suiButton3Click();              // 插入短信
    void suiButton4Click();              // 添加
    void suiButton5Click();              // 开始发送
    void suiMemo1Change();               // the recipient box changed

    bool isSending() const { return sending_; }
    void done(int result) override;

    // The gateway's time-out (tests shorten it).
    void setGatewayTimeout(int ms) { timeoutMs_ = ms; }

private:
    void buildControls();
    void send();

    AppContext& ctx_;
    const SendWindowKind& kind_;
    SmsStore store_;
    data::Query* ADOQuery1;
    bool sending_ = false;
    int timeoutMs_;

    DataGrid* grid_;
    QCheckBox* suiCheckBox1;
    QPushButton* suiButton1;
    QPushButton* suiButton2;
    QPushButton* suiButton3;
    QPushButton* suiButton4;
    QPushButton* suiButton5;
    QPushButton* suiButton6;
    QPlainTextEdit* suiMemo1; // recipients
    QPlainTextEdit* suiMemo2; // message
    QLineEdit* suiEdit1;      // 手动添加
    QLabel* Label4;           // status
    QStatusBar* StatusBar1;
};

} // namespace hb
