#pragma once
#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QSet>
#include <QString>

namespace hb {

namespace reports {

// The characters drawn into a PDF and the fonts that drew them.
//
// Qt's PDF writer gives every glyph of an embedded font the first code point
// that the font maps to it. A CJK font maps radicals and ideographs to the
// same glyphs (⻋ U+2ECB and 车, ⾏ U+2F8F and 行, 〸 U+3038 and 十), and the
// radicals come first, so a PDF reader would give back "⾏⻋证" for 行车证.
// Knowing what was drawn, the map of each glyph can be put right.
class DrawnText {
public:
    // Records a text drawn in font (its size does not matter).
    void add(const QString& text, const QFont& font);

    // The drawn character that one of the fonts draws with the same glyph
    // as c: c itself when c was drawn, 0 when no drawn character shares a
    // glyph with it.
    char32_t drawnFor(char32_t c) const;

private:
    struct FontGlyphs {
        QRawFont font;
        QHash<quint32, char32_t> drawn; // glyph -> the character drawn with it
    };
    void addFonts(const QString& text, const QFont& font);
    static quint32 glyphOf(const QRawFont& font, char32_t c);

    QSet<char32_t> chars_;
    QList<FontGlyphs> fonts_;
    QSet<QString> fontKeys_;
    QFont lastFont_;
};

// The PDF with each text map (ToUnicode CMap) of its fonts giving back the
// characters that were drawn: a glyph mapped to a character that was not
// drawn is mapped to the drawn character the font draws with that glyph.
// The objects after a changed map move, and the cross-reference table says
// where they now are. A PDF not laid out as Qt writes it (no classic
// cross-reference table, or a map of another form) comes back unchanged.
QByteArray withDrawnText(const QByteArray& pdf, const DrawnText& drawn);

// The same for a file, written back through a temporary file beside it
// (an error leaves it as it was). False when it could not be read or written.
bool makeTextExact(const QString& file, const DrawnText& drawn);

} // namespace reports

} // namespace hb
