/*
 * Shows a prepared report in a modal preview and prints it or saves it as a PDF. The preview draws
 * only the current page, through renderPage at the chosen zoom. It keeps its own printer, whose
 * page layout the page setup dialog edits and which both printing and PDF export use. savePdfFile
 * writes into a temporary file beside the target, checks that the result is a complete PDF, and
 * only then puts it in place of the target. setPdfPrinter can swap in another writer for that
 * step.
 */
#include "reports/preview.h"
#include "platform/fileops.h"

#include "reports/prepared.h"
#include "reports/render.h"
#include "util/error.h"
#include "util/platformpath.h"
#include "widgets/guard.h"
#include "widgets/maximize.h"
#include "widgets/msg.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScopeGuard>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace hb {

namespace reports {

namespace {

// The writer stays empty until setPdfPrinter fills it. While it is empty, savePdfFile falls back
// to printPdf.
PdfPrinter& pdfPrinter()
{
    static PdfPrinter p;
    return p;
}

// A PDF as a PDF writer leaves it when it could write every byte: the
// header at the start, the end mark "%%EOF" at the end, and the cross
// reference table where the end says it is.
bool isCompletePdf(const QString& file)
{
    QFile f(file);
    // A file under 64 bytes is rejected before anything else is read.
    if (!f.open(QIODevice::ReadOnly) || f.size() < 64)
        return false;
    if (f.read(5) != "%PDF-")
        return false;
    // Only the last 1024 bytes are searched for the end mark and the table offset.
    if (!f.seek(std::max<qint64>(0, f.size() - 1024)))
        return false;
    const QByteArray tail = f.readAll().trimmed();
    if (!tail.endsWith("%%EOF"))
        return false;
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0)
        return false;
    bool ok = false;
    // The offset is the text between "startxref" (9 characters) and "%%EOF" (5 characters). For
    // example, "startxref\n12345\n%%EOF" yields 12345, and the bytes at that offset must begin
    // with "xref".
    const qint64 xref = tail.mid(at + 9, tail.size() - at - 9 - 5).trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= f.size() || !f.seek(xref))
        return false;
    return f.read(4) == "xref";
}

[[noreturn]] void pdfFailed(const QString& path, const QString& reason, bool oldKept)
{
    // The reason goes on the second line. oldKept adds a note that the existing file was not
    // touched.
    QString text = QStringLiteral("PDF文档不能写入：%1\n%2").arg(path, reason);
    if (oldKept)
        text += QStringLiteral("\n原有的文件保持不变。");
    throw hb::Error(text);
}

} // namespace

bool printPdf(const PreparedReport& report, const QPageLayout& layout, const QString& file)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageLayout(layout);
    // In full-page mode, drawing is measured from the paper edge rather than from the printer
    // margins. Success needs both printPages and a printer state that is not Error.
    printer.setFullPage(true);
    printer.setCreator(QStringLiteral("Haulbook"));
    return printPages(report, printer) && printer.printerState() != QPrinter::Error;
}

void setPdfPrinter(PdfPrinter printer)
{
    pdfPrinter() = std::move(printer);
}

void savePdfFile(const PreparedReport& report, const QPageLayout& layout, const QString& path)
{
    const QFileInfo target(path);
    // This is recorded before anything is written, so each error message can say truthfully
    // whether an earlier file is still there.
    const bool old = target.exists();
    // A missing folder reports that no old file was kept, since none can exist there.
    if (!target.dir().exists())
        pdfFailed(path, QStringLiteral("文件夹不存在。"), false);
    if (target.isDir())
        pdfFailed(path, QStringLiteral("这个名字是一个文件夹。"), true);
    // Written beside the target (with its permissions), so that putting it
    // in place is one step.
    std::string temp;
    const platform::Status made = platform::createTempBeside(platformPath(path), &temp);
    if (!made)
        pdfFailed(path, QStringLiteral("不能在文件夹中建立文件：") + QString::fromStdString(made.message), old);
    bool placed = false;
    // Every failure thrown after the temporary file exists removes it. Once placed is set, the
    // guard leaves it alone.
    const auto cleanup = qScopeGuard([&] {
        if (!placed)
            platform::removeFile(temp);
    });
    const QString tempName = QString::fromStdString(temp);
    const PdfPrinter& print = pdfPrinter();
    const bool printed = print ? print(report, layout, tempName) : printPdf(report, layout, tempName);
    if (!printed)
        pdfFailed(path, QStringLiteral("打印引擎报告了错误。"), old);
    if (!isCompletePdf(tempName))
        pdfFailed(path, QStringLiteral("写出的文件不完整，磁盘空间可能已满。"), old);
    // Synced, then put in place of the old file in one step.
    const platform::Status replaced = platform::commitReplacing(temp, platformPath(path));
    placed = true; // commitReplacing removes the temporary file itself on failure
    if (!replaced)
        pdfFailed(path, QStringLiteral("不能把写好的文件放到这个名字下：") + QString::fromStdString(replaced.message), old);
}

