#include "util/gbk.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace hb {

namespace {

// Converts bytes between two iconv encodings. A byte sequence that cannot be
// converted is skipped and replaced by `replacement` (already in the target
// encoding).
QByteArray convert(const QByteArray& in, const char* to, const char* from,
                   const QByteArray& replacement)
{
    if (in.isEmpty())
        return {};
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};

    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());

    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
        } else { // EILSEQ or EINVAL: skip one input byte
            ++src;
            --srcLeft;
            if (dstLeft < size_t(replacement.size())) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() + replacement.size() + 16);
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
            }
            std::copy(replacement.begin(), replacement.end(), dst);
            dst += replacement.size();
            dstLeft -= size_t(replacement.size());
        }
    }
    iconv_close(cd);
    out.truncate(dst - out.data());
    return out;
}

} // namespace

namespace gbk {

QByteArray encode(const QString& text)
{
    return convert(text.toUtf8(), "GB18030", "UTF-8", QByteArrayLiteral("?"));
}

QString decode(const QByteArray& bytes)
{
    return QString::fromUtf8(convert(bytes, "UTF-8", "GB18030", QByteArrayLiteral("\xEF\xBF\xBD")));
}

bool isUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;      // no overlong forms
            else if (c == 0xED) hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;      // no overlong forms
            else if (c == 0xF4) hi = 0x8F; // not above U+10FFFF
        } else {
            return false;
        }
        if (i + len > n || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (int k = 2; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

} // namespace gbk

} // namespace hb
