#include "reports/render.h"

#include "reports/pdftext.h"
#include "reports/prepared.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPrinter>

namespace hb {

namespace reports {

namespace {

constexpr double PointMm = 25.4 / 72.0;
constexpr double PaddingMm = 0.8;

// Draws text inside box: on one line when it fits, in a font up to a quarter
// smaller when that makes it fit (unless wrapping comes first), else wrapped (smaller again when needed);
// what still does not fit is clipped, never spilled onto its neighbours.
void drawFitted(QPainter& p, const QRectF& box, const QString& text, QFont font, Qt::Alignment align, bool wrapFirst,
                DrawnText* drawn)
{
    if (text.isEmpty())
        return;
    const double base = font.pointSizeF();
    for (const double scale : {1.0, 0.9, 0.8, 0.75}) {
        if (wrapFirst && scale < 1.0)
            break;
        font.setPointSizeF(base * scale);
        const QFontMetricsF fm(font, p.device());
        if (fm.horizontalAdvance(text) <= box.width() && fm.height() <= box.height() * 1.05) {
            p.setFont(font);
            p.drawText(box, int(align) | Qt::TextSingleLine, text);
            if (drawn)
                drawn->add(text, font);
            return;
        }
    }
    for (const double scale : {1.0, 0.9, 0.8, 0.7, 0.6}) {
        font.setPointSizeF(base * scale);
        const QFontMetricsF fm(font, p.device());
        const QRectF need = fm.boundingRect(box, int(align) | Qt::TextWrapAnywhere, text);
        if (need.height() <= box.height() * 1.05 || scale == 0.6) {
            p.setFont(font);
            p.save();
            p.setClipRect(box);
            p.drawText(box, int(align) | Qt::TextWrapAnywhere, text);
            p.restore();
            if (drawn)
                drawn->add(text, font);
            return;
        }
    }
}

} // namespace

void renderPage(const PreparedReport& report, int page, QPainter& p, const QRectF& target, DrawnText* drawn)
{
    const Template& t = report.tmpl();
    const QSizeF paper = t.paperMm();
    const double k = std::min(target.width() / paper.width(), target.height() / paper.height()); // pixels per mm
    const QPointF origin = target.topLeft();
    const double dpi = p.device()->logicalDpiY();
    auto toPx = [&](const QRectF& mm) {
        return QRectF(origin.x() + mm.x() * k, origin.y() + mm.y() * k, mm.width() * k, mm.height() * k);
    };

    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(QRectF(origin, paper * k), Qt::white);
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1.0, 0.2 * k));
    p.setPen(pen);

    QFont font;
    font.setFamilies(fontFamilies(t.fontFamily));
    // Without shaping every glyph keeps its character, so the text of a PDF
    // can be searched and copied (shaped digits after a letter lose theirs).
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setKerning(false);
    const double left = t.printableMm().left();
    for (const PlacedBand& pb : report.layout(page)) {
        for (const TextObject& o : pb.band->objects) {
            const QRectF mm(left + o.rect.x(), pb.top + o.rect.y(), o.rect.width(), o.rect.height());
            const QRectF box = toPx(mm);
            if (o.frame)
                p.drawRect(box);
            QFont f = font;
            // A point is 1/72 inch on paper; the device counts its own points.
            f.setPointSizeF(o.fontSize * PointMm * k * 72.0 / dpi);
            f.setBold(o.bold);
            const QRectF inner = box.adjusted(PaddingMm * k, 0, -PaddingMm * k, 0);
            drawFitted(p, inner, report.textOf(o, pb.row, page), f, o.align, o.wrap, drawn);
        }
    }
    p.restore();
}

void applyPaper(const PreparedReport& report, QPrinter& printer)
{
    const Template& t = report.tmpl();
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(t.pageSize, t.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

bool printPages(const PreparedReport& report, QPrinter& printer)
{
    QPainter p;
    if (!p.begin(&printer))
        return false;
    int from = 1;
    int to = report.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
    }
    // A PDF file gets text maps that give back what was drawn.
    const QString pdf = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    DrawnText drawn;
    const QRectF target(QPointF(0, 0), printer.paperRect(QPrinter::DevicePixel).size());
    for (int i = from; i <= to; ++i) {
        if (i > from)
            printer.newPage();
        renderPage(report, i - 1, p, target, pdf.isEmpty() ? nullptr : &drawn);
    }
    if (!p.end())
        return false;
    return pdf.isEmpty() || makeTextExact(pdf, drawn);
}

QImage pageImage(const PreparedReport& report, int page, double dpi)
{
    const QSizeF mm = report.tmpl().paperMm();
    QImage img(QSize(int(mm.width() / 25.4 * dpi + 0.5), int(mm.height() / 25.4 * dpi + 0.5)), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    QPainter p(&img);
    renderPage(report, page, p, QRectF(QPointF(0, 0), img.size()));
    return img;
}

} // namespace reports

} // namespace hb
