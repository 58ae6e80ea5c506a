/*
 * Corrects the text a PDF reader copies out of a PDF that Qt wrote. While a report is drawn,
 * DrawnText records every character and every font that drew it, fallbacks included, and maps each
 * font's glyph index back to the first character drawn with it. withDrawnText finds each
 * /ToUnicode stream the fonts name and parses it as a CMap. It replaces every one-character entry
 * whose glyph was drawn for another character, writes the stream back with a new /Length, and
 * shifts startxref and the in-use xref offsets by the change in size. A PDF it cannot read this
 * way is returned unchanged.
 */
#include "reports/pdftext.h"

#include "platform/fileops.h"

#include <QFile>
#include <QFont>
#include <QGlyphRun>
#include <QMap>
#include <QTextLayout>

#include <algorithm>
#include <optional>
#include <string>

namespace hb {

namespace reports {

// ------------------------------------------------------------ drawn text

quint32 DrawnText::glyphOf(const QRawFont& font, char32_t c)
{
    // A character mapping to no glyph, or to several, gives 0, which every caller treats as no
    // glyph.
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&c, 1));
    return glyphs.size() == 1 ? glyphs.first() : 0;
}

void DrawnText::add(const QString& text, const QFont& font)
{
    QList<char32_t> fresh;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // Control characters below U+0020 are not recorded; a surrogate pair counts as one
        // character, a lone surrogate as itself.
        if (c < 0x20 || chars_.contains(c))
            continue;
        chars_.insert(c);
        fresh << c;
    }
    // Fonts known before this call learn only the fresh characters in the loop below; fonts that
    // addFonts adds learn every recorded character there.
    const qsizetype known = fonts_.size();
    // Most texts come in the font of the text before (a report has two or
    // three fonts): only another one is looked up.
    if (fresh.isEmpty() && font == lastFont_)
        return;
    lastFont_ = font;
    // The key covers the family list, family, weight and style, so the same family in bold is
    // looked up as a separate font.
    const QString key = font.families().join(QLatin1Char('|')) + QLatin1Char('/') + font.family()
                        + QLatin1Char('/') + QString::number(font.weight()) + QLatin1Char('/')
                        + QString::number(int(font.style()));
    // Layout runs when there are new characters or the font key is new, since either can bring in
    // a fallback font not yet seen.
    if (!fresh.isEmpty() || !fontKeys_.contains(key)) {
        fontKeys_.insert(key);
        addFonts(text, font); // new fonts learn every drawn character
    }
    for (qsizetype f = 0; f < known; ++f)
        for (char32_t c : fresh)
            if (const quint32 g = glyphOf(fonts_[f].font, c))
                fonts_[f].drawn.insert(g, c); // the first character drawn with a glyph keeps it
}

void DrawnText::addFonts(const QString& text, const QFont& font)
{
    // The fonts the text is drawn in, fallbacks included, are those of its
    // glyph runs.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(1e6);
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (!raw.isValid())
            continue;
        // Fonts are matched by family, style name, weight and style, so a face met again is not
        // added twice.
        const bool seen = std::any_of(fonts_.cbegin(), fonts_.cend(), [&raw](const FontGlyphs& f) {
            return f.font.familyName() == raw.familyName() && f.font.styleName() == raw.styleName()
                   && f.font.weight() == raw.weight() && f.font.style() == raw.style();
        });
        if (seen)
            continue;
        FontGlyphs f{raw, {}};
        // A new font learns every character recorded so far; for a shared glyph, the first
        // character in the set's iteration order keeps it.
        for (char32_t c : std::as_const(chars_))
            if (const quint32 g = glyphOf(raw, c))
                if (!f.drawn.contains(g))
                    f.drawn.insert(g, c);
        fonts_ << f;
    }
}

// A drawn character maps to itself. Otherwise the first font, in the order added, that has a glyph
// for it which was drawn for some character gives that character; 0 means no answer. E.g. if one
// glyph serves A and B and only B was drawn, A gives B.
char32_t DrawnText::drawnFor(char32_t c) const
{
    if (chars_.contains(c))
        return c;
    for (const FontGlyphs& f : fonts_) {
        const quint32 g = glyphOf(f.font, c);
        if (!g)
            continue;
        const auto it = f.drawn.constFind(g);
        if (it != f.drawn.cend())
            return it.value();
    }
    return 0;
}

// ------------------------------------------------------------ the text map

