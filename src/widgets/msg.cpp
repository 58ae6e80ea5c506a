/*
 * Shows message boxes, password prompts and file dialogs with Chinese captions and buttons. When a
 * responder is set, each prompt goes to it as a Prompt instead, and its answer is used in place of
 * user input, so tests run without user interaction. Filters come as "description|pattern|…" and
 * are converted for Qt's dialogs. The first "*.ext" pattern in a filter becomes the save dialog's
 * default suffix.
 */
#include "widgets/msg.h"

#include "widgets/passwordstars.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace hb {

namespace msg {
namespace {

Responder& responder()
{
    static Responder r;
    return r;
}

QString qtFilter(const QString& filter)
{
    // "Excel文档(*.xlsx)|*.xlsx|图片(*.jpg)|*.jpg" -> "Excel文档(*.xlsx);;图片(*.jpg)"
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    // Only the even-indexed parts, the descriptions with their patterns in parentheses, are kept;
    // a filter without '|' is taken to be in Qt form already.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i < parts.size(); i += 2)
        out << parts[i];
    return out.join(QStringLiteral(";;"));
}

int box(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text, bool question)
{
    // The leading line break sets the text one line below the top of the box.
    QMessageBox box(icon, caption, QStringLiteral("\n") + text, QMessageBox::NoButton, parent);
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    if (question) {
        QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
    }
    box.setDefaultButton(ok);
    box.exec();
    // Any way of closing other than the OK button, Esc included, gives 0.
    return box.clickedButton() == ok ? 1 : 0;
}

QVariant answer(Kind kind, const QString& caption, const QString& text, const QString& filter = QString())
{
    return responder()(Prompt{kind, caption, text, filter});
}

} // namespace

void setResponder(Responder r)
{
    responder() = std::move(r);
}

namespace {

// A notice with one button, answered by the responder when tests set one.
void notice(QWidget* parent, Kind kind, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    // The responder's answer to a notice is not used.
    if (responder())
        answer(kind, caption, text);
    else
        box(parent, icon, caption, text, false);
}

} // namespace

void warning(QWidget* parent, const QString& text)
{
    notice(parent, Kind::Warning, QMessageBox::Warning, QStringLiteral("警告"), text);
}

void error(QWidget* parent, const QString& text)
{
    notice(parent, Kind::Error, QMessageBox::Critical, QStringLiteral("错误"), text);
}

void info(QWidget* parent, const QString& text)
{
    notice(parent, Kind::Info, QMessageBox::Information, QStringLiteral("信息"), text);
}

bool ask(QWidget* parent, const QString& text)
{
    if (responder())
        return answer(Kind::Question, QStringLiteral("提示"), text).toBool();
    return box(parent, QMessageBox::Question, QStringLiteral("提示"), text, true) == 1;
}

bool askWarning(QWidget* parent, const QString& text)
{
    // The extra true in the Prompt lets the responder tell this warning question apart from ask().
    if (responder())
        return responder()(Prompt{Kind::Question, QStringLiteral("提示"), text, QString(), true}).toBool();
    return box(parent, QMessageBox::Warning, QStringLiteral("提示"), text, true) == 1;
}

QString password(QWidget* parent, const QString& caption, const QString& label, bool* ok)
{
    if (responder()) {
        const QVariant v = answer(Kind::Password, caption, label);
        // The responder reports a cancelled prompt with an invalid QVariant.
        if (ok)
            *ok = v.isValid();
        return v.toString();
    }
    QInputDialog d(parent);
    d.setWindowTitle(caption);
    d.setLabelText(label);
    d.setTextEchoMode(QLineEdit::Password);
    // The first QLineEdit inside the input dialog is the password box.
    if (auto* box = d.findChild<QLineEdit*>())
        usePasswordStars(box);
    d.setOkButtonText(QStringLiteral("确定"));
    d.setCancelButtonText(QStringLiteral("取消"));
    const bool accepted = d.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    // A cancelled dialog gives an empty string, whatever was typed.
    return accepted ? d.textValue() : QString();
}

QString openFile(QWidget* parent, const QString& caption, const QString& filter)
{
    if (responder())
        return answer(Kind::OpenFile, caption, QString(), filter).toString();
    // Starts in the dialog's default directory, because no directory is given.
    return QFileDialog::getOpenFileName(parent, caption, QString(), qtFilter(filter));
}

QString defaultSuffix(const QString& filter)
{
    // For "Excel文档(*.xlsx)|*.xlsx" the capture is "xlsx"; "*.*" has no suffix character after the
    // dot, so a filter with only that gives no default suffix.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^;|)\\s*]+)"));
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString saveFile(QWidget* parent, const QString& caption, const QString& filter, const QString& suggested)
{
    if (responder())
        return answer(Kind::SaveFile, caption, suggested, filter).toString();
    // The dialog itself adds the suffix to a name typed without one, so
    // that it asks before replacing a file of the full name.
    QFileDialog dialog(parent, caption, suggested, qtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix(filter));
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string if the dialog selected no file.
    return dialog.selectedFiles().value(0);
}

} // namespace msg

} // namespace hb
