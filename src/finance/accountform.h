#pragma once
#include "widgets/modaldialog.h"

class QLabel;
class QLineEdit;

namespace hb {

// What the new-account window and the account editing window share: the
// big bold title, Enter moving the focus on out of the remarks box as well,
// and amountExit() run whenever the user leaves the receivable or the
// received box for another control of the window (the moment the
// outstanding amount is worked out again).
class AccountForm : public ModalDialog {
    Q_OBJECT
public:
    // Leaving the receivable or the received box.
    virtual void amountExit() = 0;

protected:
    explicit AccountForm(QWidget* parent);
    // Called once the window's boxes exist.
    void setUpAccountBoxes(QLabel* title, QLineEdit* receivable, QLineEdit* received);
};

// True when the focus left the box for another control of its window (not
// when the window closes or a message box comes up over it): the moment the
// finance windows recompute or check an amount.
bool focusMovedOn(const QWidget* box);

} // namespace hb
