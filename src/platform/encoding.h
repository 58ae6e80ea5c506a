#pragma once
// Conversion between UTF-8 and GB18030 (the superset of GBK in which the
// program's legacy files are written). No Qt, like the rest of platform/.
#include <string>

namespace hb::platform {

// UTF-8 to GB18030; a sequence that cannot be converted becomes '?'.
std::string utf8ToGb18030(const std::string& utf8);
// GB18030 to UTF-8; a byte sequence that cannot be converted becomes U+FFFD.
std::string gb18030ToUtf8(const std::string& bytes);

} // namespace hb::platform
