#pragma once
// A small writer of Jet 4 (Access 2000) database files for the tests and the
// benchmark of the Access import. It writes what the import reads: a header
// page, the system catalog MSysObjects, one table definition page per table,
// data pages, usage maps (inline, or through usage map pages when a table's
// pages lie further apart than an inline map reaches) and long-value pages.
// No indexes, no compressed text; a table definition must fit one page
// (about 150 columns with short names). Pages go out as they fill: a file
// of any size is written holding only the pages still open.
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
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
    Table(QString n, std::vector<Column> c, std::vector<Row> r = {}) : name(std::move(n)), columns(std::move(c)), rows(std::move(r)) {}
    QString name;
    std::vector<Column> columns;
    std::vector<Row> rows;
    // Rows made one at a time after `rows`, for tables too big to hold:
    // made(0) .. made(madeCount - 1).
    qint64 madeCount = 0;
    std::function<Row(qint64)> made;

    qint64 rowCount() const { return qint64(rows.size()) + madeCount; }
};

// The bytes of a database holding the tables. Throws std::runtime_error when
// a table definition or a row does not fit a page.
QByteArray write(const std::vector<Table>& tables);
// Writes the file page by page; false when it cannot be written (a row or
// table definition that does not fit a page throws as write() does).
bool writeFile(const QString& path, const std::vector<Table>& tables);

// The stored day number of a date and time (local calendar, no time zone).
double dayNumber(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// The picture wrapped as Access stores an inserted file ("Package" object).
QByteArray oleWrapped(const QByteArray& picture);

} // namespace hb::test::jet
