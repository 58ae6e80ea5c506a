/*
 * Handles boxes whose input was refused: focusRefused moves the focus and selects the text for
 * each kind of text box, and readMoneyBox parses money text, warning and refocusing on failure.
 */
#include "widgets/refusedbox.h"

#include "data/numbers.h"
#include "widgets/msg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace hb {

void focusRefused(QWidget* box)
{
    if (!box)
        return;
    box->setFocus(Qt::OtherFocusReason);
    // A combo box without a line edit, that is one that is not editable, only gets the focus.
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(box); c && c->lineEdit())
        c->lineEdit()->selectAll();
    else if (auto* m = qobject_cast<QPlainTextEdit*>(box))
        m->selectAll();
    else if (auto* t = qobject_cast<QTextEdit*>(box))
        t->selectAll();
}

bool readMoneyBox(QWidget* window, QLineEdit* box, const QString& label, qint64* units)
{
    QString why;
    if (numbers::parseMoney(box->text(), units, &why))
        return true;
    msg::warning(window, QStringLiteral("%1：“%2”%3").arg(label, box->text(), why));
    focusRefused(box);
    return false;
}

} // namespace hb
