/*
 * Writes and reads one result row packed into a single byte buffer. The first 32-bit word holds
 * the column count, followed by one word per column. Each of these holds a tag in its top 4 bits
 * and, in the low 28 bits, the byte offset of the cell's data from the start of the row. The
 * builder fills cells strictly in column order: begin stores the entry for next_, append adds the
 * bytes, and take pads any unwritten columns with null and copies the row out. Readers find a
 * cell's length from the next column's offset, or from the row's end for the last cell.
 */
#include "data/packedrow.h"

#include "data/database.h"
#include "data/display.h"

#include <QDate>
#include <QDateTime>
#include <cstring>

namespace hb {

namespace data {
namespace {

using Tag = PackedRowBuilder::Tag;
constexpr unsigned TagShift = PackedRowBuilder::TagShift;
constexpr quint32 OffsetMask = PackedRowBuilder::OffsetMask;
constexpr Tag Null = PackedRowBuilder::TagNull, Integer = PackedRowBuilder::TagInteger, Real = PackedRowBuilder::TagReal,
              Text = PackedRowBuilder::TagText, Empty = PackedRowBuilder::TagEmpty, Date = PackedRowBuilder::TagDate,
              DateTime = PackedRowBuilder::TagDateTime, Blob = PackedRowBuilder::TagBlob,
              PictureSize = PackedRowBuilder::TagPictureSize;

// A fixed-size value stored at p (not aligned).
template <class T>
T stored(const char* p)
{
    // memcpy, because cell offsets are plain byte positions with no alignment.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

quint32 entry(const QByteArray& row, int col)
{
    // Entries follow the count word: column 0 is at byte 4 and column 2 at byte 12.
    return stored<quint32>(row.constData() + sizeof(quint32) * size_t(1 + col));
}

} // namespace

PackedRowBuilder::PackedRowBuilder(int columns) : columns_(columns)
{
    // Room is reserved for the header plus about 64 data bytes per cell.
    data_.reserve(sizeof(quint32) * size_t(1 + columns) + 64 * size_t(columns));
    // The header is zero-filled here; begin overwrites each entry as its cell is written.
    data_.resize(sizeof(quint32) * size_t(1 + columns));
    const quint32 n = quint32(columns);
    std::memcpy(data_.data(), &n, sizeof n);
}

void PackedRowBuilder::tooLarge()
{
    throw DataError(QStringLiteral("一行数据超过 256 MB，不能读取"));
}

void PackedRowBuilder::date(const QDate& d)
{
    if (!d.isValid()) {
        // An invalid date is stored as a null cell, not a Date cell.
        null();
        return;
    }
    begin(Date);
    // The Julian day is stored as 8 bytes and read back through QDate::fromJulianDay.
    const qint64 day = d.toJulianDay();
    append(&day, sizeof day);
}

void PackedRowBuilder::dateTime(const char* utf8, int length)
{
    begin(DateTime);
    append(utf8, length);
}

void PackedRowBuilder::blob(const void* bytes, int length)
{
    begin(Blob);
    append(bytes, length);
}

void PackedRowBuilder::pictureSize(qint64 bytes)
{
    begin(PictureSize);
    append(&bytes, sizeof bytes);
}

void PackedRowBuilder::variant(const QVariant& v, bool picture)
{
    if (!v.isValid() || v.isNull()) {
        null();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A picture's integer is tagged PictureSize so isPictureSize can tell it apart, while
        // value() still returns it as a qlonglong.
        if (picture)
            pictureSize(v.toLongLong());
        else
            integer(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        real(v.toDouble());
        return;
    case QMetaType::QDate:
        date(v.toDate());
        return;
    case QMetaType::QDateTime: {
        // A date-time is kept as display text and parsed back with display::parseDateTime when
        // read.
        const QByteArray t = display::dateTime(v.toDateTime()).toUtf8();
        dateTime(t.constData(), int(t.size()));
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        blob(b.constData(), int(b.size()));
        return;
    }
    default: {
        // Any other type is stored as text; an empty string gets the Empty tag from text().
        const QByteArray t = v.toString().toUtf8();
        text(t.constData(), int(t.size()));
    }
    }
}

QByteArray PackedRowBuilder::take()
{
    // Columns never written become null, so every entry is set before the copy.
    while (next_ < columns_)
        null();
    // One allocation of the exact size; the scratch keeps its capacity for
    // the next row.
    QByteArray row(data_.data(), qsizetype(data_.size()));
    // The header entries left from this row are overwritten by the next row's begin calls.
    data_.resize(sizeof(quint32) * size_t(1 + columns_));
    next_ = 0;
    return row;
}

namespace PackedRow {

int columns(const QByteArray& row)
{
    // A buffer shorter than the count word reads as zero columns, so every reader takes its
    // out-of-range path.
    return row.size() >= int(sizeof(quint32)) ? int(stored<quint32>(row.constData())) : 0;
}

QVariant value(const QByteArray& row, int col)
{
    const int n = columns(row);
    if (col < 0 || col >= n)
        return QVariant();
    const quint32 e = entry(row, col);
    const int from = int(e & OffsetMask);
    // For example, a Text cell at offset 20 whose next column starts at 25 holds 5 bytes.
    const int to = col + 1 < n ? int(entry(row, col + 1) & OffsetMask) : int(row.size());
    const char* p = row.constData() + from;
    // Null cells and unknown tags reach default and give an invalid QVariant.
    switch (e >> TagShift) {
    case Integer:
    case PictureSize:
        return qlonglong(stored<qint64>(p));
    case Real:
        return stored<double>(p);
    case Text:
        return QString::fromUtf8(p, to - from);
    case Empty:
        // Empty gives a non-null empty string, unlike a Null cell.
        return QString(QLatin1String(""));
    case Date:
        return QDate::fromJulianDay(stored<qint64>(p));
    case DateTime:
        return display::parseDateTime(QString::fromUtf8(p, to - from));
    case Blob:
        return QByteArray(p, to - from);
    default:
        return QVariant();
    }
}

double number(const QByteArray& row, int col)
{
    if (col < 0 || col >= columns(row))
        return 0;
    const quint32 e = entry(row, col);
    const char* p = row.constData() + (e & OffsetMask);
    switch (e >> TagShift) {
    // Null cells are 0 directly. Other tags, PictureSize among them, go through value(), so a
    // picture's size comes back as its byte count.
    case Null:
        return 0;
    case Integer:
        return double(stored<qint64>(p));
    case Real:
        return stored<double>(p);
    default:
        return value(row, col).toDouble();
    }
}

bool isPictureSize(const QByteArray& row, int col, qint64* bytes)
{
    if (col < 0 || col >= columns(row))
        return false;
    const quint32 e = entry(row, col);
    // Only the tag decides: an Integer cell with the same bytes gives false.
    if ((e >> TagShift) != PictureSize)
        return false;
    if (bytes)
        *bytes = stored<qint64>(row.constData() + (e & OffsetMask));
    return true;
}

} // namespace PackedRow
} // namespace data

} // namespace hb
