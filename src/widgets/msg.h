#pragma once
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

namespace hb {

// Every message, input box and file dialog of the program goes through here:
// captions "警告", "错误", "信息", "提示"; buttons "确定" and "取消".
namespace msg {

enum class Kind { Warning, Error, Info, Question, Password, OpenFile, SaveFile };

struct Prompt {
    Kind kind;
    QString caption;
    QString text;   // message words (without the leading line break), or the label
    QString filter; // file dialogs
    bool warningIcon = false; // a question asked with the warning icon
};

// Notices.
void warning(QWidget* parent, const QString& text);
void error(QWidget* parent, const QString& text);
void info(QWidget* parent, const QString& text);
// A question with "确定" and "取消"; true only on "确定".
bool ask(QWidget* parent, const QString& text);
// The same with the warning icon, for a step that cannot be undone.
bool askWarning(QWidget* parent, const QString& text);

// An input box that shows "*" for every typed character; *ok false on "取消".
QString password(QWidget* parent, const QString& caption, const QString& label, bool* ok);

// File dialogs; empty text when cancelled. filter in the "描述(*.x)|*.x" or
// Qt form. The save dialog gives a name typed without a suffix the suffix of
// the filter's first pattern, and asks before it replaces a file.
QString openFile(QWidget* parent, const QString& caption, const QString& filter);
QString saveFile(QWidget* parent, const QString& caption, const QString& filter, const QString& suggested = QString());
// The suffix of a filter's first pattern: "xlsx" of "Excel文档(*.xlsx)|*.xlsx".
QString defaultSuffix(const QString& filter);

// Tests answer prompts instead of a user: the responder gets each prompt and
// returns the answer (bool for questions, QString for inputs and files, or an
// invalid QVariant for cancel). Pass nullptr to show real dialogs again.
using Responder = std::function<QVariant(const Prompt&)>;
void setResponder(Responder responder);

} // namespace msg

} // namespace hb
