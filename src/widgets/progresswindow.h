#pragma once
#include "util/progress.h"

#include <QString>
#include <memory>

class QDialog;
class QWidget;

namespace hb {

// The one progress window of long work (the data clear, the restore, a check
// of the whole database). The store stays window-free and takes a Progress
// callback (util/progress.h); the window gives it:
//
//     ProgressWindow window(opener, QStringLiteral("正在恢复数据，请稍候……"));
//     store.restore(file, window.progress());
//
// The window appears once the work has taken half a second, shows done of
// total (a moving bar when total is 0), keeps the program's windows drawn
// and takes all input while it is up (it is modal). With MayCancel it has a
// "取消" button (Esc and closing the window do the same): from then on the
// callback returns false, and the store stops where that is safe. With
// NoCancel it has no button and cannot be closed. The window goes with the
// object; the callback must not be used after that.
class ProgressWindow {
public:
    enum Stop { MayCancel, NoCancel };

    ProgressWindow(QWidget* parent, const QString& label, Stop stop = MayCancel);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // The callback to hand to the store.
    Progress progress();
    // True once the user asked to stop.
    bool cancelled() const;
    // The window (object name "ProgressWindow", its button "cancelButton"),
    // for tests that work it.
    QDialog* dialog() const;

private:
    struct Parts;
    std::unique_ptr<Parts> d_;
};

} // namespace hb
