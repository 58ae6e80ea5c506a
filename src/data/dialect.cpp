/*
 * Works on SQL text without a full parser. A scanner skips quoted runs and tracks parenthesis
 * depth, so keywords and separators are only seen at the top level. rewriteFunctions turns
 * #yyyy-m-d# date literals and len( into standard forms. parseSelect splits a plain SELECT into
 * its clauses, and buildSelect puts them back together, turning TOP n into LIMIT or a RANK()
 * subquery. planSelect uses a caller's catalog to rewrite the select list so picture columns are
 * read as their length, appends row-id and optional row-version columns for each table, and
 * records where these extra columns sit.
 */
#include "data/dialect.h"

#include <QRegularExpression>

namespace hb {

namespace dialect {
namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Index just past a quoted run starting at i (', ", [ or `), or i when s[i]
// opens none.
int skipQuoted(const QString& s, int i)
{
    // For example, at the first quote of 'it''s' the doubled quote is stepped over and the index
    // past the closing quote is returned; brackets have no doubling. An unclosed quote runs to the
    // end of the text, so the rest of the text counts as quoted.
    const QChar open = s[i];
    QChar close;
    if (open == QLatin1Char('\'') || open == QLatin1Char('"') || open == QLatin1Char('`'))
        close = open;
    else if (open == QLatin1Char('['))
        close = QLatin1Char(']');
    else
        return i;
    int j = i + 1;
    while (j < s.size()) {
        if (s[j] == close) {
            if (close != QLatin1Char(']') && j + 1 < s.size() && s[j + 1] == close) {
                j += 2; // doubled quote inside the text
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return j;
}

bool wordAt(const QString& s, int i, QLatin1StringView word)
{
    // Matches case-insensitively and only on whole words: "select" matches at the start of "SELECT
    // a" but not in "selected" or "reselect".
    if (i + word.size() > s.size())
        return false;
    if (QStringView(s).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    if (i > 0 && isWordChar(s[i - 1]))
        return false;
    const int end = i + word.size();
    return end >= s.size() || !isWordChar(s[end]);
}

// Walks the characters of s from start that stand at the top level: outside
// quotes and brackets. visit(i) returns where to go on (i + 1 to take the next
// character), or -1 to stop.
template <class Visit>
void forTopLevel(const QString& s, int start, Visit visit)
{
    // Quoted runs are skipped at every depth, so a parenthesis inside a string does not change the
    // depth. The parentheses themselves are never passed to visit.
    int depth = 0;
    for (int i = start; i < s.size();) {
        const int after = skipQuoted(s, i);
        if (after != i) {
            i = after;
            continue;
        }
        const QChar c = s[i];
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0) {
            i = visit(i);
            if (i < 0)
                return;
            continue;
        }
        ++i;
    }
}

// Position of the first top-level occurrence of any of the words at or after
// start, -1 when none; *which receives the index of the word found.
int findTopLevel(const QString& s, int start, std::initializer_list<QLatin1StringView> words,
                 int* which = nullptr)
{
    int found = -1;
    forTopLevel(s, start, [&](int i) {
        // Only a letter can start a keyword. The words are tried in the order given, so where
        // words overlap the first one listed wins, and *which receives its index.
        if (!s[i].isLetter())
            return i + 1;
        int k = 0;
        for (QLatin1StringView w : words) {
            if (wordAt(s, i, w)) {
                if (which)
                    *which = k;
                found = i;
                return -1;
            }
            ++k;
        }
        return i + 1;
    });
    return found;
}

int skipSpaces(const QString& s, int i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

QString unquoteName(QString n)
{
    n = n.trimmed();
    if (n.size() >= 2
        && ((n.front() == QLatin1Char('[') && n.back() == QLatin1Char(']'))
            || (n.front() == QLatin1Char('"') && n.back() == QLatin1Char('"'))
            || (n.front() == QLatin1Char('`') && n.back() == QLatin1Char('`'))))
        n = n.mid(1, n.size() - 2);
    return n;
}

} // namespace

Select parseSelect(const QString& text)
{
    Select s;
    QString sql = text.trimmed();
    // Trailing semicolons are dropped so they do not end up in the last clause.
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    // Anything that is not a SELECT comes back with valid false, and translate and planSelect then
    // pass the text through unchanged.
    if (!wordAt(sql, 0, QLatin1StringView("select")))
        return s;
    // 6 and 8 are the lengths of "select" and "distinct".
    int i = skipSpaces(sql, 6);
    if (wordAt(sql, i, QLatin1StringView("distinct"))) {
        s.distinct = true;
        i = skipSpaces(sql, i + 8);
    }
    // TOP must be followed by digits: "TOP 5" sets top to 5, while "TOP x" makes the whole
    // statement invalid. buildSelect and translate treat a negative top as no TOP.
    if (wordAt(sql, i, QLatin1StringView("top"))) {
        int j = skipSpaces(sql, i + 3);
        int k = j;
        while (k < sql.size() && sql[k].isDigit())
            ++k;
        if (k == j)
            return s;
        s.top = sql.mid(j, k - j).toInt();
        i = skipSpaces(sql, k);
    }
    // Compound selects, and statements that already have LIMIT, are left unparsed.
    if (findTopLevel(sql, i, {QLatin1StringView("union"), QLatin1StringView("intersect"),
                              QLatin1StringView("except"), QLatin1StringView("limit")})
        >= 0)
        return s;
    // Without FROM, the rest of the text is the select list, as in SELECT 1 + 1.
    const int from = findTopLevel(sql, i, {QLatin1StringView("from")});
    if (from < 0) {
        s.list = sql.mid(i).trimmed();
        s.valid = true;
        return s;
    }
    s.list = sql.mid(i, from - i).trimmed();
    const int afterFrom = from + 4;
    // The tail starts at the first of WHERE, GROUP, HAVING or ORDER and keeps its keyword. ORDER
    // is searched for separately so the ORDER BY part can be cut off the tail. For "SELECT TOP 5
    // name FROM t WHERE x > 1 ORDER BY name" this gives list "name", from "t", tail "WHERE x > 1",
    // orderBy "name" and top 5.
    const int tailAt = findTopLevel(sql, afterFrom,
                                    {QLatin1StringView("where"), QLatin1StringView("group"),
                                     QLatin1StringView("having"), QLatin1StringView("order")});
    int orderAt = findTopLevel(sql, afterFrom, {QLatin1StringView("order")});
    if (orderAt >= 0) {
        // ORDER not followed by BY makes the statement invalid. The offsets +5 and +2 skip the two
        // words.
        const int by = skipSpaces(sql, orderAt + 5);
        if (!wordAt(sql, by, QLatin1StringView("by")))
            return s;
        s.orderBy = sql.mid(by + 2).trimmed();
    }
    const int fromEnd = tailAt >= 0 ? tailAt : sql.size();
    s.from = sql.mid(afterFrom, fromEnd - afterFrom).trimmed();
    if (tailAt >= 0) {
        const int tailEnd = orderAt >= 0 ? orderAt : sql.size();
        s.tail = sql.mid(tailAt, tailEnd - tailAt).trimmed();
    }
    s.valid = true;
    return s;
}

int topRankColumns(const Select& s)
{
    // Gives the number of extra trailing columns that buildSelect adds: one rank column when TOP
    // comes with ORDER BY, none otherwise.
    return s.top >= 0 && !s.orderBy.isEmpty() ? 1 : 0;
}

QString buildSelect(const Select& s)
{
    QString body = s.list;
    if (!s.from.isEmpty())
        body += QLatin1String(" FROM ") + s.from;
    if (!s.tail.isEmpty())
        body += QLatin1Char(' ') + s.tail;
    const QString head = s.distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
    // Without TOP, the clauses are simply joined again. TOP without ORDER BY becomes LIMIT,
    // because no ordering decides which rows come first.
    if (s.top < 0)
        return head + body + (s.orderBy.isEmpty() ? QString() : QLatin1String(" ORDER BY ") + s.orderBy);
    if (s.orderBy.isEmpty())
        return head + body + QStringLiteral(" LIMIT %1").arg(s.top);
    // Every row that ties with the N-th on the ordering is kept. The rank is
    // named so that no column of the statement can have its name.
    const QString all = s.list + QLatin1Char(' ') + s.from + QLatin1Char(' ') + s.tail + QLatin1Char(' ') + s.orderBy;
    QString rank = QStringLiteral("__top_rank");
    // The name is checked against all of the statement's text, ignoring case. On a hit,
    // __top_rank_1, __top_rank_2 and so on are tried.
    for (int n = 1; all.contains(rank, Qt::CaseInsensitive); ++n)
        rank = QStringLiteral("__top_rank_%1").arg(n);
    QString inner = head + s.list + QStringLiteral(", RANK() OVER (ORDER BY %1) AS %2").arg(s.orderBy, rank);
    if (!s.from.isEmpty())
        inner += QLatin1String(" FROM ") + s.from;
    if (!s.tail.isEmpty())
        inner += QLatin1Char(' ') + s.tail;
    // For example, TOP 3 ordered by score, with ranks 1, 2, 2, 2, 5, keeps the four rows ranked up
    // to 3. The outer SELECT * passes the rank column through as the last column, which is the
    // column topRankColumns counts.
    return QStringLiteral("SELECT * FROM (%1) WHERE %2 <= %3 ORDER BY %2").arg(inner, rank).arg(s.top);
}

QStringList splitTopLevel(const QString& text, QChar separator)
{
    QStringList parts;
    int start = 0;
    // Separators inside quotes or parentheses are ignored, so "a, f(b, c), d" split on commas
    // gives a, f(b, c) and d. Each part is trimmed, and empty text still yields one empty part.
    forTopLevel(text, 0, [&](int i) {
        if (text[i] == separator) {
            parts << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
        return i + 1;
    });
    parts << text.mid(start).trimmed();
    return parts;
}

QString rewriteFunctions(const QString& sql)
{
    static const QRegularExpression dateLiteral(QStringLiteral("^#(\\d{4})-(\\d{1,2})-(\\d{1,2})#"));
    QString out;
    out.reserve(sql.size() + 8);
    for (int i = 0; i < sql.size();) {
        const int after = skipQuoted(sql, i);
        // Quoted text is copied untouched, so a # or len inside a string is not rewritten.
        if (after != i) {
            out += QStringView(sql).mid(i, after - i);
            i = after;
            continue;
        }
        const QChar c = sql[i];
        // #yyyy-m-d# becomes a quoted 'yyyy-mm-dd', with the month and day padded to two digits. A
        // # not followed by such a literal is copied as it is.
        if (c == QLatin1Char('#')) {
            const auto m = dateLiteral.match(QStringView(sql).mid(i));
            if (m.hasMatch()) {
                out += QStringLiteral("'%1-%2-%3'")
                           .arg(m.captured(1))
                           .arg(m.captured(2).toInt(), 2, 10, QLatin1Char('0'))
                           .arg(m.captured(3).toInt(), 2, 10, QLatin1Char('0'));
                i += m.capturedLength();
                continue;
            }
        }
        // len is renamed to length only as a whole word followed, possibly after spaces, by an
        // opening parenthesis, so a column named len stays. Only the three letters are replaced;
        // the spaces and the parenthesis are copied on later steps.
        if (wordAt(sql, i, QLatin1StringView("len"))) {
            const int j = skipSpaces(sql, i + 3);
            if (j < sql.size() && sql[j] == QLatin1Char('(')) {
                out += QLatin1String("length");
                i += 3;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QString translate(const QString& sql)
{
    const QString rewritten = rewriteFunctions(sql);
    const Select s = parseSelect(rewritten);
    // Only a parseable select with TOP is rebuilt. Everything else keeps just the function
    // rewrites.
    if (!s.valid || s.top < 0)
        return rewritten;
    return buildSelect(s);
}

QList<TableRef> fromTables(const QString& from)
{
    static const QRegularExpression join(
        QStringLiteral("\\b(?:natural\\s+)?(?:(?:inner|cross|left|right|full)\\s+)?(?:outer\\s+)?join\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression on(QStringLiteral("\\s(?:on|using)[\\s(]"),
                                       QRegularExpression::CaseInsensitiveOption);
    QList<TableRef> refs;
    // Each comma part is cut at join keywords, and any ON or USING condition is cut off its piece.
    // For example, "orders o JOIN customers AS c ON o.cid = c.id" gives orders with alias o and
    // customers with alias c. Pieces that start with a parenthesis are skipped.
    for (const QString& part : splitTopLevel(from)) {
        for (QString piece : part.split(join)) {
            const auto m = on.match(piece);
            if (m.hasMatch())
                piece.truncate(m.capturedStart());
            piece = piece.trimmed();
            if (piece.isEmpty() || piece.startsWith(QLatin1Char('(')))
                continue;
            static const QRegularExpression blanks(QStringLiteral("\\s+"));
            QStringList words = piece.split(blanks, Qt::SkipEmptyParts);
            TableRef ref;
            // The first word is the name. The alias is the word after AS, or else the second word.
            // Brackets or quotes around either are removed.
            ref.name = unquoteName(words.value(0));
            if (words.size() >= 3 && words[1].compare(QLatin1String("as"), Qt::CaseInsensitive) == 0)
                ref.alias = unquoteName(words[2]);
            else if (words.size() >= 2)
                ref.alias = unquoteName(words[1]);
            refs << ref;
        }
    }
    return refs;
}

namespace {

QString quoted(const QString& name)
{
    // Embedded double quotes are doubled, so any name becomes a quoted identifier.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// An aggregate called at the top level of a select list folds many rows into
// one, so the row ids read beside it would name an arbitrary row.
bool hasAggregate(const QString& list)
{
    static const QStringList names{QStringLiteral("count"), QStringLiteral("sum"), QStringLiteral("avg"),
                                   QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("total"),
                                   QStringLiteral("group_concat")};
    bool found = false;
    forTopLevel(list, 0, [&](int i) {
        // Only the start of a word is tested, and a word that is not a call is skipped whole by
        // returning j. Calls inside parentheses are never visited, so a count inside a subquery is
        // not found.
        if (!isWordChar(list[i]) || (i > 0 && isWordChar(list[i - 1])))
            return i + 1;
        int j = i;
        while (j < list.size() && isWordChar(list[j]))
            ++j;
        const int k = skipSpaces(list, j);
        if (k < list.size() && list[k] == QLatin1Char('(') && names.contains(list.mid(i, j - i).toLower())) {
            found = true;
            return -1;
        }
        return j;
    });
    return found;
}

struct Ref {
    QString table, alias;
    QList<TableColumn> cols;
    bool once = true; // the only reference to its table in the FROM list
};

// The name of a picture column of the table, in its stored case; empty when
// the column is no picture (or absent).
QString pictureColumn(const Ref& r, const QString& c)
{
    // Names are compared ignoring case, and the first column with the name decides.
    for (const auto& ci : r.cols)
        if (ci.name.compare(c, Qt::CaseInsensitive) == 0)
            return ci.picture ? ci.name : QString();
    return QString();
}

// The first of the names of the row id that no column of the table takes.
QString rowidName(const Ref& r)
{
    // If a table has all three names as columns, no name is left and the reference gets no row id.
    for (const QString& n : {QStringLiteral("rowid"), QStringLiteral("_rowid_"), QStringLiteral("oid")}) {
        bool taken = false;
        for (const auto& ci : r.cols)
            taken = taken || ci.name.compare(n, Qt::CaseInsensitive) == 0;
        if (!taken)
            return n;
    }
    return QString();
}

} // namespace

SelectPlan planSelect(const QString& text, const Catalog& catalog, bool rowVersions)
{
    SelectPlan plan;
    const QString sql = rewriteFunctions(text);
    Select s = parseSelect(sql);
    // Text that is not a simple select is returned with its function rewrites only, without row
    // ids or pictures.
    if (!s.valid) {
        plan.sql = sql;
        return plan;
    }
    // plan.sql is set before the checks below, so every early return still carries the rebuilt
    // statement.
    plan.trailing = topRankColumns(s);
    plan.sql = buildSelect(s);
    static const QRegularExpression groupBy(QStringLiteral("\\bgroup\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    // With DISTINCT, an aggregate or GROUP BY, a result row stands for several table rows, so no
    // row ids are added.
    if (s.distinct || hasAggregate(s.list) || s.tail.contains(groupBy))
        return plan;

    QList<Ref> refs;
    for (const auto& t : fromTables(s.from)) {
        Ref r{t.name, t.alias, catalog(t.name)};
        if (r.cols.isEmpty())
            return plan; // a subquery or an unknown table
        // A table named twice, as in a self-join, loses its row id on both references.
        for (Ref& other : refs)
            if (other.table.compare(r.table, Qt::CaseInsensitive) == 0)
                other.once = r.once = false;
        refs << r;
    }
    if (refs.isEmpty())
        return plan;

    // A reference is qualified by its alias when it has one, so findRef looks a reference up by
    // alias or by table name.
    auto qualifier = [](const Ref& r) { return quoted(r.alias.isEmpty() ? r.table : r.alias); };
    auto findRef = [&refs](const QString& q) -> int {
        for (int i = 0; i < refs.size(); ++i)
            if (refs[i].alias.compare(q, Qt::CaseInsensitive) == 0
                || refs[i].table.compare(q, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    // Source index of each reference that gets its row id; -1: none.
    QList<int> sourceOf;
    for (const Ref& r : refs) {
        const QString id = r.once ? rowidName(r) : QString();
        // sources holds one entry per reference that gets a row id, in reference order, and
        // sourceOf maps each reference to its entry.
        sourceOf << (id.isEmpty() ? -1 : int(plan.sources.size()));
        if (!id.isEmpty())
            plan.sources << RowSource{r.table, id};
    }

    QList<LazyPicture> pictures;
    auto addPicture = [&](int k, const QString& column, const QString& name, QStringList& items) {
        // With a row id, only the picture's length is selected, under the picture's name.
        // LazyPicture records the item's position, the row source and the column. Without a row
        // id, the picture is selected in full.
        if (sourceOf[k] >= 0) {
            pictures << LazyPicture{int(items.size()), sourceOf[k], column};
            items << QStringLiteral("length(%1.%2) AS %3").arg(qualifier(refs[k]), quoted(column), quoted(name));
        } else {
            items << qualifier(refs[k]) + QLatin1Char('.') + quoted(column) + QLatin1String(" AS ") + quoted(name);
        }
    };

    static const QRegularExpression colRef(
        QStringLiteral("^(?:([\\w]+)\\.)?([\\w]+)(?:\\s+(?:as\\s+)?([\\w]+))?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QStringList items;
    for (const QString& item : splitTopLevel(s.list)) {
        // * expands to every column of every reference, and t.* to the columns of one reference,
        // each qualified, so that picture columns among them can be replaced. An unknown t returns
        // the plan without the rewritten list.
        const bool star = item == QLatin1String("*");
        const bool tableStar = item.endsWith(QLatin1String(".*"));
        if (star || tableStar) {
            QList<int> which;
            if (star) {
                for (int i = 0; i < refs.size(); ++i)
                    which << i;
            } else {
                const int k = findRef(item.chopped(2).trimmed());
                if (k < 0)
                    return plan;
                which << k;
            }
            for (int k : which)
                for (const auto& c : refs[k].cols) {
                    if (c.picture)
                        addPicture(k, c.name, c.name, items);
                    else
                        items << qualifier(refs[k]) + QLatin1Char('.') + quoted(c.name);
                }
            continue;
        }
        const auto m = colRef.match(item);
        if (m.hasMatch()) {
            // colRef matches a column that may be qualified and may have an alias: "p.photo AS
            // pic" gives qualifier p, column photo and name pic. An unqualified name goes to the
            // only reference, or, when there are several, to the first reference with a picture
            // column of that name.
            int k = m.captured(1).isEmpty() ? (refs.size() == 1 ? 0 : -1) : findRef(m.captured(1));
            if (k < 0 && m.captured(1).isEmpty())
                for (int i = 0; i < refs.size() && k < 0; ++i)
                    if (!pictureColumn(refs[i], m.captured(2)).isEmpty())
                        k = i;
            if (k >= 0) {
                const QString pic = pictureColumn(refs[k], m.captured(2));
                if (!pic.isEmpty()) {
                    addPicture(k, pic, m.captured(3).isEmpty() ? pic : m.captured(3), items);
                    continue;
                }
            }
        }
        // Anything else, expressions included, is kept as written.
        items << item;
    }
    // visible counts the user's columns. After them come the row ids in reference order, then the
    // versions, then any rank column added for TOP.
    plan.visible = int(items.size());
    plan.pictures = pictures;
    for (int k = 0; k < refs.size(); ++k)
        if (sourceOf[k] >= 0)
            items << QStringLiteral("%1.%2").arg(qualifier(refs[k]), plan.sources[sourceOf[k]].rowid);
    // xmin is read as text, and only when some reference has a row id; it is then added for each
    // such reference.
    if (rowVersions && !plan.sources.isEmpty()) {
        plan.versions = true;
        for (int k = 0; k < refs.size(); ++k)
            if (sourceOf[k] >= 0)
                items << QStringLiteral("CAST(%1.xmin AS TEXT)").arg(qualifier(refs[k]));
    }
    // The list is replaced and the select rebuilt, so TOP handling applies to the new list as
    // well.
    s.list = items.join(QStringLiteral(", "));
    plan.sql = buildSelect(s);
    return plan;
}

} // namespace dialect

} // namespace hb
