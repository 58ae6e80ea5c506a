#pragma once
#include <QString>
#include <QtGlobal>

class QLineEdit;
class QWidget;

namespace hb {

// Puts the focus into a box whose input was refused, with its whole text
// selected, so that what the user types next replaces it (a full date box
// takes no more characters otherwise, and the same error would come back).
void focusRefused(QWidget* box);

// Reads a money box once: true with *units (ten-thousandths) set; otherwise
// shows the warning naming the box by label over window, puts the focus into
// the box as focusRefused() does and returns false.
bool readMoneyBox(QWidget* window, QLineEdit* box, const QString& label, qint64* units);

} // namespace hb
