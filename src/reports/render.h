#pragma once
#include <QRectF>

class QPainter;
class QPrinter;
class QImage;

namespace hb {

namespace reports {

class PreparedReport;

// Draws one page (0-based) into target, a rectangle of the painter's device
// in device pixels; the paper is scaled to fit it, keeping its proportions.
void renderPage(const PreparedReport& report, int page, QPainter& painter, const QRectF& target);

// Sets the printer's paper from the template (without margins: the template
// places everything itself).
void applyPaper(const PreparedReport& report, QPrinter& printer);

// Prints the pages in the printer's page range (all when none is set).
// Returns false when the printer could not be started.
bool printPages(const PreparedReport& report, QPrinter& printer);

// One page as a picture at the given resolution.
QImage pageImage(const PreparedReport& report, int page, double dpi);

} // namespace reports

} // namespace hb
