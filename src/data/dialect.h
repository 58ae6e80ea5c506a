#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace hb {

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

// Joins the parts again, turning "top N" with an ORDER BY into a clause that
// keeps every row tied with the N-th on the ORDER BY columns. That adds one
// hidden rank column after the select list (see topRankColumns); its name is
// one that the statement text does not contain, so it never meets a column
// of the user.
QString buildSelect(const Select& s);
// The hidden columns buildSelect adds after the select list: 1 for "top N"
// with an ORDER BY, 0 otherwise.
int topRankColumns(const Select& s);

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

// The columns of a table as the select rewriting needs them.
struct TableColumn {
    QString name;
    bool picture = false;
};
// Columns of a table or view by name (matched without regard to case);
// empty when there is no such table.
using Catalog = std::function<QList<TableColumn>(const QString& table)>;

// A table whose row id is read with each row, so that the row can be written.
struct RowSource {
    QString table;
    QString rowid; // how to name the row id: rowid, _rowid_ or oid
};
// A result column that holds only the size of a picture left in the table.
struct LazyPicture {
    int column = -1;  // position among the visible columns
    int source = -1;  // index in SelectPlan::sources
    QString origin;   // the picture column of that table
};

// How a select is run so that its rows can be written back and its pictures
// read only when shown. Hidden columns are known by position, never by name:
// the result holds `visible` columns as the user wrote them (stars expanded),
// then one row id per source, then (when asked for) one row version per
// source, then `trailing` more hidden columns.
struct SelectPlan {
    QString sql;                 // the statement to run
    int visible = -1;            // -1: not rewritten, every column is visible
    QList<RowSource> sources;
    QList<LazyPicture> pictures;
    bool versions = false;       // a row version per source follows the row ids
    int trailing = 0;
};

// Rewrites a select (after translate's own rewriting): expands stars over
// known tables, turns picture columns into their size, adds the row id of
// every table that appears once in the FROM list. Selects whose rows are no
// table rows (DISTINCT, GROUP BY, an aggregate in the select list, unions,
// subqueries or unknown tables in FROM) keep their columns and get no row
// ids; a table joined with itself gets none either, as a result column
// cannot tell which of the two it came from. A view or a table without row
// ids makes the planned statement fail to compile; the caller then runs the
// plan made with an empty catalog (the statement as written).
// With rowVersions, each source also gets its row version as text (the
// database server's xmin, which every change of the row renews), so that a
// save can tell that another user changed the row since it was read.
SelectPlan planSelect(const QString& sql, const Catalog& catalog, bool rowVersions = false);

} // namespace dialect

} // namespace hb
