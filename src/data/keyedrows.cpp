/*
 * Reads one table's rows by its 序列号 column. freshSerial counts rows holding each drawn candidate
 * until one has none; first reads the lowest-rowid row with that serial, returning its rowid and
 * the asked columns as text; removeRow deletes by that rowid. The table and column names are
 * spliced into the statement text, while the serial is bound as a parameter.
 */
#include "data/keyedrows.h"

#include "data/database.h"
#include "data/query.h"

namespace hb {

namespace data {

QString KeyedRows::freshSerial(const std::function<QString()>& draw) const
{
    Query taken(db_);
    taken.add(QStringLiteral("select count(*) as n from %1 where 序列号=:xh").arg(table_));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString serial = draw();
        // The same statement is reused for every attempt, so the previous result is closed before
        // the next serial is bound.
        taken.close();
        taken.setParam(QStringLiteral("xh"), serial);
        taken.open();
        if (taken.field(QStringLiteral("n")).toLongLong() == 0)
            return serial;
    }
    throw DataError(QStringLiteral("无法生成新的序列号"));
}

std::optional<KeyedRows::Row> KeyedRows::first(const QString& serial, const QStringList& columns) const
{
    Query q(db_);
    // Ordering by rowid makes "first" the lowest rowid among duplicates, so repeated calls with
    // the same serial find the same row.
    q.add(QStringLiteral("select rowid as __keyed_rowid,%1 from %2 where 序列号=:xh order by rowid")
              .arg(columns.join(QLatin1Char(',')), table_));
    q.setParam(QStringLiteral("xh"), serial);
    q.open();
    if (q.eof())
        return std::nullopt;
    Row row;
    row.rowid = q.field(QStringLiteral("__keyed_rowid")).toLongLong();
    for (const QString& c : columns)
        row.texts << q.text(c);
    return row;
}

void KeyedRows::removeRow(qint64 rowid) const
{
    Query q(db_);
    // Deleting by rowid rather than by serial leaves any other rows that share the serial in
    // place.
    q.add(QStringLiteral("delete from %1 where rowid=:id").arg(table_));
    q.setParam(QStringLiteral("id"), rowid);
    q.execute();
}

} // namespace data

} // namespace hb