namespace {

// A ToUnicode CMap as Qt writes it: a header up to the code space, blocks
// of bfchar and bfrange entries, and the closing lines from "endcmap" on.
struct UnicodeMap {
    // head runs up to and including endcodespacerange and tail starts at endcmap; the entries
    // between are held in codes and rebuilt on writing.
    QByteArray head;
    QByteArray tail;
    QMap<quint32, QString> codes; // character code -> text
};

// Holds a reference to the text, so the byte array given must outlive the tokenizer.
class Tokens {
public:
    explicit Tokens(const QByteArray& text) : s_(text) {}

    // The next token: "<hex>", "[", "]", or a run of other characters;
    // empty at the end.
    QByteArray next()
    {
        while (p_ < s_.size() && isSpace(s_.at(p_)))
            ++p_;
        if (p_ >= s_.size())
            return {};
        const char c = s_.at(p_);
        if (c == '[' || c == ']') {
            ++p_;
            return QByteArray(1, c);
        }
        if (c == '<') {
            const qsizetype end = s_.indexOf('>', p_);
            // A hex string without its closing '>' ends tokenizing, so the rest of the body is
            // dropped.
            if (end < 0) {
                p_ = s_.size();
                return {};
            }
            const QByteArray t = s_.mid(p_, end + 1 - p_);
            p_ = end + 1;
            return t;
        }
        // Anything else runs to the next space or delimiter, e.g. "beginbfchar" or a count such as
        // "12".
        const qsizetype start = p_;
        while (p_ < s_.size() && !isSpace(s_.at(p_)) && s_.at(p_) != '<' && s_.at(p_) != '[' && s_.at(p_) != ']')
            ++p_;
        return s_.mid(start, p_ - start);
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }
    const QByteArray& s_;
    qsizetype p_ = 0;
};

bool isHex(const QByteArray& token)
{
    // An empty "<>" passes here; codeOf rejects it, and textOf gives an empty text.
    return token.size() >= 2 && token.startsWith('<') && token.endsWith('>');
}

// Up to four bytes, big-endian: "<0041>" gives 0x41 and "<01020304>" gives 0x01020304; no bytes or
// more than four give nothing.
std::optional<quint32> codeOf(const QByteArray& token)
{
    if (!isHex(token))
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(token.mid(1, token.size() - 2));
    if (bytes.isEmpty() || bytes.size() > 4)
        return std::nullopt;
    quint32 code = 0;
    for (char b : bytes)
        code = (code << 8) | quint8(b);
    return code;
}

// Big-endian UTF-16 units, two bytes each: "<4E00>" gives one unit 0x4E00, and a surrogate pair
// stays two units; an odd byte count gives nothing.
std::optional<QString> textOf(const QByteArray& token)
{
    if (!isHex(token))
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(token.mid(1, token.size() - 2));
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    QString text;
    for (qsizetype i = 0; i < bytes.size(); i += 2)
        text += QChar(char16_t((quint8(bytes.at(i)) << 8) | quint8(bytes.at(i + 1))));
    return text;
}

std::optional<UnicodeMap> parseMap(const QByteArray& cmap)
{
    const qsizetype codeSpace = cmap.indexOf("endcodespacerange");
    const qsizetype end = cmap.indexOf("endcmap");
    // The map needs begincmap, then endcodespacerange, then endcmap; otherwise nothing is changed.
    if (!cmap.contains("begincmap") || codeSpace < 0 || end < codeSpace)
        return std::nullopt;
    UnicodeMap map;
    const qsizetype bodyStart = codeSpace + qsizetype(qstrlen("endcodespacerange"));
    map.head = cmap.left(bodyStart);
    map.tail = cmap.mid(end);
    const QByteArray body = cmap.mid(bodyStart, end - bodyStart);
    Tokens tokens(body);
    for (QByteArray t = tokens.next(); !t.isEmpty(); t = tokens.next()) {
        if (t == "beginbfchar") {
            // Each bfchar entry is a code followed by a text; one malformed pair rejects the whole
            // map.
            for (QByteArray src = tokens.next(); src != "endbfchar"; src = tokens.next()) {
                const std::optional<quint32> code = codeOf(src);
                const std::optional<QString> text = textOf(tokens.next());
                if (!code || !text)
                    return std::nullopt;
                map.codes.insert(*code, *text);
            }
        } else if (t == "beginbfrange") {
            for (QByteArray lo = tokens.next(); lo != "endbfrange"; lo = tokens.next()) {
                const std::optional<quint32> first = codeOf(lo);
                const std::optional<quint32> last = codeOf(tokens.next());
                // A reversed range, or one of more than 65536 codes, rejects the map, which keeps
                // the expansion below bounded; e.g. <0010> <0012> <0041> gives 0x10 to A, 0x11 to
                // B and 0x12 to C.
                if (!first || !last || *last < *first || *last - *first > 0xFFFF)
                    return std::nullopt;
                const QByteArray dst = tokens.next();
                // The array form gives one text per code in turn; more items than codes rejects
                // the map, and fewer leaves the remaining codes unmapped.
                if (dst == "[") {
                    quint32 code = *first;
                    for (QByteArray item = tokens.next(); item != "]"; item = tokens.next()) {
                        const std::optional<QString> text = textOf(item);
                        if (!text || code > *last)
                            return std::nullopt;
                        map.codes.insert(code++, *text);
                    }
                } else {
                    // One text for the first code, its last unit counting up.
                    std::optional<QString> text = textOf(dst);
                    if (!text || text->isEmpty())
                        return std::nullopt;
                    for (quint32 code = *first; code <= *last; ++code) {
                        QString t = *text;
                        // Only the last UTF-16 unit is incremented, as a char16_t.
                        t[t.size() - 1] = QChar(char16_t(t.at(t.size() - 1).unicode() + (code - *first)));
                        map.codes.insert(code, t);
                    }
                }
            }
        } else if (t == "endcmap" || t.startsWith("begin") || t.startsWith("end")) {
            return std::nullopt; // another kind of block: not a map as Qt writes it
        }
        // anything else is the count before a block
    }
    return map;
}

// Writes each UTF-16 unit as four uppercase hex digits, e.g. "A" gives <0041>.
QByteArray hex(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xFF);
    }
    return '<' + bytes.toHex().toUpper() + '>';
}

