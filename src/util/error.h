#pragma once
#include <QString>
#include <stdexcept>

namespace hb {

// The one error type of the program: a text for the user. Database, conversion
// and file errors are raised as Error (or a subclass) and shown by the guard
// around each command handler.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace hb