// One page drawn on demand at the zoom of the preview: a report of thousands
// of pages costs no more to show than a report of one.
class ReportPreview::PageView : public QWidget {
public:
    PageView(const PreparedReport& report, QWidget* parent) : QWidget(parent), report_(report)
    {
        setObjectName(QStringLiteral("previewPage"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void setPage(int page, double zoom)
    {
        page_ = page;
        const QSizeF mm = report_.tmpl().paperMm();
        // Millimetres become pixels at the widget's logical DPI. At 96 DPI and zoom 1, the 210 mm
        // width of A4 gives 793.7, rounded to 794 pixels.
        const double px = logicalDpiX() / 25.4 * zoom;
        setFixedSize(QSize(int(mm.width() * px + 0.5), int(mm.height() * px + 0.5)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        renderPage(report_, page_, p, QRectF(rect()));
    }

private:
    const PreparedReport& report_;
    int page_ = 0;
};

ReportPreview::ReportPreview(const PreparedReport& report, QWidget* parent)
    : ModalDialog(parent), report_(report), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // The printer starts with the report's paper, before the user opens any dialog.
    applyPaper(report_, *printer_);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    auto add = [this, bar](const char* name, const QString& text, void (ReportPreview::*handler)()) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QLatin1String(name));
        // Each toolbar handler runs inside guard, with the dialog as its widget.
        connect(a, &QAction::triggered, this, [this, handler] { guard(this, [&] { (this->*handler)(); }); });
        return a;
    };
    add("actPrint", QStringLiteral("打印"), &ReportPreview::printReport);
    add("actPdf", QStringLiteral("保存PDF"), &ReportPreview::saveAsPdf);
    add("actPageSetup", QStringLiteral("页面设置"), &ReportPreview::pageSetup);
    bar->addSeparator();
    add("actZoomIn", QStringLiteral("放大"), &ReportPreview::zoomIn);
    add("actZoomOut", QStringLiteral("缩小"), &ReportPreview::zoomOut);
    add("actActualSize", QStringLiteral("100%"), &ReportPreview::actualSize);
    bar->addSeparator();
    add("actFirst", QStringLiteral("首页"), &ReportPreview::firstPage);
    add("actPrevious", QStringLiteral("上一页"), &ReportPreview::previousPage);
    add("actNext", QStringLiteral("下一页"), &ReportPreview::nextPage);
    add("actLast", QStringLiteral("末页"), &ReportPreview::lastPage);
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("pageLabel"));
    bar->addWidget(pageLabel_);
    bar->addSeparator();
    QAction* close = bar->addAction(QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("actClose"));
    connect(close, &QAction::triggered, this, &QDialog::reject);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("previewArea"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(report_, scroll_);
    scroll_->setWidget(view_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll_, 1);

    // This runs after the toolbar exists, because showPage writes into pageLabel_.
    showPage(0, 1.0);
    maximize(this);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::showPage(int page, double zoom)
{
    // The upper bound is kept at least 0, so the clamp range stays valid even for a report with no
    // pages. The zoom stays between 10% and 800%, so zooming in at 8.0 stays at 8.0.
    page_ = std::clamp(page, 0, std::max(0, report_.pageCount() - 1));
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    view_->setPage(page_, zoom_);
    pageLabel_->setText(QStringLiteral(" 第 %1 页 / 共 %2 页  %3% ")
                            .arg(page_ + 1)
                            .arg(report_.pageCount())
                            .arg(qRound(zoom_ * 100)));
}

void ReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    // A fresh printer takes a copy of the preview's layout. Choices made in the print dialog
    // therefore do not carry over to later prints or PDF saves.
    printer.setPageLayout(printer_->pageLayout());
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    // The dialog's page range is limited to the pages the report has.
    dialog.setMinMax(1, report_.pageCount());
    if (execModal(&dialog) != QDialog::Accepted)
        return;
    // Full-page mode is set again after the dialog has run, so it holds while the pages are drawn.
    printer.setFullPage(true);
    if (!printPages(report_, printer))
        msg::error(this, QStringLiteral("打印机不能开始打印！"));
}

void ReportPreview::saveAsPdf()
{
    // The file as the dialog names it, suffix included.
    const QString path = msg::saveFile(this, QStringLiteral("保存为PDF"), QStringLiteral("PDF文档(*.pdf)|*.pdf"));
    if (path.isEmpty())
        return;
    // A failed save shows its message and skips the success note.
    try {
        savePdfFile(report_, printer_->pageLayout(), path);
    } catch (const hb::Error& e) {
        msg::error(this, e.text());
        return;
    }
    msg::info(this, QStringLiteral("PDF文档保存到路径 ") + path + QStringLiteral(" 成功！"));
}

void ReportPreview::pageSetup()
{
    // This changes only printer_'s layout, which later prints and PDFs use. The preview keeps the
    // template's paper size.
    QPageSetupDialog dialog(printer_.get(), this);
    dialog.setWindowTitle(QStringLiteral("页面设置"));
    execModal(&dialog);
}

void ReportPreview::zoomIn()
{
    // Three steps in from 100% give 1.953, which the label shows as 195%.
    showPage(page_, zoom_ * 1.25);
}

void ReportPreview::zoomOut()
{
    showPage(page_, zoom_ / 1.25);
}

void ReportPreview::actualSize()
{
    showPage(page_, 1.0);
}

void ReportPreview::firstPage()
{
    showPage(0, zoom_);
}

void ReportPreview::previousPage()
{
    // Paging past either end relies on showPage to clamp the page, so the first and last pages
    // simply stay in place.
    showPage(page_ - 1, zoom_);
}

void ReportPreview::nextPage()
{
    showPage(page_ + 1, zoom_);
}

void ReportPreview::lastPage()
{
    showPage(report_.pageCount() - 1, zoom_);
}

} // namespace reports

} // namespace hb
