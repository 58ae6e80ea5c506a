#include "widgets/datebox.h"

#include "widgets/boxlabel.h"
#include "widgets/msg.h"
#include "widgets/refusedbox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStyle>
#include <QValidator>

namespace hb {

const QString DateBox::Format = QStringLiteral("yyyy-MM-dd");

namespace {

bool isSeparator(QChar c)
{
    return c == u'-' || c == u'/' || c == u'.';
}

bool isDateCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || isSeparator(c);
}

// Lets through digits and separators only; a date in the stored form is
// acceptable, an accepted other form is turned into it by fixup().
class DateValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override
    {
        for (QChar c : input)
            if (!isDateCharacter(c))
                return Invalid;
        if (input.isEmpty())
            return Acceptable;
        const QDate d = DateBox::parse(input);
        return d.isValid() && d.toString(DateBox::Format) == input ? Acceptable : Intermediate;
    }

    void fixup(QString& input) const override
    {
        const QDate d = DateBox::parse(input);
        if (d.isValid())
            input = d.toString(DateBox::Format);
    }
};

} // namespace

DateBox::DateBox(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new DateValidator(this));
    setMaxLength(10);
    calendarButton_ = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendarButton_->setObjectName(QStringLiteral("calendarButton"));
    calendarButton_->setToolTip(QStringLiteral("选择日期"));
    connect(calendarButton_, &QAction::triggered, this, &DateBox::showCalendar);
    connect(this, &QLineEdit::textEdited, this, &DateBox::edited);
}

QDate DateBox::parse(const QString& text)
{
    static const QRegularExpression separated(QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString t = text.trimmed();
    int y = 0, m = 0, d = 0;
    if (const auto match = separated.match(t); match.hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(3).toInt();
        d = match.captured(4).toInt();
    } else if (const auto match = compact.match(t); match.hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(2).toInt();
        d = match.captured(3).toInt();
    } else {
        return QDate();
    }
    if (y < 1900)
        return QDate();
    return QDate(y, m, d); // null when the month or the day does not exist
}

void DateBox::setDate(const QDate& date)
{
    setText(date.isValid() ? date.toString(Format) : QString());
    fresh_ = true;
}

QDate DateBox::date() const
{
    return parse(text());
}

bool DateBox::isEmpty() const
{
    return text().trimmed().isEmpty();
}

bool DateBox::isValid() const
{
    return isEmpty() || date().isValid();
}

QString DateBox::label() const
{
    return boxLabel(this);
}

QString DateBox::problemText(const QString& label, const QString& text)
{
    return QStringLiteral("%1：“%2”不是有效的日期，请按“年-月-日”填写，例如 2024-05-20。").arg(label, text);
}

QString DateBox::problem(const QString& label) const
{
    if (isValid())
        return QString();
    return problemText(label.isEmpty() ? this->label() : label, text());
}

bool DateBox::check(QWidget* window)
{
    if (isValid())
        return true;
    msg::warning(window, problem());
    // The refused text is replaced by the next typed date, or corrected in
    // place after an arrow key and a deletion.
    focusRefused(this);
    fresh_ = true;
    return false;
}

void DateBox::setCalendarPopup(bool on)
{
    calendarButton_->setVisible(on);
}

bool DateBox::calendarPopup() const
{
    return calendarButton_->isVisible();
}

QCalendarWidget* DateBox::calendar() const
{
    return calendar_;
}

void DateBox::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setObjectName(QStringLiteral("calendar"));
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setAttribute(Qt::WA_DeleteOnClose);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        connect(calendar_, &QCalendarWidget::clicked, this, &DateBox::pick);
        connect(calendar_, &QCalendarWidget::activated, this, &DateBox::pick);
    }
    const QDate shown = date();
    // The empty date of a record opens the calendar on today.
    calendar_->setSelectedDate(shown.isValid() && shown.year() > 1900 ? shown : QDate::currentDate());
    calendar_->adjustSize();
    calendar_->move(mapToGlobal(QPoint(0, height())));
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DateBox::pick(const QDate& date)
{
    if (calendar_)
        calendar_->close();
    setFocus(Qt::PopupFocusReason);
    const QString text = date.toString(Format);
    fresh_ = true;
    if (text == this->text())
        return;
    setText(text);
    emit edited();
}

void DateBox::focusInEvent(QFocusEvent* event)
{
    // Coming back from the calendar or from another window changes nothing;
    // otherwise the next typed date replaces the text, wherever the click put
    // the cursor.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        fresh_ = true;
    QLineEdit::focusInEvent(event);
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly()) {
        const QString typed = event->text();
        const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!command && !typed.isEmpty() && isDateCharacter(typed.at(0))) {
            // Typing into a fresh box replaces it, unless the user selected a
            // part of the text to replace just that.
            if (fresh_ && (!hasSelectedText() || selectedText() == text()))
                selectAll();
            fresh_ = false;
        } else if (event->matches(QKeySequence::Paste)) {
            if (fresh_ && (!hasSelectedText() || selectedText() == text()))
                selectAll();
            fresh_ = false;
        } else if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete
                   || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo)) {
            fresh_ = false; // editing in place from here on
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace hb
