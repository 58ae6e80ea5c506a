/*
 * Installs each dialog as an application-wide event filter. Key presses for that dialog's child
 * widgets go to FormKeyPress, and keys for the dialog itself reach it through keyPressEvent.
 * execModal runs a dialog through a replaceable runner held in a function-local static and falls
 * back to exec() when none is set.
 */
#include "widgets/modaldialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace hb {

namespace {
ModalRunner& runner()
{
    static ModalRunner r;
    return r;
}
} // namespace

ModalDialog::ModalDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(formFont());
    // An application-wide filter sees each key before the focused control; eventFilter then keeps
    // only the keys aimed at this dialog's window.
    qApp->installEventFilter(this);
}

QFont ModalDialog::formFont()
{
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(12);
    return font;
}

bool ModalDialog::FormKeyPress(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QWidget* focus = focusWidget();
        // Returning false lets Enter reach the multi-line box as a line break.
        if (memoTakesEnter_ && (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus)))
            return false;
        focusNextChild();
        return true;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Multi-line boxes take no tab characters: Tab moves on as in every
        // other box (a box's own tab handling would keep the focus for ever).
        QWidget* focus = focusWidget();
        // Ctrl+Tab is left to the box itself.
        if (!(event->modifiers() & Qt::ControlModifier)
            && (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus))) {
            focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool ModalDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Keys sent to the dialog itself are handled in keyPressEvent, so they are not handled
        // twice.
        if (w->window() == this && w != this)
            return FormKeyPress(static_cast<QKeyEvent*>(event));
    }
    return QDialog::eventFilter(watched, event);
}

void ModalDialog::keyPressEvent(QKeyEvent* event)
{
    if (!FormKeyPress(event))
        QDialog::keyPressEvent(event);
}

int execModal(QDialog* dialog)
{
    // An empty std::function tests false, so exec() runs unless a runner was set.
    if (runner())
        return runner()(dialog);
    return dialog->exec();
}

void setModalRunner(ModalRunner r)
{
    runner() = std::move(r);
}

} // namespace hb
