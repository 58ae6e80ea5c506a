#pragma once
#include <QDialog>
#include <QFont>
#include <functional>

class QKeyEvent;

namespace hb {

// Base of every window: it sees every key before its controls. Esc closes the
// window (unsaved input is dropped); Enter is swallowed and moves the focus to
// the next control in tab order, except in multi-line text boxes; Tab and
// Shift+Tab move the focus on from multi-line text boxes as well. Windows
// that handle keys otherwise override FormKeyPress. Every window uses the
// window font, set here once.
class ModalDialog : public QDialog {
    Q_OBJECT
public:
    explicit ModalDialog(QWidget* parent = nullptr);

    // The window font: 宋体 12 px, or a Chinese font that the machine has.
    static QFont formFont();

protected:
    // Off: Enter moves the focus on from multi-line text boxes too, so that
    // they take no line break from the keyboard.
    void setMemoTakesEnter(bool on) { memoTakesEnter_ = on; }
    // Return true when the key was handled (it then reaches no control).
    virtual bool FormKeyPress(QKeyEvent* event);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool memoTakesEnter_ = true;
};

// Runs a window modally and returns its result. Tests replace the runner to
// work a window that a command opens.
int execModal(QDialog* dialog);
using ModalRunner = std::function<int(QDialog*)>;
void setModalRunner(ModalRunner runner);

// Creates a window with its opener as parent, runs it modally and deletes it.
template <class W, class... Args>
int openModal(QWidget* opener, Args&&... args)
{
    W window(std::forward<Args>(args)..., opener);
    return execModal(&window);
}

} // namespace hb
