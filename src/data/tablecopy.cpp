/*
 * Copies every schema table from one database into another inside a single transaction on the
 * target. For each table, in schema order, it deletes the target's rows. It then reads the source
 * rows with their rowid over the columns both sides share, and binds each cell into a prepared
 * INSERT by its stored type. Progress counts rows across all tables against a total summed up
 * front, and may cancel. On a server target the serial sequences are moved past the copied keys,
 * and any DataError is rethrown naming its table.
 */
#include "data/tablecopy.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/statement.h"

namespace hb::data {

namespace {

// Doubles each embedded double quote and wraps the result in quotes, so a"b becomes "a""b" and is
// read as one identifier.
QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// The columns of the table that both databases have, in `from`'s order.
QStringList sharedColumns(Database& from, Database& to, const QString& table)
{
    // Target names are lowered so the match ignores case: source Name matches target NAME, and the
    // source's spelling is kept.
    QStringList theirs;
    for (const ColumnInfo& c : to.columns(table))
        theirs << c.name.toLower();
    QStringList both;
    for (const ColumnInfo& c : from.columns(table))
        if (theirs.contains(c.name.toLower()))
            both << c.name;
    return both;
}

qint64 rowCount(Database& db, const QString& table)
{
    Statement st(db, QStringLiteral("SELECT count(*) FROM ") + quotedName(table));
    // Gives 0 when the count query yields no row.
    return st.step() ? st.int64(0) : 0;
}

// Binds by the type stored in the cell, not the column's declared type. Parameters count from 1
// and columns from 0, hence the caller's i + 1.
void copyValue(const Statement& from, int column, Statement& to, int parameter)
{
    switch (from.cellType(column)) {
    case CellType::Null:
        to.bind(parameter, QVariant());
        break;
    case CellType::Integer:
        to.bindInt64(parameter, from.int64(column));
        break;
    case CellType::Real:
        to.bind(parameter, from.real(column));
        break;
    case CellType::Blob:
        to.bind(parameter, from.blob(column));
        break;
    case CellType::Text:
        to.bind(parameter, from.text(column));
        break;
    }
}

} // namespace

CopiedRows copyTables(Database& from, Database& to, const Progress& progress)
{
    CopiedRows copied;
    qint64 total = 0, done = 0;
    QStringList tables;
    // Every schema table is listed so the target's copy gets emptied, but only tables the source
    // has columns for add to the total.
    for (const schema::TableDef& t : schema::tables()) {
        const QString name = QString::fromUtf8(t.name);
        tables << name;
        if (!from.columns(name).isEmpty())
            total += rowCount(from, name);
    }
    // commit() is reached only when no table threw and progress did not cancel.
    Transaction transaction(to);
    for (const QString& table : tables) {
        try {
            to.exec(QStringLiteral("DELETE FROM ") + quotedName(table));
            // A table the source lacks gets no columns, so nothing is read and it stays empty
            // after the DELETE.
            const QStringList columns = from.columns(table).isEmpty() ? QStringList() : sharedColumns(from, to, table);
            qint64 rows = 0;
            if (!columns.isEmpty()) {
                // rowid leads both lists so rows keep their ids; with shared columns a and b the
                // insert reads INSERT INTO "t" (rowid,"a","b") VALUES (?,?,?).
                QStringList names{QStringLiteral("rowid")}, marks{QStringLiteral("?")};
                for (const QString& c : columns) {
                    names << quotedName(c);
                    marks << QStringLiteral("?");
                }
                const QString list = names.join(QLatin1Char(','));
                Statement read(from, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(list, quotedName(table)));
                Statement write(to, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quotedName(table), list, marks.join(QLatin1Char(','))));
                while (read.step()) {
                    // Reset before binding so the same prepared insert runs once per source row.
                    write.reset();
                    for (int i = 0; i < names.size(); ++i)
                        copyValue(read, i, write, i + 1);
                    write.run();
                    ++rows;
                    // done runs across tables, so progress is reported every 256 rows overall
                    // (256, 512, ...); a false return cancels.
                    if (progress && (++done % 256) == 0 && !progress(done, total))
                        throw Cancelled(QStringLiteral("已取消"));
                }
            }
            // Each sequence is set so the next value is max+1; the false argument makes that value
            // the next one handed out, e.g. max 41 gives 42, and an empty table gives 1.
            if (to.isServer()) {
                // The server's row keys go on after the rows copied.
                const schema::TableDef* def = nullptr;
                for (const schema::TableDef& t : schema::tables())
                    if (table == QString::fromUtf8(t.name))
                        def = &t;
                // DM_DXB's sequences are looked up under hb_dxb rather than the table's own name.
                const QString base = table == QLatin1String("DM_DXB") ? QStringLiteral("hb_dxb") : quotedName(table);
                QStringList keys{QStringLiteral("rowid")};
                if (def && def->keyColumn)
                    keys << QString::fromUtf8(def->keyColumn);
                for (const QString& key : keys)
                    to.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                           "coalesce((SELECT max(%3) FROM %1), 0) + 1, false)")
                                .arg(base, key, quotedName(key)));
            }
            copied << qMakePair(table, rows);
        } catch (const DataError& e) {
            // The engine's text is kept, prefixed with the table it failed on.
            throw DataError(QStringLiteral("数据表 %1：%2").arg(table, e.text()));
        }
    }
    // A last report at total/total can still cancel before anything is committed.
    if (progress && !progress(total, total))
        throw Cancelled(QStringLiteral("已取消"));
    transaction.commit();
    return copied;
}

} // namespace hb::data
