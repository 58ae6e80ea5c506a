#pragma once
#include "reminders/reminderstore.h"
#include "widgets/modaldialog.h"

#include <memory>

namespace Ui {
class Tcx_form;
}

namespace hb {

struct AppContext;
struct ReminderKind;
namespace data {
class Query;
}

// The reminder window, one for all kinds: the kind's row of reminderKinds()
// gives its class name (the window's object name, Tcx1_form ... Tcx12_form),
// captions, statements, grid columns and outputs. Lists the records due
// within a week or a month (and up to 365 days overdue), prints and exports
// the list, and moves the addressees into the SMS send list.
class Tcx_form : public ModalDialog {
    Q_OBJECT
public:
    Tcx_form(const ReminderKind& kind, AppContext& ctx, QWidget* parent = nullptr);
    ~Tcx_form() override;

    // The width the window opens with: its designed 794 pixels, or, for a
    // kind whose grid shares the window's width among many columns, as wide
    // as they need for phone numbers, dates and their headings to stay whole,
    // as far as the screen's room allows.
    static int openingWidth(int columns, bool fitted, int screenRoom);

    void suiButton1Click(); // the transfer ("加入短信列" ...)
    void suiButton2Click(); // 一周到期
    void suiButton3Click(); // 一月到期
    void suiButton4Click(); // 打印
    void suiButton5Click(); // 退出
    void suiButton6Click(); // 导出Excel, for the kinds that export

    data::Query* list() const { return ADOQuery1; }

    void done(int result) override;

private:
    void listing(ReminderPeriodKind period);

    AppContext& ctx_;
    std::unique_ptr<Ui::Tcx_form> ui;
    ReminderStore store_;
    data::Query* ADOQuery1;
};

// Opens the reminder window of a kind modally over opener, as a new window.
void openReminder(const ReminderKind& kind, QWidget* opener, AppContext& ctx);

} // namespace hb
