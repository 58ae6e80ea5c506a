#include "widgets/passwordstars.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>

namespace hb {

namespace {

// The current application style, except that password boxes show "*".
class PasswordStarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One shared instance over the application style of the moment.
QStyle* starStyle()
{
    static QPointer<QStyle> style;
    static QString base;
    const QString current = QApplication::style()->name();
    if (!style || base != current) {
        style = new PasswordStarStyle(current);
        style->setParent(qApp);
        base = current;
    }
    return style;
}

} // namespace

void usePasswordStars(QLineEdit* box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyle(starStyle());
}

PasswordBox::PasswordBox(QWidget* parent) : QLineEdit(parent)
{
    usePasswordStars(this);
}

} // namespace hb
