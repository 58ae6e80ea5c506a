#pragma once
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace hb {

// A report template: one XML file under Report/ describing the paper, the
// bands and the text objects printed on them. Lengths are millimetres.
//
//   <report size="9">                        default font size in points
//     <page size="A4" orientation="landscape" left="10" top="10" right="10" bottom="10"
//           font="Noto Sans CJK SC"/>         or width="..." height="..." for other paper
//     <band type="title" height="12">        first page only
//       <text name="memo2" x="0" y="0" width="277" height="11" size="16" bold="true"
//             align="center">车辆档案台账报表</text>
//     </band>
//     <band type="pageheader" height="15">   every page: company, date, column headings
//     <band type="detail" height="7" frame="true">   once per row
//       <text width="20">[车号]</text>        x left out: right after the object before
//       <text width="20" format="0.00" align="right">[还款总金额]</text>
//     </band>
//     <band type="summary" height="7">       after the last row: [count], [sum(列名)]
//     <band type="pagefooter" height="6">    bottom of every page: 第 [page] 页 / 共 [pages] 页
//   </report>
//
// Placeholders: [列名] a column of the list (by name, without regard to case),
// [date] the print date, [company] the company name, [page] and [pages], [count]
// the number of rows, [sum(列名)] a column total, [row] the line number. A
// format ("0.00", "#,##0.00", "yyyy-MM-dd") applies to column values and sums.
// wrap="true" breaks a long text into lines before shrinking its font;
// optional="true" lets the list lack the object's columns (it prints empty).
// Bands may carry size, bold and frame for all their objects.
namespace reports {

enum class BandKind { Title, PageHeader, Detail, Summary, PageFooter };

struct TextObject {
    QString name;          // memo fills address the object by this name
    QRectF rect;           // inside its band, millimetres
    QString text;          // fixed text with [..] placeholders
    bool literal = false;  // text set by a memo fill: printed as it is
    QString format;        // "0.00", "#,##0.00", "yyyy-MM-dd"; empty: as the list shows it
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    double fontSize = 9;   // points
    bool bold = false;
    bool frame = false;    // a thin box around the object
    bool wrap = false;     // too long: wrap before making the font smaller
    bool optional = false; // its columns may be missing from the list: then it prints empty
};

struct Band {
    BandKind kind = BandKind::Detail;
    double height = 6; // millimetres
    QList<TextObject> objects;
};

struct Template {
    QString fileName;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // millimetres
    QString fontFamily;                // empty: the program's CJK font
    QList<Band> bands;

    const Band* band(BandKind kind) const;
    // Paper in millimetres, turned for landscape.
    QSizeF paperMm() const;
    QRectF printableMm() const;

    // The object of that name, compared without regard to case; nullptr when none.
    TextObject* object(const QString& name);
    const TextObject* object(const QString& name) const;
    // Replaces the whole text of the named object; false when there is none.
    bool fill(const QString& name, const QString& text);

    // Column names the objects refer to ([姓名], [sum(金额)]), without the
    // names the engine supplies itself; each once, in order of appearance.
    // Columns of optional objects only when asked for.
    QStringList columnsUsed(bool withOptional = false) const;
};

// Reads a template file. Throws hb::Error with a Chinese text naming the file
// and the fault (unreadable, not a template, a bad attribute).
Template loadTemplate(const QString& path);
// The same from text; fileName names the source in messages.
Template parseTemplate(const QByteArray& xml, const QString& fileName);

// Placeholders of a text: "第 [page] 页" -> {"page"}.
QStringList placeholders(const QString& text);
// Names the engine fills itself: date, company, page, pages, count, row.
bool isBuiltIn(const QString& placeholder);
// "sum(金额)" -> "金额"; empty when the placeholder is no sum.
QString sumColumn(const QString& placeholder);

// The families tried, in order, for Chinese text.
QStringList fontFamilies(const QString& preferred = QString());

} // namespace reports

} // namespace hb
