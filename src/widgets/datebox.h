#pragma once
#include <QDate>
#include <QLineEdit>
#include <QPointer>

class QCalendarWidget;

namespace hb {

// The date box of every window: a text box that takes a date typed as
// "yyyy-MM-dd" from any position of the cursor, with a calendar button.
//
// A box that the program filled, or that the user has not started to change
// since it got the focus, is replaced as a whole by what the user types, so
// a date typed after Tab, after a click anywhere in the box or after
// Home/End arrives whole. Once the user deletes a character or selects part
// of the text, typing edits in place.
//
// Also accepted: "2024-1-5", "2024/01/05", "2024.1.5" and "20240105"; they
// become "2024-01-05" when the box loses the focus. Only digits and the
// separators "-", "/", "." can be typed. An impossible date ("2024-02-30")
// stays in the box as typed; isValid() is false and problem() names the box.
// An empty box is valid and has no date.
class DateBox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool calendarPopup READ calendarPopup WRITE setCalendarPopup)
    Q_PROPERTY(QDate date READ date WRITE setDate)
public:
    static const QString Format; // "yyyy-MM-dd"

    explicit DateBox(QWidget* parent = nullptr);

    // The date of a text in one of the accepted forms; a null date otherwise.
    static QDate parse(const QString& text);

    // Filled by the program: no edited() signal. A null date empties the box.
    void setDate(const QDate& date);
    // The date shown (also before the box normalised its text); null when the
    // box is empty or holds no real date.
    QDate date() const;
    bool isEmpty() const;
    // Empty or a real date.
    bool isValid() const;
    // How messages name the box (its label, see boxLabel()).
    QString label() const;
    // The message for a text that is no date, naming the box by label.
    static QString problemText(const QString& label, const QString& text);
    // Empty when valid, else the message for the user naming the box (by
    // label(), or by the given label).
    QString problem(const QString& label = QString()) const;
    // True when valid; otherwise shows problem() as a warning over window,
    // puts the focus into the box with its text selected and returns false.
    bool check(QWidget* window);

    void setCalendarPopup(bool on);
    bool calendarPopup() const;
    // Opens the calendar under the box (the calendar button does this).
    void showCalendar();
    // The calendar while it is open, else nullptr.
    QCalendarWidget* calendar() const;

signals:
    // The user typed, deleted or picked a date in the calendar.
    void edited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void pick(const QDate& date);

    QAction* calendarButton_;
    QPointer<QCalendarWidget> calendar_; // gone when the popup closes (it deletes itself)
    bool fresh_ = true; // the next typed character replaces the whole text
};

} // namespace hb
