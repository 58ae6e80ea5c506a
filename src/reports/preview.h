#pragma once
#include "widgets/modaldialog.h"

#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QScrollArea;

namespace reports {

class PreparedReport;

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
