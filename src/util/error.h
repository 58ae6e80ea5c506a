#pragma once
#include <QString>
#include <stdexcept>

namespace hb {

// The one error type of the program: a text for the user. Database, conversion
// and file errors are raised as Error (or a subclass) and shown by the guard
// around each command handler.
class Error : public std::runtime_error {
public:
    // own: the text tells the user what to do where a failed save is
    // otherwise reported in general words (a row another user changed).
    explicit Error(const QString& text, bool own = false)
        : std::runtime_error(text.toStdString()), text_(text), own_(own)
    {
    }
    const QString& text() const { return text_; }
    bool isOwnMessage() const { return own_; }

private:
    QString text_;
    bool own_ = false;
};

} // namespace hb
