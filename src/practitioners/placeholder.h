#pragma once
#include <QByteArray>

namespace hb {

// The photo a new practitioner starts with: a small neutral silhouette of a
// head and shoulders, drawn by the program, as JPEG file data.
QByteArray placeholderPhoto();

} // namespace hb
