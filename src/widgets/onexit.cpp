#include "widgets/onexit.h"

#include "widgets/guard.h"

#include <QEvent>
#include <QWidget>

namespace hb {

namespace {

// A window on its way from shown to hidden (closed or destroyed) takes the
// focus from its box too; that is no exit, and the window's own parts may be
// gone already.
bool isBeingHidden(const QWidget* window)
{
    return window->testAttribute(Qt::WA_WState_Hidden) && window->testAttribute(Qt::WA_WState_Visible);
}

class ExitFilter : public QObject {
public:
    ExitFilter(QWidget* box, std::function<void()> handler) : QObject(box), box_(box), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == box_ && event->type() == QEvent::FocusOut && !isBeingHidden(box_->window()))
            guard(box_->window(), handler_);
        return false;
    }

private:
    QWidget* box_;
    std::function<void()> handler_;
};
} // namespace

void onExit(QWidget* box, std::function<void()> handler)
{
    box->installEventFilter(new ExitFilter(box, std::move(handler)));
}

} // namespace hb
