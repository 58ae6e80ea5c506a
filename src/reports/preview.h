#pragma once
#include "widgets/modaldialog.h"

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPageLayout;
class QPrinter;
class QScrollArea;

namespace hb {

namespace reports {

class PreparedReport;

// Draws every page of the report into a PDF file on that paper; false when
// the printer reported an error.
bool printPdf(const PreparedReport& report, const QPageLayout& layout, const QString& file);

// Saves the report as the PDF file path: the pages go into a temporary file
// beside it, which must be complete (a PDF that ends with its end mark)
// before it takes the place of an old file of that name in one step.
// Throws hb::Error with the reason in Chinese; an old file is then left as
// it was.
void savePdfFile(const PreparedReport& report, const QPageLayout& layout, const QString& path);

// The step that draws the pages into the temporary file; tests replace it to
// leave what a full disk leaves. nullptr: printPdf.
using PdfPrinter = std::function<bool(const PreparedReport&, const QPageLayout&, const QString& file)>;
void setPdfPrinter(PdfPrinter printer);

// The preview of a prepared report: page navigation, zoom, print, save as PDF
// and page setup. Opens maximised at 100 %.
class ReportPreview : public ModalDialog {
    Q_OBJECT
public:
    ReportPreview(const PreparedReport& report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const PreparedReport& report() const { return report_; }
    int currentPage() const { return page_ + 1; } // 1-based
    double zoom() const { return zoom_; }

    // The commands of the tool bar.
    void printReport();
    void saveAsPdf();
    void pageSetup();
    void zoomIn();
    void zoomOut();
    void actualSize();
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();

private:
    void showPage(int page, double zoom);

    class PageView;

    const PreparedReport& report_;
    std::unique_ptr<QPrinter> printer_;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    int page_ = 0;
    double zoom_ = 1.0;
};

} // namespace reports

} // namespace hb
