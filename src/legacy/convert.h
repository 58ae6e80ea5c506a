#pragma once
// Conversions of stored Access values into the program's values, without
// the reading library (tested on their own).
#include <QByteArray>
#include <QString>

#include <optional>

namespace hb::legacy {

// A stored date: days since 1899-12-30, the fraction the time of day (for days
// before the base day the whole part is negative and the fraction is added
// away from zero). Empty for a value outside years 1..9999 or not finite.
std::optional<QString> dateText(double stored);     // "yyyy-MM-dd"
std::optional<QString> dateTimeText(double stored); // "yyyy-MM-dd HH:mm:ss"
// True when the stored value has a time of day besides the date.
bool hasTime(double stored);

// Jet 4 text: UCS-2, or the compressed form that starts with FF FE.
QString jetText(const char* bytes, int size);

// The picture in a long binary value: the bytes from the picture's own
// signature (JPEG, PNG, BMP, GIF) to its end, a wrapping OLE package left
// out. A picture in another format than JPEG is converted to JPEG. Empty when
// the value holds no picture Qt can read.
QByteArray pictureOf(const QByteArray& stored);

} // namespace hb::legacy
