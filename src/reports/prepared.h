#pragma once
#include "reports/template.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QVariant>

namespace hb {

namespace data {
class Query;
}

namespace reports {

// What a page holds: a run of detail rows and which once-only bands it prints.
struct PageSpan {
    int firstRow = 0;
    int rowCount = 0;
    bool title = false;   // the title band, first page only
    bool summary = false; // the summary band, after the last row
};

// Values the engine supplies to [date] and [company].
struct ReportContext {
    QString company;
    QDate printDate;
};

// A band placed on a page: where it starts and which row it shows (-1: none).
struct PlacedBand {
    const Band* band = nullptr;
    double top = 0; // millimetres from the paper's top edge
    int row = -1;
};

// A template over the rows of an open list, cut into pages. The rows stay in
// the list; texts are worked out when a page is drawn.
class PreparedReport {
public:
    // Throws hb::Error naming the columns the template asks for and the list
    // lacks. The list must be open.
    PreparedReport(Template tmpl, const data::Query& list, ReportContext context);

    const Template& tmpl() const { return tmpl_; }
    int pageCount() const { return int(pages_.size()); }
    const PageSpan& page(int index) const { return pages_.at(index); }
    int rowCount() const { return rows_; }

    // The bands of one page, top to bottom, the page footer last.
    QList<PlacedBand> layout(int page) const;

    // The text an object shows for a row (-1: outside the detail band) on a page
    // (0-based).
    QString textOf(const TextObject& object, int row, int page) const;

private:
    QString placeholderValue(const QString& name, const QString& format, int row, int page) const;

    Template tmpl_;
    const data::Query& list_;
    ReportContext context_;
    int rows_ = 0;
    QList<PageSpan> pages_;
    QHash<QString, double> sums_; // column name in lower case
};

// Formats one value: dates with a date format ("yyyy-MM-dd"), numbers with a
// number format ("0.00", "#,##0.00", "0"); anything else as the list shows it.
QString formatValue(const QVariant& value, const QString& format);

} // namespace reports

} // namespace hb
