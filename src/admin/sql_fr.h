#pragma once
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tsql_form;
}

namespace hb {

struct AppContext;
namespace data {
class Query;
}

// The SQL console: runs the typed statement and shows its rows (at most
// SqlConsole::MaxRows); "停止" stops a statement that runs too long.
class Tsql_form : public ModalDialog {
    Q_OBJECT
public:
    explicit Tsql_form(AppContext& ctx, QWidget* parent = nullptr);
    ~Tsql_form() override;

    void suiButton1Click(); // 执行
    void suiButton3Click(); // 停止
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setRunning(bool running);

    AppContext& ctx_;
    std::unique_ptr<Ui::Tsql_form> ui;
    std::unique_ptr<data::Query> blank_; // shown when the statement gave no rows
    std::unique_ptr<data::Query> rows_;
    bool running_ = false;
    bool stop_ = false;
};

} // namespace hb
