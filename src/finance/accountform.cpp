/*
 * Gives the account windows a bold 24-pixel title and exit hooks on the two amount boxes. The
 * hooks call amountExit() only when the focus moved to another control of a visible window.
 */
#include "finance/accountform.h"

#include "widgets/onexit.h"

#include <QLabel>
#include <QLineEdit>

namespace hb {

bool focusMovedOn(const QWidget* box)
{
    const QWidget* window = box->window();
    // A hidden window is closing, so leaving a box then does not count.
    return window->isVisible() && window->focusWidget() != box;
}

AccountForm::AccountForm(QWidget* parent) : ModalDialog(parent)
{
    setMemoTakesEnter(false);
}

void AccountForm::setUpAccountBoxes(QLabel* title, QLineEdit* receivable, QLineEdit* received)
{
    QFont font = ModalDialog::formFont();
    font.setPixelSize(24);
    font.setBold(true);
    title->setFont(font);
    for (QLineEdit* box : {receivable, received})
        onExit(box, [this, box] {
            if (focusMovedOn(box))
                amountExit();
        });
}

} // namespace hb
