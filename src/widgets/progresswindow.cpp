/*
 * Builds a modal dialog with a label, a bar and, for MayCancel, a cancel button, and hands out a
 * callback that the long work calls with done and total. The callback shows the dialog only once
 * 500 ms have passed since construction, redraws it at most every 50 ms, and runs pending events
 * so that a cancel click is seen; from then on it returns false.
 */
#include "widgets/progresswindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace hb {

namespace {

constexpr qint64 ShowAfterMs = 500;
constexpr qint64 RedrawEveryMs = 50;

// Esc and the close button of the frame cancel like the "取消" button; a
// window without that button cannot be closed by the user.
class Window : public QDialog {
public:
    Window(QWidget* parent, std::function<void()> cancel) : QDialog(parent), cancel_(std::move(cancel))
    {
        setWindowFlag(Qt::WindowCloseButtonHint, bool(cancel_));
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    }
    // QDialog::reject is not called, so Esc or the frame's close button never hides the window;
    // without a cancel action they do nothing.
    void reject() override
    {
        if (cancel_)
            cancel_();
    }

private:
    std::function<void()> cancel_;
};

} // namespace

struct ProgressWindow::Parts {
    std::unique_ptr<Window> window;
    QLabel* label = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;
    QElapsedTimer started;
    QElapsedTimer drawn;
    bool cancelled = false;
};

ProgressWindow::ProgressWindow(QWidget* parent, const QString& label, Stop stop) : d_(std::make_unique<Parts>())
{
    std::function<void()> cancel;
    if (stop == MayCancel) {
        // The cancel action only marks the request; the work stops when its next callback call
        // returns false.
        cancel = [this] {
            d_->cancelled = true;
            d_->cancel->setEnabled(false);
            d_->label->setText(QStringLiteral("正在取消……"));
        };
    }
    d_->window = std::make_unique<Window>(parent, cancel);
    QDialog* w = d_->window.get();
    w->setObjectName(QStringLiteral("ProgressWindow"));
    w->setWindowTitle(QStringLiteral("请稍候"));
    w->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(w);
    d_->label = new QLabel(label, w);
    layout->addWidget(d_->label);
    d_->bar = new QProgressBar(w);
    d_->bar->setMinimumWidth(360);
    // A 0..0 range shows the moving bar until a total is known.
    d_->bar->setRange(0, 0);
    layout->addWidget(d_->bar);
    if (stop == MayCancel) {
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        d_->cancel = new QPushButton(QStringLiteral("取消"), w);
        d_->cancel->setObjectName(QStringLiteral("cancelButton"));
        QObject::connect(d_->cancel, &QPushButton::clicked, w, cancel);
        buttons->addWidget(d_->cancel);
        layout->addLayout(buttons);
    }
    d_->started.start();
}

ProgressWindow::~ProgressWindow() = default;

Progress ProgressWindow::progress()
{
    return [this](qint64 done, qint64 total) {
        Parts& d = *d_;
        if (!d.window->isVisible() && d.started.elapsed() >= ShowAfterMs)
            d.window->show();
        // An invalid drawn timer means the first call after showing draws at once.
        if (d.window->isVisible() && (!d.drawn.isValid() || d.drawn.elapsed() >= RedrawEveryMs)) {
            if (total > 0) {
                d.bar->setRange(0, 1000);
                // Scaled to thousandths and clamped: 3 of 7 gives 428, and a done beyond total
                // stays at 1000.
                d.bar->setValue(int(qBound(qint64(0), done * 1000 / total, qint64(1000))));
            } else {
                d.bar->setRange(0, 0);
            }
            QCoreApplication::processEvents();
            d.drawn.start();
        }
        return !d.cancelled;
    };
}

bool ProgressWindow::cancelled() const
{
    return d_->cancelled;
}

QDialog* ProgressWindow::dialog() const
{
    return d_->window.get();
}

} // namespace hb
