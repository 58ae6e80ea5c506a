/*
 * Reads a report template from XML into a Template and answers questions about it. parseTemplate
 * drives a Reader over the XML stream: the root report element gives the default font size, a page
 * element sets paper, orientation, margins and font, and each band element collects its text
 * objects. Any unknown element or bad attribute value throws hb::Error naming the file and the
 * current line. After reading, the template must have a detail band, a printable area of positive
 * size, and fixed band heights that fit in that area. placeholders, sumColumn and isBuiltIn split
 * object texts into names, and columnsUsed turns those names into the columns a template needs.
 */
#include "reports/template.h"

#include "util/error.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>

namespace hb {

namespace reports {

const Band* Template::band(BandKind kind) const
{
    // Returns the first band of that kind; readBand never lets a kind appear twice in a parsed
    // template.
    for (const Band& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

QSizeF Template::paperMm() const
{
    const QSizeF s = pageSize.size(QPageSize::Millimeter);
    // Page sizes are portrait; landscape swaps the sides, so A4 210×297 becomes 297×210.
    return orientation == QPageLayout::Landscape ? s.transposed() : s;
}

QRectF Template::printableMm() const
{
    const QSizeF p = paperMm();
    // Paper minus margins: A4 portrait with 10 mm margins gives (10, 10, 190, 277). It can be
    // empty or negative; parseTemplate rejects that.
    return QRectF(margins.left(), margins.top(), p.width() - margins.left() - margins.right(),
                  p.height() - margins.top() - margins.bottom());
}

TextObject* Template::object(const QString& name)
{
    // An empty name would otherwise match the first unnamed object.
    if (name.isEmpty())
        return nullptr;
    for (Band& b : bands)
        for (TextObject& o : b.objects)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}

const TextObject* Template::object(const QString& name) const
{
    // Reuses the non-const lookup, which changes nothing and only finds a pointer.
    return const_cast<Template*>(this)->object(name);
}

bool Template::fill(const QString& name, const QString& text)
{
    TextObject* o = object(name);
    if (!o)
        return false;
    o->text = text;
    // literal makes columnsUsed skip this object, so brackets in the filled text are not taken for
    // columns.
    o->literal = true;
    return true;
}

QStringList Template::columnsUsed(bool withOptional) const
{
    QStringList out;
    // Folded keys make [Amount] and [amount] count once; the first spelling is the one returned.
    QSet<QString> seen; // case-folded
    auto add = [&out, &seen](const QString& c) {
        const QString key = c.toCaseFolded();
        if (seen.contains(key))
            return;
        seen.insert(key);
        out << c;
    };
    for (const Band& b : bands)
        for (const TextObject& o : b.objects) {
            // Filled objects hold no placeholders; optional objects count only when withOptional
            // is set.
            if (o.literal || (o.optional && !withOptional))
                continue;
            for (const QString& p : placeholders(o.text)) {
                // A sum needs its column, so "sum(金额)" adds "金额"; built-in names are left out.
                const QString sum = sumColumn(p);
                if (!sum.isEmpty())
                    add(sum);
                else if (!isBuiltIn(p))
                    add(p);
            }
        }
    return out;
}

QStringList placeholders(const QString& text)
{
    // The capture may not contain brackets: "[a[b]" yields only "b", and "[]" matches nothing.
    static const QRegularExpression re(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out << it.next().captured(1).trimmed();
    return out;
}

bool isBuiltIn(const QString& p)
{
    static const QStringList names{QStringLiteral("date"), QStringLiteral("company"), QStringLiteral("page"),
                                   QStringLiteral("pages"), QStringLiteral("count"), QStringLiteral("row")};
    // Compared in lower case, so [Page] is built in too.
    return names.contains(p.toLower());
}

QString sumColumn(const QString& p)
{
    // Anchored, so "sum(a)b" is no sum; the greedy capture makes "sum(f(x))" give "f(x)".
    // "SUM(金额)" matches as well.
    static const QRegularExpression re(QStringLiteral("^sum\\((.+)\\)$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(p);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

QStringList fontFamilies(const QString& preferred)
{
    QStringList f;
    // The template's own family comes first and the fixed families follow as fallbacks.
    if (!preferred.isEmpty())
        f << preferred;
    f << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("Noto Sans CJK") << QStringLiteral("Source Han Sans SC")
      << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("WenQuanYi Zen Hei") << QStringLiteral("SimSun")
      << QStringLiteral("Noto Serif CJK SC") << QStringLiteral("DejaVu Sans");
    return f;
}

namespace {

// names spans all bands, so object names are unique in the whole template, not just within one
// band.
struct Reader {
    QXmlStreamReader xml;
    QString file;
    QSet<QString> names; // object names so far, case-folded

    // Being noreturn lets callers such as flag end without a return statement.
    [[noreturn]] void fail(const QString& what) const
    {
        throw hb::Error(QStringLiteral("报表模板 %1 格式错误（第 %2 行）：%3").arg(file).arg(xml.lineNumber()).arg(what));
    }

    // A missing attribute yields an empty string; values are trimmed.
    QString attr(const char* name) const { return xml.attributes().value(QLatin1String(name)).toString().trimmed(); }
    bool has(const char* name) const { return xml.attributes().hasAttribute(QLatin1String(name)); }

    // A length or size: a finite number from min to max. "nan" and "inf"
    // are numbers to the text conversion but no lengths.
    double number(const char* name, double fallback, double min = 0, double max = 2000) const
    {
        // The fallback is returned as it is, without the range check.
        if (!has(name))
            return fallback;
        bool ok = false;
        const double v = attr(name).toDouble(&ok);
        // The message quotes at most 40 characters of the bad value.
        if (!ok || !std::isfinite(v) || v < min || v > max)
            fail(QStringLiteral("属性 %1 的值“%2”无效，应为 %3 到 %4 之间的数")
                     .arg(QLatin1String(name), attr(name).left(40))
                     .arg(min)
                     .arg(max));
        return v;
    }

    bool flag(const char* name) const
    {
        if (!has(name))
            return false;
        // Compared in lower case; a present but empty value such as bold="" is an error.
        const QString v = attr(name).toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
            return false;
        fail(QStringLiteral("属性 %1 的值“%2”无效").arg(QLatin1String(name), attr(name)));
    }
};

// An unknown name sets *ok to false and returns A4, so the caller can report the name.
QPageSize pageSizeNamed(const QString& name, bool* ok)
{
    *ok = true;
    const QString n = name.toUpper();
    if (n == QLatin1String("A4"))
        return QPageSize(QPageSize::A4);
    if (n == QLatin1String("A3"))
        return QPageSize(QPageSize::A3);
    if (n == QLatin1String("A5"))
        return QPageSize(QPageSize::A5);
    if (n == QLatin1String("B5"))
        return QPageSize(QPageSize::B5);
    if (n == QLatin1String("LETTER"))
        return QPageSize(QPageSize::Letter);
    *ok = false;
    return QPageSize(QPageSize::A4);
}

void readPage(Reader& r, Template& t)
{
    if (r.has("size")) {
        bool ok = false;
        t.pageSize = pageSizeNamed(r.attr("size"), &ok);
        if (!ok)
            r.fail(QStringLiteral("不认识的纸张“%1”").arg(r.attr("size")));
    }
    // Width and height replace any named size; a missing one defaults to A4's 210 or 297 mm, so
    // width="100" alone gives 100×297. Each side must be at least 20 mm.
    if (r.has("width") || r.has("height"))
        t.pageSize = QPageSize(QSizeF(r.number("width", 210, 20), r.number("height", 297, 20)), QPageSize::Millimeter);
    // No orientation means portrait.
    const QString o = r.attr("orientation").toLower();
    if (o == QLatin1String("landscape"))
        t.orientation = QPageLayout::Landscape;
    else if (o.isEmpty() || o == QLatin1String("portrait"))
        t.orientation = QPageLayout::Portrait;
    else
        r.fail(QStringLiteral("不认识的纸张方向“%1”").arg(r.attr("orientation")));
    // Each margin defaults to 10 mm and must lie from 0 to 100 mm.
    t.margins = QMarginsF(r.number("left", 10, 0, 100), r.number("top", 10, 0, 100), r.number("right", 10, 0, 100),
                          r.number("bottom", 10, 0, 100));
    t.fontFamily = r.attr("font");
    // Leaves the page element, ignoring any children, so the caller's next readNextStartElement
    // finds the next sibling.
    r.xml.skipCurrentElement();
}

Qt::Alignment alignment(Reader& r)
{
    // Text is always centred vertically; only the horizontal part comes from align.
    Qt::Alignment a = Qt::AlignVCenter;
    const QString h = r.attr("align").toLower();
    if (h.isEmpty() || h == QLatin1String("left"))
        a |= Qt::AlignLeft;
    else if (h == QLatin1String("center"))
        a |= Qt::AlignHCenter;
    else if (h == QLatin1String("right"))
        a |= Qt::AlignRight;
    else
        r.fail(QStringLiteral("不认识的对齐方式“%1”").arg(r.attr("align")));
    return a;
}

void readBand(Reader& r, Template& t, double defaultFont)
{
    static const QList<QPair<QString, BandKind>> kinds{
        {QStringLiteral("title"), BandKind::Title},       {QStringLiteral("pageheader"), BandKind::PageHeader},
        {QStringLiteral("detail"), BandKind::Detail},     {QStringLiteral("summary"), BandKind::Summary},
        {QStringLiteral("pagefooter"), BandKind::PageFooter}};
    Band b;
    bool known = false;
    // Lower-cased, so type="Detail" is accepted.
    const QString type = r.attr("type").toLower();
    for (const auto& k : kinds)
        if (k.first == type) {
            b.kind = k.second;
            known = true;
        }
    if (!known)
        r.fail(QStringLiteral("不认识的区域类型“%1”").arg(r.attr("type")));
    // Checked against the bands already appended, before this one is added.
    if (t.band(b.kind))
        r.fail(QStringLiteral("区域“%1”重复").arg(type));
    b.height = r.number("height", 6, 1, 500);
    // Objects without their own size take this one, which defaults to the report's size.
    const double bandFont = r.number("size", defaultFont, 4, 72);
    const bool bandBold = r.flag("bold");
    const bool bandFrame = r.flag("frame");

    // An object without x starts where the previous one ended: widths 20 and 20 give x = 0 and 20.
    // An explicit x restarts the chain from x + width.
    double nextX = 0;
    while (r.xml.readNextStartElement()) {
        if (r.xml.name() != QLatin1String("text"))
            r.fail(QStringLiteral("区域中不认识的元素“%1”").arg(r.xml.name().toString()));
        TextObject o;
        o.name = r.attr("name");
        if (!o.name.isEmpty()) {
            const QString key = o.name.toCaseFolded();
            if (r.names.contains(key))
                r.fail(QStringLiteral("对象名“%1”重复").arg(o.name));
            r.names.insert(key);
        }
        const double x = r.number("x", nextX, 0, 1000);
        const double y = r.number("y", 0, 0, 500);
        // Required explicitly because number's fallback of 0 would bypass its 0.5 minimum.
        if (!r.has("width"))
            r.fail(QStringLiteral("文本对象缺少宽度"));
        const double w = r.number("width", 0, 0.5, 1000);
        // By default the object fills the band below y: a band 7 mm high with y = 2 gives 5 mm.
        const double h = r.number("height", b.height - y, 0.5, 500);
        o.rect = QRectF(x, y, w, h);
        nextX = x + w;
        o.format = r.attr("format");
        o.align = alignment(r);
        o.fontSize = r.number("size", bandFont, 4, 72);
        // An attribute on the object wins over the band's, even bold="false" inside a bold band.
        o.bold = r.has("bold") ? r.flag("bold") : bandBold;
        o.frame = r.has("frame") ? r.flag("frame") : bandFrame;
        o.wrap = r.flag("wrap");
        o.optional = r.flag("optional");
        // Fails on child elements and consumes the end tag, so the loop continues with the next
        // sibling.
        o.text = r.xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (r.xml.hasError())
            r.fail(r.xml.errorString());
        b.objects << o;
    }
    t.bands << b;
}

} // namespace

Template parseTemplate(const QByteArray& xml, const QString& fileName)
{
    Reader r;
    r.file = fileName;
    r.xml.addData(xml);
    Template t;
    t.fileName = fileName;
    // The root element must be report; an empty or malformed document reports the stream's own
    // error.
    if (!r.xml.readNextStartElement() || r.xml.name() != QLatin1String("report"))
        r.fail(r.xml.hasError() ? r.xml.errorString() : QStringLiteral("不是报表模板"));
    // Default font size for bands without size: 9 points, from 4 to 72.
    const double defaultFont = r.number("size", 9, 4, 72);
    while (r.xml.readNextStartElement()) {
        if (r.xml.name() == QLatin1String("page"))
            readPage(r, t);
        else if (r.xml.name() == QLatin1String("band"))
            readBand(r, t, defaultFont);
        else
            r.fail(QStringLiteral("不认识的元素“%1”").arg(r.xml.name().toString()));
    }
    // Nothing but comments may follow the template.
    while (!r.xml.atEnd() && !r.xml.hasError())
        r.xml.readNext();
    // Errors found only past the root element, such as a second root, are reported here.
    if (r.xml.hasError())
        r.fail(r.xml.errorString());
    if (!t.band(BandKind::Detail))
        r.fail(QStringLiteral("没有明细区域"));
    const QRectF area = t.printableMm();
    if (area.width() <= 0 || area.height() <= 0)
        r.fail(QStringLiteral("页边距超出纸张"));
    // Title, page header, one detail row and page footer must fit in the printable height; the
    // summary is not counted. For example 12 + 15 + 7 + 6 = 40 mm fits in the 277 mm of A4
    // portrait.
    double fixed = 0;
    for (BandKind k : {BandKind::Title, BandKind::PageHeader, BandKind::Detail, BandKind::PageFooter})
        if (const Band* b = t.band(k))
            fixed += b->height;
    if (fixed > area.height())
        r.fail(QStringLiteral("区域高度之和超出纸张"));
    return t;
}

Template loadTemplate(const QString& path)
{
    QFile f(path);
    // Messages name the file, not its full path.
    const QString name = QFileInfo(path).fileName();
    if (!f.open(QIODevice::ReadOnly))
        throw hb::Error(QStringLiteral("报表模板 %1 不能读取：%2").arg(name, f.errorString()));
    return parseTemplate(f.readAll(), name);
}

} // namespace reports

} // namespace hb
