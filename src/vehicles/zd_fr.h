#pragma once
#include "vehicles/dictionarystore.h"
#include "widgets/modaldialog.h"

#include <memory>

class QTreeWidgetItem;
namespace Ui {
class Tzd_form;
}

namespace hb {

struct AppContext;

// The data dictionary: the pick lists of the vehicle entry window (plate
// prefixes, brands, insurers), one list per category of the tree.
class GridSelection;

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

    AppContext& ctx_;
    std::unique_ptr<Ui::Tzd_form> ui;
    DictionaryStore store_;
    GridSelection* selection_; // the entry highlighted
};

} // namespace hb
