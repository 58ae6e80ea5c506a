#pragma once
#include <QString>

class QWidget;

namespace hb {

// How messages name a box: its accessible name when it has one, else the text
// of the label that belongs to it (a label whose buddy it is, or the label in
// front of it in its grid or form layout) without "&" and a trailing colon,
// else the fallback (else the box's object name).
QString boxLabel(const QWidget* box, const QString& fallback = QString());

} // namespace hb
