#pragma once
#include <QString>
#include <QStringList>

// The statements of the program are written in the Access (Jet) dialect; these
// pure functions turn them into SQLite statements.
namespace dialect {

// A SELECT split at its top-level clauses (outside quotes and parentheses).
struct Select {
    bool valid = false;     // false: not a plain SELECT; leave the text alone
    bool distinct = false;
    int top = -1;           // "top N", -1 when absent
    QString list;           // the select list
    QString from;           // after FROM, up to WHERE/GROUP/ORDER (may be empty)
    QString tail;           // WHERE ... GROUP BY ... HAVING ..., without ORDER BY
    QString orderBy;        // the ORDER BY terms, without the keywords
};

Select parseSelect(const QString& sql);

// Joins the parts again, turning "top N" into a clause that keeps every row
// tied with the N-th on the ORDER BY columns (a hidden column "__top_rank" is
// added; readers drop columns whose names start with "__").
QString buildSelect(const Select& s);

// Splits a comma-separated list at the top level (select list, FROM list).
QStringList splitTopLevel(const QString& text, QChar separator = QLatin1Char(','));

// Rewrites what SQLite spells differently, outside quoted text:
// len( -> length(, #yyyy-mm-dd# -> 'yyyy-mm-dd'. Keeps everything else.
QString rewriteFunctions(const QString& sql);

// The whole translation of one statement.
QString translate(const QString& sql);

// Tables named in a FROM clause, with their alias (empty when none).
struct TableRef {
    QString name;
    QString alias;
};
QList<TableRef> fromTables(const QString& from);

} // namespace dialect
