#pragma once
#include "widgets/modaldialog.h"

class DataGrid;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct AppContext;
namespace data {
class Query;
}

// The data dictionary: the pick lists of the vehicle entry window (plate
// prefixes, brands, insurers), one list per category of the tree.
class Tzd_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tzd_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tzd_form() override;

    void FormActivate();
    void tv1Click(QTreeWidgetItem* node);
    void SpeedButton1Click(); // 增加
    void SpeedButton2Click(); // 保存
    void SpeedButton3Click(); // 删除
    void SpeedButton4Click(); // 退出

private:
    void load(const QString& category);

    AppContext& ctx_;
    data::Query* ADOQuery1;
    QTreeWidget* tv1;
    DataGrid* cxGrid1;
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton3;
    QPushButton* SpeedButton4;
};
