// Text conversion through the Windows code pages (54936 is GB18030). The
// four-byte forms of characters beyond the BMP follow one formula and are
// converted here, as are bytes that are no GB18030 at all (U+FFFD), so that
// the result does not depend on how complete the system's table is.
#include "platform/encoding.h"

#include <cstdint>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace hb::platform {

namespace {

constexpr UINT Gb18030 = 54936;
constexpr UINT Gbk = 936;
constexpr std::uint32_t SupplementaryStart = 189000; // linear index of 90 30 81 30

// GB18030 where the system has it, GBK otherwise (wine lacks 54936; the
// characters GB18030 adds in the BMP then become '?').
UINT legacyPage()
{
    static const UINT page = IsValidCodePage(Gb18030) ? Gb18030 : Gbk;
    return page;
}

std::wstring toWide(UINT codePage, const char* data, size_t size)
{
    if (size == 0)
        return {};
    const int n = MultiByteToWideChar(codePage, 0, data, int(size), nullptr, 0);
    if (n <= 0)
        return std::wstring(size, L'\uFFFD');
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, data, int(size), out.data(), n);
    return out;
}

std::string fromWide(UINT codePage, const wchar_t* data, size_t size)
{
    if (size == 0)
        return {};
    const bool defaultChar = codePage != CP_UTF8 && codePage != Gb18030;
    const int n = WideCharToMultiByte(codePage, 0, data, int(size), nullptr, 0, defaultChar ? "?" : nullptr, nullptr);
    if (n <= 0)
        return std::string(size, '?');
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, data, int(size), out.data(), n, defaultChar ? "?" : nullptr, nullptr);
    return out;
}

bool isDigit(unsigned char c) { return c >= 0x30 && c <= 0x39; }
bool isLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

} // namespace

std::string utf8ToGb18030(const std::string& utf8)
{
    const std::wstring wide = toWide(CP_UTF8, utf8.data(), utf8.size());
    std::string out;
    size_t run = 0; // start of the characters not yet converted
    const auto flush = [&](size_t end) {
        out += fromWide(legacyPage(), wide.data() + run, end - run);
    };
    for (size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        flush(i);
        if (c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            const std::uint32_t cp = 0x10000 + ((std::uint32_t(c) - 0xD800) << 10) + (std::uint32_t(wide[i + 1]) - 0xDC00);
            std::uint32_t linear = cp - 0x10000 + SupplementaryStart;
            char bytes[4];
            bytes[3] = char(0x30 + linear % 10);
            linear /= 10;
            bytes[2] = char(0x81 + linear % 126);
            linear /= 126;
            bytes[1] = char(0x30 + linear % 10);
            bytes[0] = char(0x81 + linear / 10);
            out.append(bytes, 4);
            ++i;
        } else {
            out += '?';
        }
        run = i + 1;
    }
    flush(wide.size());
    return out;
}

std::string gb18030ToUtf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    std::wstring wide;
    size_t run = 0;
    const auto flush = [&](size_t end) {
        wide += toWide(legacyPage(), bytes.data() + run, end - run);
    };
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (isLead(c) && i + 1 < n && ((p[i + 1] >= 0x40 && p[i + 1] <= 0x7E) || (p[i + 1] >= 0x80 && p[i + 1] <= 0xFE))) {
            i += 2;
            continue;
        }
        if (isLead(c) && i + 3 < n && isDigit(p[i + 1]) && isLead(p[i + 2]) && isDigit(p[i + 3])) {
            const std::uint32_t linear = ((std::uint32_t(c - 0x81) * 10 + (p[i + 1] - 0x30)) * 126 + (p[i + 2] - 0x81)) * 10
                                         + (p[i + 3] - 0x30);
            if (linear < SupplementaryStart) { // a BMP character: the system's table
                i += 4;
                continue;
            }
            flush(i);
            const std::uint32_t cp = linear - SupplementaryStart + 0x10000;
            if (cp <= 0x10FFFF) {
                wide += wchar_t(0xD800 + ((cp - 0x10000) >> 10));
                wide += wchar_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                wide += L'\uFFFD';
            }
            i += 4;
            run = i;
            continue;
        }
        // Not GB18030: one byte becomes U+FFFD.
        flush(i);
        wide += L'\uFFFD';
        ++i;
        run = i;
    }
    flush(n);
    return fromWide(CP_UTF8, wide.data(), wide.size());
}

} // namespace hb::platform
