#pragma once
#include <QByteArray>
#include <QVariant>

#include <cstring>
#include <string>

class QDate;

namespace hb {

namespace data {

// The values of one result row kept in a single allocation: a table of one
// 32-bit entry per cell (type tag and offset) followed by the cells' bytes.
// Texts stay UTF-8 until a value is asked for, so a list of thousands of rows
// opens without building a string per cell.
class PackedRowBuilder {
public:
    explicit PackedRowBuilder(int columns);

    // The common cells are written inline: a list reads thousands of them.
    void null() { begin(TagNull); }
    void integer(qint64 v)
    {
        begin(TagInteger);
        append(&v, sizeof v);
    }
    void real(double v)
    {
        begin(TagReal);
        append(&v, sizeof v);
    }
    void text(const char* utf8, int length)
    {
        begin(length > 0 ? TagText : TagEmpty);
        append(utf8, length);
    }
    void date(const QDate& d);
    void dateTime(const char* utf8, int length);
    void blob(const void* bytes, int length);
    // A picture left in the table: only its size is kept.
    void pictureSize(qint64 bytes);
    // A value as the data layer hands it out (see PackedRow::value).
    void variant(const QVariant& v, bool picture);

    // The row built so far; the builder is then ready for the next row.
    QByteArray take();

    // Cell kinds, in the top bits of a cell's entry.
    enum Tag : unsigned { TagNull, TagInteger, TagReal, TagText, TagEmpty, TagDate, TagDateTime, TagBlob, TagPictureSize };
    static constexpr unsigned TagShift = 28;
    static constexpr quint32 OffsetMask = (1u << TagShift) - 1;

private:
    void begin(unsigned tag)
    {
        Q_ASSERT(next_ < columns_);
        if (data_.size() > OffsetMask)
            tooLarge();
        const quint32 e = (quint32(tag) << TagShift) | (quint32(data_.size()) & OffsetMask);
        std::memcpy(data_.data() + sizeof(quint32) * size_t(1 + next_), &e, sizeof e);
        ++next_;
    }
    void append(const void* bytes, int length) { data_.append(static_cast<const char*>(bytes), size_t(length)); }
    [[noreturn]] static void tooLarge();

    std::string data_; // the row being built; keeps its capacity between rows
    int columns_;
    int next_ = 0;
};

namespace PackedRow {

// The cell as a value: null, qlonglong, double, QString, QDate, QDateTime or
// QByteArray; a picture left in the table gives its size as qlonglong.
QVariant value(const QByteArray& row, int col);
// The cell as a number, as value(row, col).toDouble() gives it, without
// making a QVariant for the numbers a column sum reads.
double number(const QByteArray& row, int col);
// True when the cell is a picture left in the table; *bytes gets its size.
bool isPictureSize(const QByteArray& row, int col, qint64* bytes = nullptr);
int columns(const QByteArray& row);

} // namespace PackedRow
} // namespace data

} // namespace hb
