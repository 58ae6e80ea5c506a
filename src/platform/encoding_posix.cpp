// Text conversion through iconv.
#include "platform/encoding.h"

#include <cerrno>
#include <iconv.h>

namespace hb::platform {

namespace {

// Converts between two iconv encodings. A byte sequence that cannot be
// converted is skipped one byte at a time and replaced by `replacement`
// (already in the target encoding).
std::string convert(const std::string& in, const char* to, const char* from, const std::string& replacement)
{
    if (in.empty())
        return {};
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    while (srcLeft > 0) {
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int err = errno;
        used = size_t(dst - out.data());
        if (rc != size_t(-1))
            break;
        if (err == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: skip one input byte
        ++src;
        --srcLeft;
        if (out.size() - used < replacement.size() + 16)
            out.resize(out.size() + replacement.size() + 16);
        out.replace(used, replacement.size(), replacement);
        used += replacement.size();
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

} // namespace

std::string utf8ToGb18030(const std::string& utf8)
{
    return convert(utf8, "GB18030", "UTF-8", "?");
}

std::string gb18030ToUtf8(const std::string& bytes)
{
    return convert(bytes, "UTF-8", "GB18030", "\xEF\xBF\xBD");
}

} // namespace hb::platform
