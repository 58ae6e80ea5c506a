/*
 * Turns stored Access values into program values without the reading library. split() breaks a
 * stored day number into a calendar date and the whole seconds of the day, which dateText,
 * dateTimeText and hasTime format or test. jetText decodes Jet 4 text bytes. pictureOf finds the
 * earliest picture signature in a binary value and returns JPEG bytes, re-encoding any other
 * format through QImage.
 */
#include "legacy/convert.h"

#include <QBuffer>
#include <QDate>
#include <QImage>

#include <cmath>

namespace hb::legacy {

namespace {

struct Split {
    QDate date;
    int seconds = 0;
};

std::optional<Split> split(double stored)
{
    // Bounds the value before it becomes a day count; the exact limit is the year check below.
    if (!std::isfinite(stored) || std::fabs(stored) > 3.0e6)
        return std::nullopt;
    double whole = std::trunc(stored);
    // For a negative value the fraction counts away from zero: -1.25 gives whole -1 and 21600
    // seconds, read as 1899-12-29 06:00:00.
    qint64 seconds = std::llround(std::fabs(stored - whole) * 86400.0);
    // A fraction that rounds to a full day, such as 1.9999999, moves to the next day away from
    // zero at 00:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += stored < 0 ? -1 : 1;
    }
    // Day 0 is 1899-12-30, so 1.5 gives 1899-12-31 with 43200 seconds, 12:00:00.
    const QDate d = QDate(1899, 12, 30).addDays(qint64(whole));
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return std::nullopt;
    return Split{d, int(seconds)};
}

} // namespace

std::optional<QString> dateText(double stored)
{
    const auto s = split(stored);
    if (!s)
        return std::nullopt;
    return s->date.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> dateTimeText(double stored)
{
    const auto s = split(stored);
    if (!s)
        return std::nullopt;
    return QStringLiteral("%1 %2:%3:%4")
        .arg(s->date.toString(QStringLiteral("yyyy-MM-dd")))
        .arg(s->seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(s->seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s->seconds % 60, 2, 10, QLatin1Char('0'));
}

bool hasTime(double stored)
{
    const auto s = split(stored);
    return s && s->seconds != 0;
}

QString jetText(const char* bytes, int size)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    QString out;
    // Compressed form: a zero byte toggles between one byte per character (code points up to 255)
    // and little-endian two-byte units. The form starts compressed, and a lone last byte in
    // two-byte mode ends the text.
    if (size >= 2 && b[0] == 0xff && b[1] == 0xfe) {
        bool compressed = true;
        for (int i = 2; i < size;) {
            if (b[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out += QChar(b[i]);
                ++i;
            } else if (i + 1 < size) {
                out += QChar(char16_t(b[i] | (b[i + 1] << 8)));
                i += 2;
            } else {
                break;
            }
        }
        return out;
    }
    out.reserve(size / 2);
    // Plain UCS-2 is read as little-endian pairs; an odd last byte is dropped.
    for (int i = 0; i + 1 < size; i += 2)
        out += QChar(char16_t(b[i] | (b[i + 1] << 8)));
    return out;
}

QByteArray pictureOf(const QByteArray& stored)
{
    struct Signature {
        QByteArray bytes;
        const char* format;
    };
    const Signature signatures[] = {
        {QByteArray("\xff\xd8\xff", 3), "JPEG"},
        {QByteArray("\x89PNG\r\n\x1a\n", 8), "PNG"},
        {QByteArray("GIF8", 4), "GIF"},
        {QByteArray("BM", 2), "BMP"},
    };
    // The earliest signature wins: a package's header comes before the file.
    // Once one is found, the others are looked for only before it.
    qsizetype at = -1;
    const Signature* found = nullptr;
    for (const Signature& s : signatures) {
        // Each later signature is searched only in the bytes before the earliest match so far, so
        // after the loop at holds the smallest offset of any accepted signature.
        const QByteArrayView within = at >= 0 ? QByteArrayView(stored).first(at) : QByteArrayView(stored);
        qsizetype from = 0;
        while (true) {
            const qsizetype i = within.indexOf(s.bytes, from);
            if (i < 0)
                break;
            // "BM" is two common letters: take it only where a bitmap's
            // header follows (file size field not past the value's end).
            if (s.bytes == "BM") {
                if (i + 14 > stored.size()) break;
                const auto* p = reinterpret_cast<const unsigned char*>(stored.constData() + i);
                // The four bytes after "BM" are read as a little-endian length. If it is below 26
                // or reaches past the value, this "BM" is passed over and the search resumes one
                // byte later.
                const quint32 n = quint32(p[2]) | quint32(p[3]) << 8 | quint32(p[4]) << 16 | quint32(p[5]) << 24;
                if (n < 26 || i + qsizetype(n) > stored.size()) {
                    from = i + 1;
                    continue;
                }
            }
            at = i;
            found = &s;
            break;
        }
    }
    if (!found)
        return {};
    QByteArray picture = stored.mid(at);
    if (QByteArray(found->format) == "JPEG") {
        if (at == 0)
            return picture; // the picture itself, kept byte for byte
        // The file ends at its end-of-image marker; a package's trailer after it is dropped.
        const qsizetype end = picture.lastIndexOf(QByteArray("\xff\xd9", 2));
        if (end > 0)
            picture.truncate(end + 2);
        return picture;
    }
    // Other formats are decoded by Qt and re-encoded as JPEG at quality 90. A failure in either
    // step yields empty bytes, the same result as no picture.
    QImage image;
    if (!image.loadFromData(picture, found->format))
        return {};
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "JPEG", 90))
        return {};
    return jpeg;
}

} // namespace hb::legacy
