#pragma once
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

// A report template: one XML file under Report/ describing the paper, the
// bands and the text objects printed on them. Lengths are millimetres.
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
    QStringList columnsUsed() const;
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