QByteArray hexCode(quint32 code)
{
    // At least four hex digits, e.g. 0x3 gives <0003>.
    return '<' + QByteArray::number(code, 16).toUpper().rightJustified(4, '0') + '>';
}

QByteArray writeMap(const UnicodeMap& map)
{
    // Every entry is rewritten as bfchar in code order, so ranges read earlier come out expanded;
    // e.g. 250 codes give blocks of 100, 100 and 50.
    QByteArray out = map.head + '\n';
    // Blocks of at most 100 entries, as the CMap format wants.
    auto it = map.codes.cbegin();
    while (it != map.codes.cend()) {
        QByteArray block;
        int n = 0;
        for (; it != map.codes.cend() && n < 100; ++it, ++n)
            block += hexCode(it.key()) + ' ' + hex(it.value()) + '\n';
        out += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    return out + map.tail;
}

// The map with every text that is one character not drawn replaced by the
// drawn character of the same glyph; nothing when none changed.
std::optional<QByteArray> correctedMap(const QByteArray& cmap, const DrawnText& drawn)
{
    std::optional<UnicodeMap> map = parseMap(cmap);
    if (!map)
        return std::nullopt;
    bool changed = false;
    for (auto it = map->codes.begin(); it != map->codes.end(); ++it) {
        const QString& text = it.value();
        const QList<uint> ucs = text.toUcs4();
        // Only entries of exactly one character are considered; entries of several characters stay
        // as they are.
        if (ucs.size() != 1 || ucs.first() == 0)
            continue;
        const char32_t want = drawn.drawnFor(ucs.first());
        // Skipped when no drawn character is known or the map already names the drawn one.
        if (want == 0 || want == ucs.first())
            continue;
        it.value() = QString::fromUcs4(&want, 1);
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    return writeMap(*map);
}

// ------------------------------------------------------------ the PDF file

bool isSpace(char c)
{
    // The PDF whitespace set, which, unlike the tokenizer's, includes NUL.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

qsizetype skipSpace(const QByteArray& s, qsizetype p)
{
    while (p < s.size() && isSpace(s.at(p)))
        ++p;
    return p;
}

// Reads an unsigned number at p; its end goes to *end.
std::optional<qint64> numberAt(const QByteArray& s, qsizetype p, qsizetype* end)
{
    // Stops after 15 digits so the value fits qint64; e.g. "0000012345 00000 n" read at its start
    // gives 12345, and *end lands after the tenth digit.
    qsizetype q = p;
    qint64 v = 0;
    while (q < s.size() && s.at(q) >= '0' && s.at(q) <= '9' && q - p < 15)
        v = v * 10 + (s.at(q++) - '0');
    if (q == p)
        return std::nullopt;
    *end = q;
    return v;
}

bool wordAt(const QByteArray& s, qsizetype p, const char* word)
{
    // mid clips at the end of the data, so a word running past the end does not match.
    return s.mid(p, qsizetype(qstrlen(word))) == word;
}

struct XrefEntry {
    qsizetype field = 0; // where its ten offset digits stand
    qint64 offset = 0;
    bool inUse = false;
};

struct Xref {
    qsizetype at = 0;          // where "xref" stands
    qsizetype startNumber = 0; // the number after "startxref"
    qsizetype startNumberEnd = 0;
    QHash<qint64, XrefEntry> entries; // object number -> entry
};

// The classic cross-reference table of a PDF written in one go.
std::optional<Xref> readXref(const QByteArray& pdf)
{
    // Follows startxref to the table, reads each subsection header "first count" with its fixed
    // 20-byte entries, and stops at trailer; e.g. "0 3" followed by three entries records objects
    // 0, 1 and 2.
    Xref x;
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (start < 0)
        return std::nullopt;
    x.startNumber = skipSpace(pdf, start + 9);
    const std::optional<qint64> at = numberAt(pdf, x.startNumber, &x.startNumberEnd);
    if (!at || *at <= 0 || *at >= pdf.size() || !wordAt(pdf, qsizetype(*at), "xref"))
        return std::nullopt;
    x.at = qsizetype(*at);
    qsizetype p = skipSpace(pdf, x.at + 4);
    while (p < pdf.size() && !wordAt(pdf, p, "trailer")) {
        qsizetype end = 0;
        const std::optional<qint64> first = numberAt(pdf, p, &end);
        if (!first)
            return std::nullopt;
        const std::optional<qint64> count = numberAt(pdf, skipSpace(pdf, end), &end);
        // A count of more entries than the file could hold rejects it before the loop.
        if (!count || *count > pdf.size() / 20)
            return std::nullopt;
        p = skipSpace(pdf, end);
        for (qint64 i = 0; i < *count; ++i, p += 20) {
            if (p + 20 > pdf.size())
                return std::nullopt;
            qsizetype digitsEnd = 0;
            const std::optional<qint64> offset = numberAt(pdf, p, &digitsEnd);
            // Each entry is ten offset digits, a space, five generation digits, a space, n or f,
            // and two end-of-line bytes; anything else rejects the table.
            if (!offset || digitsEnd != p + 10 || pdf.at(p + 10) != ' ' || pdf.at(p + 16) != ' ')
                return std::nullopt;
            const char kind = pdf.at(p + 17);
            if (kind != 'n' && kind != 'f')
                return std::nullopt;
            x.entries.insert(*first + i, XrefEntry{p, *offset, kind == 'n'});
        }
        // Lets the next subsection header, or trailer, follow after whitespace.
        p = skipSpace(pdf, p);
    }
    const qsizetype trailerEnd = pdf.indexOf("startxref", p);
    // When no startxref follows p, indexOf gives -1 and mid takes the rest of the file.
    if (p >= pdf.size() || pdf.mid(p, trailerEnd - p).contains("/Prev"))
        return std::nullopt; // a PDF updated after it was written
    return x;
}

// A stream object "N 0 obj << /Length L >> stream ... endstream" at offset.
struct StreamObject {
    qsizetype lengthDigits = 0;
    qsizetype lengthDigitsEnd = 0;
    qsizetype data = 0;
    qint64 length = 0;
};

// Accepts only "N G obj << /Length L >> stream" with /Length first and given as a plain number; an
// indirect length such as "12 0 R" fails the ">>" check, and that stream is left alone.
std::optional<StreamObject> streamAt(const QByteArray& pdf, qint64 number, qint64 offset)
{
    if (offset <= 0 || offset >= pdf.size())
        return std::nullopt;
    qsizetype p = qsizetype(offset);
    qsizetype end = 0;
    const std::optional<qint64> n = numberAt(pdf, p, &end);
    // The number at the offset must be the object's own, so an offset pointing at another object
    // is refused.
    if (!n || *n != number)
        return std::nullopt;
    const std::optional<qint64> generation = numberAt(pdf, skipSpace(pdf, end), &end);
    p = skipSpace(pdf, end);
    if (!generation || !wordAt(pdf, p, "obj"))
        return std::nullopt;
    p = skipSpace(pdf, p + 3);
    if (!wordAt(pdf, p, "<<"))
        return std::nullopt;
    p = skipSpace(pdf, p + 2);
    if (!wordAt(pdf, p, "/Length"))
        return std::nullopt;
    StreamObject s;
    s.lengthDigits = skipSpace(pdf, p + 7);
    const std::optional<qint64> length = numberAt(pdf, s.lengthDigits, &s.lengthDigitsEnd);
    p = skipSpace(pdf, s.lengthDigitsEnd);
    if (!length || !wordAt(pdf, p, ">>"))
        return std::nullopt;
    p = skipSpace(pdf, p + 2);
    if (!wordAt(pdf, p, "stream"))
        return std::nullopt;
    p += 6;
    // The stream keyword must be followed by CRLF or LF, and the data start right after it.
    if (wordAt(pdf, p, "\r\n"))
        p += 2;
    else if (p < pdf.size() && pdf.at(p) == '\n')
        ++p;
    else
        return std::nullopt;
    s.data = p;
    s.length = *length;
    // The data must fit inside the file and be followed, after whitespace, by endstream.
    if (s.data + s.length > pdf.size() || !wordAt(pdf, skipSpace(pdf, s.data + qsizetype(s.length)), "endstream"))
        return std::nullopt;
    return s;
}

struct Edit {
    qsizetype at;
    qsizetype length;
    QByteArray text;
};

} // namespace

QByteArray withDrawnText(const QByteArray& pdf, const DrawnText& drawn)
{
    // The input comes back unchanged when the xref cannot be read or when no map changed.
    const std::optional<Xref> xref = readXref(pdf);
    if (!xref)
        return pdf;
    // The objects the fonts name as their text maps.
    QSet<qint64> maps;
    // Every /ToUnicode followed by a number contributes that object number; the generation and R
    // are not checked, and the set keeps each object once.
    for (qsizetype p = pdf.indexOf("/ToUnicode"); p >= 0; p = pdf.indexOf("/ToUnicode", p + 1)) {
        qsizetype end = 0;
        const std::optional<qint64> n = numberAt(pdf, skipSpace(pdf, p + 10), &end);
        if (n)
            maps.insert(*n);
    }
    QList<Edit> edits;
    for (qint64 n : std::as_const(maps)) {
        const auto entry = xref->entries.constFind(n);
        // Free or unknown objects are skipped.
        if (entry == xref->entries.cend() || !entry->inUse)
            continue;
        const std::optional<StreamObject> s = streamAt(pdf, n, entry->offset);
        if (!s)
            continue;
        const std::optional<QByteArray> map = correctedMap(pdf.mid(s->data, qsizetype(s->length)), drawn);
        if (!map)
            continue;
        // Two edits per corrected map: the /Length digits get the new size and the data the new
        // map; e.g. a map growing from 900 to 1200 bytes turns "900" into "1200", one byte longer.
        edits << Edit{s->lengthDigits, s->lengthDigitsEnd - s->lengthDigits, QByteArray::number(map->size())};
        edits << Edit{s->data, qsizetype(s->length), *map};
    }
    if (edits.isEmpty())
        return pdf;
    // Sorted so that the copy below walks the file once, from front to back.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });

    // Where a position of the old file is in the new one.
    auto moved = [&edits](qsizetype old) {
        // Adds the growth of every edit ending at or before old; e.g. if an earlier /Length went
        // from 3 to 4 digits and its data grew by 300 bytes, a later offset moves by 301.
        qsizetype shift = 0;
        for (const Edit& e : edits)
            if (e.at + e.length <= old)
                shift += e.text.size() - e.length;
        return old + shift;
    };
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qsizetype from = 0;
    for (const Edit& e : std::as_const(edits)) {
        out += pdf.mid(from, e.at - from);
        out += e.text;
        from = e.at + e.length;
    }
    // The copy stops at the startxref number, which is replaced by the table's new position before
    // the rest of the file is appended.
    out += pdf.mid(from, xref->startNumber - from);
    out += QByteArray::number(qint64(moved(xref->at)));
    out += pdf.mid(xref->startNumberEnd);
    // Each in-use entry's ten digits are overwritten in place at the entry's moved position; the
    // width stays ten, so later positions stay valid.
    for (const XrefEntry& e : xref->entries) {
        if (!e.inUse)
            continue;
        const QByteArray digits = QByteArray::number(qint64(moved(qsizetype(e.offset)))).rightJustified(10, '0');
        // An offset needing more than ten digits gives up and returns the original.
        if (digits.size() != 10)
            return pdf;
        out.replace(moved(e.field), 10, digits);
    }
    return out;
}

bool makeTextExact(const QString& file, const DrawnText& drawn)
{
    // Returns false when the file cannot be read; otherwise true when nothing changed, or the
    // result of writeFileReplacing.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray pdf = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    f.close();
    const QByteArray exact = withDrawnText(pdf, drawn);
    // An unchanged result skips writing, so the file is left untouched.
    if (exact == pdf)
        return true;
    return bool(platform::writeFileReplacing(QFile::encodeName(file).toStdString(),
                                             std::string(exact.constData(), size_t(exact.size()))));
}

} // namespace reports

} // namespace hb
