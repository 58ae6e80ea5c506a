#pragma once
#include <QRectF>

class QPainter;
class QPrinter;
class QImage;

namespace hb {

namespace reports {

class DrawnText;
class PreparedReport;

// Draws one page (0-based) into target, a rectangle of the painter's device
// in device pixels; the paper is scaled to fit it, keeping its proportions.
// Every text drawn goes into drawn when one is given.
void renderPage(const PreparedReport& report, int page, QPainter& painter, const QRectF& target,
                DrawnText* drawn = nullptr);

// Sets the printer's paper from the template (without margins: the template
// places everything itself).
void applyPaper(const PreparedReport& report, QPrinter& printer);

// Prints the pages in the printer's page range (all when none is set).
// A PDF file written so gives back the drawn text exactly (see pdftext.h).
// Returns false when the printer could not be started or the PDF file could
// not be put right.
bool printPages(const PreparedReport& report, QPrinter& printer);

// One page as a picture at the given resolution.
QImage pageImage(const PreparedReport& report, int page, double dpi);

} // namespace reports

} // namespace hb
