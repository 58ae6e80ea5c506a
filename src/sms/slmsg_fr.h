#pragma once
#include "widgets/modaldialog.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hb {

struct AppContext;
class DataGrid;
namespace data {
class Query;
}

// The template window "选择信息 双击表格栏选中": lists the stock messages,
// adds new ones, and hands the one double-clicked to the send window through
// the application state's PickedTemplateText.
class Tslmsg_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tslmsg_form(AppContext& ctx, QWidget* parent = nullptr);

    void cxGrid1DBTableView1DblClick(int row);
    void suiButton1Click(); // 添加
    void suiButton2Click(); // 退出

protected:
    // Enter moves to the next control, also inside the message box.
    bool FormKeyPress(QKeyEvent* event) override;

private:
    AppContext& ctx_;
    data::Query* ADOQuery1;
    DataGrid* grid_;
    QLineEdit* suiEdit1;       // 类别
    QPlainTextEdit* suiMemo1;  // 信息
    QPushButton* suiButton1;
    QPushButton* suiButton2;
};

} // namespace hb
