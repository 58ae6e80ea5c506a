#pragma once
// A small writer of Jet 4 (Access 2000) database files for the tests of the
// Access import. It writes what the import reads: a header page, the system
// catalog MSysObjects, one table definition page per table, data pages,
// usage maps and long-value pages. No indexes, no compressed text; a table
// definition must fit one page (about 150 columns with short names).
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace hb::test::jet {

enum class Type : unsigned char {
    Bool = 0x01,
    Long = 0x04,     // 32-bit integer: qint64 value
    Money = 0x05,    // currency: qint64 value in ten-thousandths
    Double = 0x07,   // double value
    DateTime = 0x08, // double value: days since 1899-12-30, fraction = time
    Text = 0x0A,     // QString value, up to `size` characters
    Ole = 0x0B,      // QByteArray value (long binary)
    Memo = 0x0C,     // QString value (long text)
};

struct Column {
    QString name;
    Type type;
    int size = 255; // characters, for Text only
};

// A value per column; an invalid QVariant is NULL (false for Bool). A row
// with fewer values than columns is stored as Access keeps a row written
// before the later columns were added: without them.
using Row = std::vector<QVariant>;

struct Table {
    QString name;
    std::vector<Column> columns;
    std::vector<Row> rows;
};

// The bytes of a database holding the tables. Throws std::runtime_error when
// a table definition or a row does not fit a page.
QByteArray write(const std::vector<Table>& tables);
// Writes the file; false when it cannot be written.
bool writeFile(const QString& path, const std::vector<Table>& tables);

// The stored day number of a date and time (local calendar, no time zone).
double dayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The picture wrapped as Access stores an inserted file ("Package" object).
QByteArray oleWrapped(const QByteArray& picture);

} // namespace hb::test::jet
