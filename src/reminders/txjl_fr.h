#pragma once
#include "widgets/modaldialog.h"

class QPushButton;

namespace hb {

struct AppContext;
class DataGrid;
class DateBox;
namespace data {
class Query;
}

// 提醒记录: the notices the scheduled reminder command sent, by day, kind,
// vehicle, number and the gateway's answer, between two dates; printable and
// exportable like the other lists.
class Ttxjl_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Ttxjl_form(AppContext& ctx, QWidget* parent = nullptr);

private:
    void loaddb();
    void printClick();
    void exportClick();

    AppContext& ctx_;
    data::Query* ADOQuery1;
    DateBox* fromBox_;
    DateBox* toBox_;
    DataGrid* cxGrid1_;
    QPushButton* searchButton_;
    QPushButton* printButton_;
    QPushButton* exportButton_;
    QPushButton* closeButton_;
};

} // namespace hb
