#pragma once
#include "practitioners/cyrylist.h"
#include "practitioners/practitionerstore.h"
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tcyry_form;
}

namespace hb {

struct AppContext;
namespace data {
class Query;
}

// The practitioner list: the home of the practitioner register. Lists and
// searches the practitioners, opens the entry and edit windows, deletes the
// practitioner clicked, exports the list and puts every practitioner into
// the SMS send list.
class GridSelection;

class Tcyry_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tcyry_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tcyry_form() override;

    void cxGrid1DBTableView1FocusedRecordChanged();
    void cxGrid1DBTableView1CellDblClick();
    void suiButton1Click(); // 增加
    void suiButton3Click(); // 删除
    void suiButton4Click(); // 导出
    void suiButton5Click(); // 退出
    void suiButton6Click(); // 短信群发
    void suiEdit1Exit();    // search

    // The serial of the practitioner highlighted in the list; empty when none.
    QString selectedSerial() const;

    void done(int result) override;

private:
    void FormCreate();
    void loaddb(cyrylist::Statement statement = cyrylist::Statement::Full, const QString& searchText = QString());
    // The same statement and search text again, with the stored values.
    void reload();

    AppContext& ctx_;
    std::unique_ptr<Ui::Tcyry_form> ui;
    PractitionerStore store_;
    data::Query* ADOQuery1;
    GridSelection* selection_;
    cyrylist::Statement statement_ = cyrylist::Statement::Full;
    QString searchText_;
};

} // namespace hb
