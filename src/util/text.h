#pragma once
#include <QString>

namespace hb {

// A text written in the source as UTF-8 (Chinese captions and messages).
inline QString u8(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace hb
