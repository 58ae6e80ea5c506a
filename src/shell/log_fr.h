#pragma once
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tlog_form;
}

namespace hb {

struct AppContext;
namespace data {
class Query;
}

// The operation log viewer: the entries of the most recent days first.
class Tlog_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tlog_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tlog_form() override;

    void suiButton1Click(); // all entries
    void suiButton2Click(); // close

protected:
    bool FormKeyPress(QKeyEvent* event) override;

private:
    void FormCreate();

    AppContext& ctx_;
    data::Query* ADOQuery1;
    std::unique_ptr<Ui::Tlog_form> ui;
};

} // namespace hb
