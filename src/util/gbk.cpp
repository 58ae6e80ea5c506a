/*
 * Converts between Qt strings and GB18030 bytes through the platform module, which works on UTF-8
 * std::string. Also tests whether a byte array is well-formed UTF-8.
 */
#include "util/gbk.h"

#include "platform/encoding.h"

namespace hb {

namespace gbk {

QByteArray encode(const QString& text)
{
    return QByteArray::fromStdString(platform::utf8ToGb18030(text.toStdString()));
}

QString decode(const QByteArray& bytes)
{
    return QString::fromStdString(platform::gb18030ToUtf8(bytes.toStdString()));
}

bool isUtf8(const QByteArray& bytes)
{
    // Walks the bytes one sequence at a time. The lead byte fixes the sequence length and the
    // range allowed for the second byte; every later byte must have the form 10xxxxxx. For
    // example, E4 B8 AD passes (three bytes, with B8 within 80..BF), while C0 80 fails at once
    // because C0 is not a valid lead byte. Empty input counts as UTF-8.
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
