/*
 * Cuts the rows of an open list into pages for a template and works out the texts that those pages
 * show. The constructor checks that every column the template uses exists, adds up once each
 * column a sum placeholder names, and splits the rows into page spans. layout stacks the bands of
 * one span from the top of the printable area. textOf fills the bracketed placeholders through
 * placeholderValue when a page is drawn, reading the list row by row, so the list must outlive the
 * report.
 */
#include "reports/prepared.h"

#include "data/display.h"
#include "data/money.h"
#include "data/query.h"
#include "util/error.h"

#include <QRegularExpression>

#include <cmath>

namespace hb {

namespace reports {

namespace {

// The small epsilon keeps rounding from losing a row: 0.3 / 0.1 gives 2.9999999999999996, which
// would floor to 2, but with 1e-9 added it floors to 3.
double rowsFitting(double space, double height)
{
    return std::floor(space / height + 1e-9);
}

} // namespace

QString formatValue(const QVariant& v, const QString& format)
{
    return data::display::formatted(v, format);
}

PreparedReport::PreparedReport(Template tmpl, const data::Query& list, ReportContext context)
    : tmpl_(std::move(tmpl)), list_(list), context_(std::move(context))
{
    // Every unknown column is gathered first, so one error names them all, joined by the
    // enumeration comma.
    QStringList unknown;
    for (const QString& c : tmpl_.columnsUsed())
        if (list_.columnIndex(c) < 0)
            unknown << c;
    if (!unknown.isEmpty())
        throw hb::Error(QStringLiteral("报表模板 %1 中的字段在数据中不存在：%2")
                            .arg(tmpl_.fileName, unknown.join(QStringLiteral("、"))));
    rows_ = list_.recordCount();

    // Sums of the columns the template adds up.
    for (const Band& b : tmpl_.bands)
        for (const TextObject& o : b.objects)
            if (!o.literal)
                for (const QString& p : placeholders(o.text)) {
                    // Sums are keyed by the lower-cased column name, so names that differ only in
                    // case share one sum and are added up only once.
                    const QString c = sumColumn(p);
                    if (c.isEmpty() || sums_.contains(c.toLower()))
                        continue;
                    const int col = list_.columnIndex(c);
                    if (col < 0)
                        continue; // an optional object's column the list lacks
                    data::money::Sum sum; // exact to the cent
                    // An image column is never read and keeps the value of an empty sum.
                    if (list_.columnKind(col) != data::ColumnKind::Image)
                        for (int r = 0; r < rows_; ++r)
                            sum.add(list_.number(r, col));
                    sums_.insert(c.toLower(), sum.value());
                }

    // Pages: the title on the first, the page header and footer on every one,
    // the summary after the last row (on a page of its own when it does not fit).
    auto height = [this](BandKind k) {
        const Band* b = tmpl_.band(k);
        return b ? b->height : 0.0;
    };
    const double area = tmpl_.printableMm().height();
    const double detail = height(BandKind::Detail);
    const double perPage = area - height(BandKind::PageHeader) - height(BandKind::PageFooter);
    // The do-while always makes at least one page, even for zero rows. With an area of 270, header
    // and footer 10 each, a title of 30 and rows of 5, the first page holds 44 rows and every
    // later page holds 50.
    int row = 0;
    bool first = true;
    double used = 0;
    do {
        PageSpan p;
        p.firstRow = row;
        p.title = first && tmpl_.band(BandKind::Title);
        const double space = perPage - (p.title ? height(BandKind::Title) : 0);
        // At least one row goes on each page, so a detail band taller than the space still moves
        // the rows forward.
        const int fit = std::max(1, int(rowsFitting(space, detail)));
        p.rowCount = std::min(fit, rows_ - row);
        row += p.rowCount;
        // Only the last page's fill survives the loop, and the summary test uses it. The page
        // header and footer are already taken out of perPage.
        used = (p.title ? height(BandKind::Title) : 0) + p.rowCount * detail;
        pages_ << p;
        first = false;
    } while (row < rows_);
    if (tmpl_.band(BandKind::Summary)) {
        // For example, with 240 used and a summary of 15 against 250, the summary goes on a page
        // of its own with no rows.
        if (used + height(BandKind::Summary) <= perPage + 1e-9) {
            pages_.last().summary = true;
        } else {
            PageSpan p;
            p.firstRow = rows_;
            p.summary = true;
            pages_ << p;
        }
    }
}

QList<PlacedBand> PreparedReport::layout(int index) const
{
    const PageSpan& p = pages_.at(index);
    const QRectF area = tmpl_.printableMm();
    QList<PlacedBand> out;
    double y = area.top();
    // Bands the template lacks are skipped and take no space. The page footer does not use y and
    // is pinned to the bottom of the area.
    auto place = [&](BandKind k, int row = -1) {
        if (const Band* b = tmpl_.band(k)) {
            out << PlacedBand{b, y, row};
            y += b->height;
        }
    };
    if (p.title)
        place(BandKind::Title);
    place(BandKind::PageHeader);
    for (int r = p.firstRow; r < p.firstRow + p.rowCount; ++r)
        place(BandKind::Detail, r);
    if (p.summary)
        place(BandKind::Summary);
    if (const Band* f = tmpl_.band(BandKind::PageFooter))
        out << PlacedBand{f, area.bottom() - f->height, -1};
    return out;
}

QString PreparedReport::placeholderValue(const QString& name, const QString& format, int row, int page) const
{
    const QString key = name.toLower();
    // The built-in names are matched case-blind and take precedence over list columns of the same
    // name. A date format is used only when it contains 'y'.
    if (key == QLatin1String("date"))
        return context_.printDate.toString(format.contains(QLatin1Char('y')) ? format : data::display::DateFormat);
    if (key == QLatin1String("company"))
        return context_.company;
    if (key == QLatin1String("page"))
        return QString::number(page + 1);
    if (key == QLatin1String("pages"))
        return QString::number(pageCount());
    if (key == QLatin1String("count"))
        return QString::number(rows_);
    // Rows and pages are 0-based inside and are shown 1-based.
    if (key == QLatin1String("row"))
        return row >= 0 ? QString::number(row + 1) : QString();
    const QString sum = sumColumn(name);
    if (!sum.isEmpty()) {
        const auto it = sums_.constFind(sum.toLower());
        return it == sums_.constEnd() ? QString() : formatValue(*it, format);
    }
    const int col = list_.columnIndex(name);
    if (col < 0)
        return QString();
    if (row < 0)
        row = 0; // a column outside the detail band shows the first row
    // This also covers a list with no rows, where the first row used outside the detail band does
    // not exist.
    if (row >= rows_ || list_.columnKind(col) == data::ColumnKind::Image)
        return QString();
    return formatValue(list_.value(row, col), format);
}

QString PreparedReport::textOf(const TextObject& o, int row, int page) const
{
    if (o.literal || !o.text.contains(QLatin1Char('[')))
        return o.text;
    // The pattern matches a bracketed name that holds no brackets itself, so "[a[b]" keeps "[a"
    // and replaces only "[b]", and "[]" stays as it is. The object's one format applies to every
    // placeholder in it.
    static const QRegularExpression re(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(o.text); it.hasNext();) {
        const auto m = it.next();
        out += o.text.mid(last, m.capturedStart() - last);
        out += placeholderValue(m.captured(1).trimmed(), o.format, row, page);
        last = m.capturedEnd();
    }
    out += o.text.mid(last);
    return out;
}

} // namespace reports

} // namespace hb
