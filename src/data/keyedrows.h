#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace hb {

namespace data {

class Database;

// The rows of a table keyed by their text serial 序列号, as the program's
// record tables are. A serial is meant to be a key, but a database brought in
// from elsewhere may hold one twice: a row found here is always the first of
// them, and a deletion takes exactly that row.
class KeyedRows {
public:
    KeyedRows(Database& db, const QString& table) : db_(db), table_(table) {}

    struct Row {
        qint64 rowid = 0;
        QStringList texts; // the asked columns as text, in the asked order
    };

    // A serial that no row holds yet: draw() is asked until it gives one
    // (at most 100 times; then an error).
    QString freshSerial(const std::function<QString()>& draw) const;
    // The first row holding the serial; none when no row holds it.
    std::optional<Row> first(const QString& serial, const QStringList& columns) const;
    // Deletes the one row.
    void removeRow(qint64 rowid) const;

private:
    Database& db_;
    QString table_;
};

} // namespace data

} // namespace hb
