/*
 * Rewrites SQLite-style statements for the PostgreSQL server in two passes. sqliteFunctions turns
 * group_concat and ifnull into their server forms and names subqueries in FROM and JOIN, recursing
 * into arguments and subqueries. toPostgres then scans the result character by character: it
 * copies comments and string literals, renumbers parameters, quotes known names and rewrites some
 * keywords. The helpers skipComment, skipQuoted, closingParen and arguments step over a quoted run
 * as a whole, so brackets, commas and semicolons inside literals never count. statementEnd uses
 * the same helpers to split a script at its semicolons.
 */
#include "data/pgdialect.h"

#include "data/schema.h"

#include <QHash>

namespace hb {

namespace dialect {
namespace {

bool isWordChar(QChar c)
{
    // isLetterOrNumber is true for Chinese characters, so Chinese names scan as words.
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The program's table and column names by their lower-case form.
const QHash<QString, QString>& knownNames()
{
    // Built once on the first call. When two names share a lower-case form, QHash::insert keeps
    // the later one.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        for (const data::schema::TableDef& t : data::schema::tables()) {
            h.insert(QString::fromUtf8(t.name).toLower(), QString::fromUtf8(t.name));
            if (t.keyColumn)
                h.insert(QString::fromUtf8(t.keyColumn).toLower(), QString::fromUtf8(t.keyColumn));
            for (const data::schema::Col& c : t.cols)
                h.insert(QString::fromUtf8(c.name).toLower(), QString::fromUtf8(c.name));
        }
        return h;
    }();
    return names;
}

QString quotedName(const QString& name)
{
    // Embedded quotes are doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Index just past a comment starting at i, or i when none starts there.
int skipComment(const QString& s, int i)
{
    // A "--" comment runs through its newline; an unterminated block comment runs to the end of
    // the text.
    if (i + 1 < s.size() && s[i] == u'-' && s[i + 1] == u'-') {
        const int nl = s.indexOf(u'\n', i);
        return nl < 0 ? int(s.size()) : nl + 1;
    }
    if (i + 1 < s.size() && s[i] == u'/' && s[i + 1] == u'*') {
        const int end = s.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? int(s.size()) : end + 2;
    }
    return i;
}

// Index just past the quoted run that opens at i (' " [ `), or i.
int skipQuoted(const QString& s, int i, QString* inside = nullptr)
{
    const QChar open = s[i];
    const QChar close = open == u'[' ? QChar(u']') : open;
    if (open != u'\'' && open != u'"' && open != u'`' && open != u'[')
        return i;
    QString text;
    int j = i + 1;
    while (j < s.size()) {
        if (s[j] == close) {
            // A doubled closing character is an escaped one: 'it''s' gives it's. Brackets have no
            // such escape, so the first ']' ends the run.
            if (close != u']' && j + 1 < s.size() && s[j + 1] == close) {
                text += close;
                j += 2;
                continue;
            }
            break;
        }
        text += s[j++];
    }
    if (inside)
        *inside = text;
    // For an unterminated quote j equals size, and the clamp makes the rest of the text one run.
    return std::min<int>(j + 1, int(s.size()));
}

int wordEnd(const QString& s, int i)
{
    while (i < s.size() && isWordChar(s[i]))
        ++i;
    return i;
}

int nextNonSpace(const QString& s, int i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// Index of the ')' that closes the '(' at open, or -1.
int closingParen(const QString& s, int open)
{
    // depth starts at the '(' at open. In "f(a, ')')" the quoted paren is skipped and the last ')'
    // is returned.
    int depth = 0;
    for (int i = open; i < s.size();) {
        const int q = skipQuoted(s, i);
        if (q != i) {
            i = q;
            continue;
        }
        if (s[i] == u'(')
            ++depth;
        else if (s[i] == u')' && --depth == 0)
            return i;
        ++i;
    }
    return -1;
}

// Splits the text between two parentheses at its top-level commas.
QStringList arguments(const QString& s)
{
    // "a, f(b,c), ','" splits into three parts. The text after the last comma is always appended,
    // so empty input gives one empty part.
    QStringList parts;
    int depth = 0, start = 0;
    for (int i = 0; i < s.size();) {
        const int q = skipQuoted(s, i);
        if (q != i) {
            i = q;
            continue;
        }
        if (s[i] == u'(')
            ++depth;
        else if (s[i] == u')')
            --depth;
        else if (s[i] == u',' && depth == 0) {
            parts << s.mid(start, i - start);
            start = i + 1;
        }
        ++i;
    }
    parts << s.mid(start);
    return parts;
}

// What SQLite has and the server spells otherwise: group_concat(x[, sep])
// is string_agg over the text of x, ifnull() is coalesce(), and a subquery
// in FROM gets the name the server requires of it.
QString sqliteFunctions(const QString& sql)
{
    // Words that, right after a subquery's ')', show that no alias follows.
    static const QStringList clauseWords{
        QStringLiteral("where"), QStringLiteral("group"), QStringLiteral("order"), QStringLiteral("limit"),
        QStringLiteral("union"), QStringLiteral("except"), QStringLiteral("intersect"), QStringLiteral("join"),
        QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("inner"), QStringLiteral("cross"),
        QStringLiteral("full"), QStringLiteral("natural"), QStringLiteral("on"), QStringLiteral("having"),
        QStringLiteral("window"), QStringLiteral("offset"), QStringLiteral("fetch"), QStringLiteral("using")};
    QString out;
    QString previousWord;
    int subqueries = 0;
    for (int i = 0; i < sql.size();) {
        // Comments and quoted runs are copied unchanged.
        const int c = skipComment(sql, i);
        const int q = c != i ? c : skipQuoted(sql, i);
        if (q != i) {
            out += QStringView(sql).mid(i, q - i);
            i = q;
            continue;
        }
        // Only whole words match, so a name such as my_ifnull is left alone.
        if (isWordChar(sql[i]) && (i == 0 || !isWordChar(sql[i - 1]))) {
            const int j = wordEnd(sql, i);
            const QString lower = sql.mid(i, j - i).toLower();
            const int open = nextNonSpace(sql, j);
            if ((lower == QLatin1String("group_concat") || lower == QLatin1String("ifnull")) && open < sql.size()
                && sql[open] == u'(') {
                const int close = closingParen(sql, open);
                // When the parenthesis is unbalanced (close is -1), the word is copied as it
                // stands.
                if (close > open) {
                    QStringList args = arguments(sql.mid(open + 1, close - open - 1));
                    // Each argument is translated first, so calls nested inside are rewritten too.
                    for (QString& a : args)
                        a = sqliteFunctions(a);
                    if (lower == QLatin1String("ifnull"))
                        out += QStringLiteral("coalesce(%1)").arg(args.join(QLatin1Char(',')));
                    else
                        out += QStringLiteral("string_agg((%1)::text, %2)")
                                   .arg(args.value(0), args.size() > 1 ? args.value(1) : QStringLiteral("','"));
                    i = close + 1;
                    previousWord.clear();
                    continue;
                }
            }
            out += QStringView(sql).mid(i, j - i);
            previousWord = lower;
            i = j;
            continue;
        }
        // Whitespace does not clear previousWord, so "FROM   (" still counts as a subquery.
        if (sql[i] == u'(' && (previousWord == QLatin1String("from") || previousWord == QLatin1String("join"))) {
            const int close = closingParen(sql, i);
            if (close > i) {
                out += u'(' + sqliteFunctions(sql.mid(i + 1, close - i - 1)) + u')';
                const int next = nextNonSpace(sql, close + 1);
                const QString follows = next < sql.size() && isWordChar(sql[next]) ? sql.mid(next, wordEnd(sql, next) - next).toLower()
                                                                                     : QString();
                // "(...) t" and "(...) AS t" keep their names. "(...) WHERE" gets " AS
                // __subquery1"; every recursive call numbers its subqueries from 1.
                const bool named = !follows.isEmpty() && !clauseWords.contains(follows);
                if (!named)
                    out += QStringLiteral(" AS __subquery%1").arg(++subqueries);
                i = close + 1;
                previousWord.clear();
                continue;
            }
        }
        // Any other character ends the word context, so "FROM x, (" is not taken as a subquery.
        if (!sql[i].isSpace())
            previousWord.clear();
        out += sql[i];
        ++i;
    }
    return out;
}

// A "+" before a name, where no operand stands before it (after "BY", a
// comma or an opening bracket).
bool unaryPlusOfName(const QString& out, const QString& sql, int at)
{
    // Looks back through the already translated output for what stands before the '+'.
    int before = int(out.size()) - 1;
    while (before >= 0 && out[before].isSpace())
        --before;
    // A '+' with no operand before it follows nothing, a ',', a '(' or a standalone "by"; in "a +
    // b" the 'a' keeps it binary.
    const bool noOperand = before < 0 || out[before] == u',' || out[before] == u'('
                           || (before >= 1 && out.mid(before - 1, 2).compare(QLatin1String("by"), Qt::CaseInsensitive) == 0
                               && (before < 2 || !isWordChar(out[before - 2])));
    const int next = nextNonSpace(sql, at + 1);
    // The next token must be a name or a quoted name; "+1" keeps its plus.
    return noOperand && next < sql.size() && (isWordChar(sql[next]) || sql[next] == u'"') && !sql[next].isDigit();
}

} // namespace

int statementEnd(const QString& sql, int from)
{
    // Reading from 0, "a;b" gives 2; a ';' inside a quote or a comment is passed over.
    for (int i = from; i < sql.size();) {
        const int c = skipComment(sql, i);
        if (c != i) {
            i = c;
            continue;
        }
        const int q = skipQuoted(sql, i);
        if (q != i) {
            i = q;
            continue;
        }
        if (sql[i] == u';')
            return i + 1;
        ++i;
    }
    return int(sql.size());
}

QString toPostgres(const QString& text, QStringList* names)
{
    // Functions are rewritten first, so the arguments they carry are scanned once in their final
    // form.
    const QString sql = sqliteFunctions(text);
    QString out;
    out.reserve(sql.size() + 16);
    // Slot k holds the name of parameter $(k+1); a bare "?" leaves its slot empty.
    QStringList params; // by number - 1
    QString previousWord;
    for (int i = 0; i < sql.size();) {
        const QChar c = sql[i];
        const int afterComment = skipComment(sql, i);
        if (afterComment != i) {
            out += QStringView(sql).mid(i, afterComment - i);
            i = afterComment;
            continue;
        }
        if (c == u'\'') {
            const int end = skipQuoted(sql, i);
            out += QStringView(sql).mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'"' || c == u'[' || c == u'`') {
            QString name;
            const int end = skipQuoted(sql, i, &name);
            const auto known = knownNames().constFind(name.toLower());
            out += quotedName(known != knownNames().constEnd() ? *known : name);
            i = end;
            previousWord.clear();
            continue;
        }
        if (c == u'?') {
            int j = i + 1;
            while (j < sql.size() && sql[j].isDigit())
                ++j;
            // A bare "?" takes one more than the highest number so far. "?3" takes 3 and pads
            // slots 1 and 2; "?0" becomes 1.
            int number = j > i + 1 ? sql.mid(i + 1, j - i - 1).toInt() : int(params.size()) + 1;
            if (number < 1)
                number = 1;
            while (params.size() < number)
                params << QString();
            if (j > i + 1)
                params[number - 1] = sql.mid(i, j - i);
            out += QLatin1Char('$') + QString::number(number);
            i = j;
            continue;
        }
        // "::" is a cast, not a parameter. "$1" is already in server form and is copied through as
        // '$' and a number.
        if ((c == u':' || c == u'@' || c == u'$') && i + 1 < sql.size() && isWordChar(sql[i + 1])
            && !(c == u':' && i > 0 && sql[i - 1] == u':') && !(c == u'$' && sql[i + 1].isDigit())) {
            const int j = wordEnd(sql, i + 1);
            // ":id", "@id" and "$id" are all stored as ":id" and matched without case, so they
            // share one number.
            const QString name = QLatin1Char(':') + sql.mid(i + 1, j - i - 1);
            qsizetype number = -1;
            for (qsizetype k = 0; k < params.size() && number < 0; ++k)
                if (params[k].compare(name, Qt::CaseInsensitive) == 0)
                    number = k + 1;
            if (number < 0) {
                params << name;
                number = params.size();
            }
            out += QLatin1Char('$') + QString::number(number);
            i = j;
            continue;
        }
        if (c == u'+' && unaryPlusOfName(out, sql, i)) {
            // SQLite's way to keep an index out of an ordering ("ORDER BY
            // +col"): the server has no unary plus on dates and texts.
            ++i;
            continue;
        }
        // The cast operator is copied whole, so the type name after it is never read as a :name
        // parameter.
        if (c == u':' && i + 1 < sql.size() && sql[i + 1] == u':') {
            out += QLatin1String("::");
            i += 2;
            continue;
        }
        if (isWordChar(c) && (i == 0 || !isWordChar(sql[i - 1]))) {
            const int j = wordEnd(sql, i);
            const QString word = sql.mid(i, j - i);
            const QString lower = word.toLower();
            // The table LOG shares its name with the logarithm: a call is one
            // that no table keyword leads to.
            const int after = nextNonSpace(sql, j);
            // In "INSERT INTO log (" or "CREATE TABLE log(" the word is the table; elsewhere
            // "log(" is the function.
            const bool call = lower == QLatin1String("log") && after < sql.size() && sql[after] == u'('
                              && previousWord != QLatin1String("into") && previousWord != QLatin1String("table")
                              && previousWord != QLatin1String("on") && previousWord != QLatin1String("exists");
            if (lower == QLatin1String("like")) {
                out += QLatin1String("ILIKE");
            } else if (lower == QLatin1String("nvarchar") || lower == QLatin1String("nchar")) {
                // Access's text types: the server's text is Unicode anyway
                out += lower.mid(1);
            } else if (previousWord == QLatin1String("begin")
                       && (lower == QLatin1String("immediate") || lower == QLatin1String("deferred")
                           || lower == QLatin1String("exclusive"))) {
                // a plain BEGIN: the server locks rows, not the whole file
            } else if (const auto known = knownNames().constFind(lower); known != knownNames().constEnd() && !call
                       && !c.isDigit()) {
                out += quotedName(*known);
            } else {
                out += word;
            }
            // The lower-case original is kept even when the output differs, so "begin" and "into"
            // work as context.
            previousWord = lower;
            i = j;
            continue;
        }
        // Whitespace keeps the last word as context for what follows.
        if (!c.isSpace())
            previousWord.clear();
        out += c;
        ++i;
    }
    if (names)
        *names = params;
    return out;
}

} // namespace dialect

} // namespace hb
