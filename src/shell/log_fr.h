#pragma once
#include "widgets/modaldialog.h"

class DataGrid;
class QPushButton;
struct AppContext;
namespace data {
class Query;
}

// The operation log viewer: the entries of the most recent days first.
class Tlog_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tlog_form(AppContext& ctx, QWidget* parent = nullptr);

    void suiButton1Click(); // all entries
    void suiButton2Click(); // close

protected:
    bool FormKeyPress(QKeyEvent* event) override;

private:
    void FormCreate();
    void load(const QString& sql);

    AppContext& ctx_;
    data::Query* ADOQuery1;
    DataGrid* cxGrid1;
    QPushButton* suiButton1;
    QPushButton* suiButton2;
};
