#include "data/dialect.h"

#include <QRegularExpression>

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
    if (i + word.size() > s.size())
        return false;
    if (QStringView(s).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    if (i > 0 && isWordChar(s[i - 1]))
        return false;
    const int end = i + word.size();
    return end >= s.size() || !isWordChar(s[end]);
}

// Position of the first top-level occurrence of any of the words at or after
// start, -1 when none; *which receives the index of the word found.
int findTopLevel(const QString& s, int start, std::initializer_list<QLatin1StringView> words,
                 int* which = nullptr)
{
    int depth = 0;
    for (int i = start; i < s.size();) {
        const QChar c = s[i];
        const int after = skipQuoted(s, i);
        if (after != i) {
            i = after;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && c.isLetter()) {
            int k = 0;
            for (QLatin1StringView w : words) {
                if (wordAt(s, i, w)) {
                    if (which)
                        *which = k;
                    return i;
                }
                ++k;
            }
        }
        ++i;
    }
    return -1;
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
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    if (!wordAt(sql, 0, QLatin1StringView("select")))
        return s;
    int i = skipSpaces(sql, 6);
    if (wordAt(sql, i, QLatin1StringView("distinct"))) {
        s.distinct = true;
        i = skipSpaces(sql, i + 8);
    }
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
    if (findTopLevel(sql, i, {QLatin1StringView("union"), QLatin1StringView("intersect"),
                              QLatin1StringView("except"), QLatin1StringView("limit")})
        >= 0)
        return s;
    const int from = findTopLevel(sql, i, {QLatin1StringView("from")});
    if (from < 0) {
        s.list = sql.mid(i).trimmed();
        s.valid = true;
        return s;
    }
    s.list = sql.mid(i, from - i).trimmed();
    const int afterFrom = from + 4;
    const int tailAt = findTopLevel(sql, afterFrom,
                                    {QLatin1StringView("where"), QLatin1StringView("group"),
                                     QLatin1StringView("having"), QLatin1StringView("order")});
    int orderAt = findTopLevel(sql, afterFrom, {QLatin1StringView("order")});
    if (orderAt >= 0) {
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

QString buildSelect(const Select& s)
{
    QString body = s.list;
    if (!s.from.isEmpty())
        body += QLatin1String(" FROM ") + s.from;
    if (!s.tail.isEmpty())
        body += QLatin1Char(' ') + s.tail;
    const QString head = s.distinct ? QStringLiteral("SELECT DISTINCT ") : QStringLiteral("SELECT ");
    if (s.top < 0)
        return head + body + (s.orderBy.isEmpty() ? QString() : QLatin1String(" ORDER BY ") + s.orderBy);
    if (s.orderBy.isEmpty())
        return head + body + QStringLiteral(" LIMIT %1").arg(s.top);
    // Every row that ties with the N-th on the ordering is kept.
    QString inner = head + s.list + QStringLiteral(", RANK() OVER (ORDER BY %1) AS __top_rank").arg(s.orderBy);
    if (!s.from.isEmpty())
        inner += QLatin1String(" FROM ") + s.from;
    if (!s.tail.isEmpty())
        inner += QLatin1Char(' ') + s.tail;
    return QStringLiteral("SELECT * FROM (%1) WHERE __top_rank <= %2 ORDER BY __top_rank")
        .arg(inner)
        .arg(s.top);
}

QStringList splitTopLevel(const QString& text, QChar separator)
{
    QStringList parts;
    int depth = 0;
    int start = 0;
    for (int i = 0; i < text.size();) {
        const int after = skipQuoted(text, i);
        if (after != i) {
            i = after;
            continue;
        }
        const QChar c = text[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && c == separator) {
            parts << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
        ++i;
    }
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
        if (after != i) {
            out += QStringView(sql).mid(i, after - i);
            i = after;
            continue;
        }
        const QChar c = sql[i];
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
    for (const QString& part : splitTopLevel(from)) {
        for (QString piece : part.split(join)) {
            const auto m = on.match(piece);
            if (m.hasMatch())
                piece.truncate(m.capturedStart());
            piece = piece.trimmed();
            if (piece.isEmpty() || piece.startsWith(QLatin1Char('(')))
                continue;
            QStringList words = piece.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            TableRef ref;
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

} // namespace dialect
