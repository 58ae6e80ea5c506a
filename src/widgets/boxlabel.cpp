/*
 * Finds the name a message should use for a box. It tries, in turn, the accessible name, a label
 * in the same window whose buddy is the box, the label just before the box in its form or grid
 * layout, and the fallback or object name. Label texts go through cleaned, and an empty cleaned
 * text falls through to the next source.
 */
#include "widgets/boxlabel.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace hb {

namespace {

QString cleaned(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    // Both full-width and ASCII colons are removed repeatedly. Example: "&Name :" gives "Name :",
    // then "Name ", then "Name".
    while (text.endsWith(u'：') || text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

const QLabel* labelInLayout(const QWidget* box)
{
    const QWidget* parent = box->parentWidget();
    if (!parent)
        return nullptr;
    // The first layout under the parent that contains the box decides the result. A form layout
    // gives its field's label. A grid layout gives the widget in the column to the left, or
    // nothing in column 0. Any other layout gives nothing.
    for (const QLayout* layout : parent->findChildren<QLayout*>()) {
        const int index = layout->indexOf(const_cast<QWidget*>(box));
        if (index < 0)
            continue;
        if (auto* form = qobject_cast<const QFormLayout*>(layout))
            return qobject_cast<const QLabel*>(form->labelForField(const_cast<QWidget*>(box)));
        if (auto* grid = qobject_cast<const QGridLayout*>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            if (column == 0)
                return nullptr;
            QLayoutItem* item = grid->itemAtPosition(row, column - 1);
            return item ? qobject_cast<const QLabel*>(item->widget()) : nullptr;
        }
        return nullptr;
    }
    return nullptr;
}

} // namespace

QString boxLabel(const QWidget* box, const QString& fallback)
{
    if (!box->accessibleName().isEmpty())
        return box->accessibleName();
    // Buddies are searched across the whole window, not just the box's parent.
    for (const QLabel* label : box->window()->findChildren<QLabel*>())
        if (label->buddy() == box && !cleaned(label->text()).isEmpty())
            return cleaned(label->text());
    if (const QLabel* label = labelInLayout(box); label && !cleaned(label->text()).isEmpty())
        return cleaned(label->text());
    return fallback.isEmpty() ? box->objectName() : fallback;
}

} // namespace hb
