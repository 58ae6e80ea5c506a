/*
 * Binds edit widgets to fields of a query's current row. Each bind overload builds a Binding from
 * four closures (fill, read, read-only look, problem) and connects the widget's edit signal to
 * markChanged. load fills every box from the row with filling_ set, so the program's own fills
 * mark nothing. post checks every box through firstInvalid, writes only the changed fields between
 * query edit and post, and cancels the query edit on any exception. modifiedChanged fires only
 * when the modified state actually flips.
 */
#include "widgets/binder.h"

#include "data/display.h"
#include "data/query.h"
#include "util/error.h"
#include "widgets/boxlabel.h"
#include "widgets/datebox.h"
#include "widgets/msg.h"
#include "widgets/photobox.h"
#include "widgets/refusedbox.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>

namespace hb {

namespace {

// A box that takes no typing looks it: it has the window's background
// instead of the white of an editable box (skins style ":read-only").
template <class Box>
void setReadOnlyLook(Box* box, bool readOnly)
{
    // A read-only box gets a palette whose Base colour is the Window colour in both the active and
    // inactive groups. An editable box goes back to a default palette. Unpolish and polish make
    // the style apply the palette and the read-only state again.
    box->setReadOnly(readOnly);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Active, QPalette::Base, palette.color(QPalette::Active, QPalette::Window));
    palette.setColor(QPalette::Inactive, QPalette::Base, palette.color(QPalette::Inactive, QPalette::Window));
    box->setPalette(readOnly ? palette : QPalette());
    box->style()->unpolish(box);
    box->style()->polish(box);
}

} // namespace

Binder::Binder(data::Query* query, QObject* parent) : QObject(parent), query_(query) {}

void Binder::add(Binding b)
{
    bindings_.push_back(std::move(b));
}

void Binder::markChanged(QWidget* box)
{
    // Fills made by load must not count as user edits.
    if (filling_)
        return;
    // The state is read before the flags change, so the signal fires only on the first change
    // after a clean state.
    const bool before = isModified();
    for (Binding& b : bindings_)
        if (b.box == box)
            b.changed = true;
    if (!before)
        emit modifiedChanged(true);
}

std::optional<numbers::Kind> Binder::numberKind(const QString& field) const
{
    // An inactive query, an unknown field or a non-Real column gives no number kind. A Real column
    // is Money when the query marks it as money.
    const int col = query_->isActive() ? query_->columnIndex(field) : -1;
    if (col < 0 || query_->columnKind(col) != data::ColumnKind::Real)
        return std::nullopt;
    return query_->isMoney(col) ? numbers::Kind::Money : numbers::Kind::Number;
}

data::ColumnKind Binder::fieldKind(const QString& field) const
{
    const int col = query_->isActive() ? query_->columnIndex(field) : -1;
    // A field the query does not know, or any field of an inactive query, is treated as text.
    return col < 0 ? data::ColumnKind::Text : query_->columnKind(col);
}

bool Binder::isTextField(const QString& field) const
{
    return fieldKind(field) == data::ColumnKind::Text;
}

bool Binder::isDateField(const QString& field) const
{
    return fieldKind(field) == data::ColumnKind::Date;
}

void Binder::bind(QLineEdit* box, const QString& field)
{
    if (auto* date = qobject_cast<DateBox*>(box)) {
        bind(date, field);
        return;
    }
    // An empty box of a number or date field stores no value; other text
    // must be a number (the number rule) or a date (the date box's rule).
    auto read = [this, box, field]() -> QVariant {
        const QString text = box->text();
        // For example, "  " in a Real or Date field is stored as null, but in a Text field it is
        // stored as typed.
        if (text.trimmed().isEmpty() && !isTextField(field))
            return QVariant();
        // boxLabel supplies the box's name for the error message numbers::read may raise.
        if (const std::optional<numbers::Kind> kind = numberKind(field))
            return numbers::read(text, boxLabel(box, field), *kind);
        if (isDateField(field)) {
            const QDate date = DateBox::parse(text);
            if (!date.isValid())
                throw data::DataError(DateBox::problemText(boxLabel(box, field), text));
            return date;
        }
        return text;
    };
    // The problem closure runs read and returns the message of any hb::Error it throws, so a box
    // is valid exactly when reading it succeeds.
    add({box, field, [box](const QVariant& v) { box->setText(data::display::text(v)); }, read,
         [box](bool ro) { setReadOnlyLook(box, ro); },
         [read] {
             try {
                 read();
             } catch (const hb::Error& e) {
                 return e.text();
             }
             return QString();
         }});
    // textEdited fires only for user edits, not for setText, so fill never marks the box.
    connect(box, &QLineEdit::textEdited, this, [this, box] { markChanged(box); });
}

void Binder::bind(QPlainTextEdit* box, const QString& field)
{
    add({box, field, [box](const QVariant& v) { box->setPlainText(data::display::text(v)); },
         [box] { return QVariant(box->toPlainText()); }, [box](bool ro) { setReadOnlyLook(box, ro); }, nullptr});
    // textChanged also fires on setPlainText; the filling_ guard in markChanged keeps load from
    // marking the box.
    connect(box, &QPlainTextEdit::textChanged, this, [this, box] { markChanged(box); });
}

void Binder::bind(QComboBox* box, const QString& field)
{
    // A combo box shows read-only as disabled. Its problem closure is null, so it is never
    // invalid.
    add({box, field, [box](const QVariant& v) { box->setCurrentText(data::display::text(v)); },
         [box] { return QVariant(box->currentText()); },
         [box](bool ro) { box->setEnabled(!ro); }, nullptr});
    connect(box, &QComboBox::currentTextChanged, this, [this, box] { markChanged(box); });
}

void Binder::bind(DateBox* box, const QString& field)
{
    add({box, field,
         [box](const QVariant& v) {
             const QDate d = v.toDate();
             // A null or invalid stored date is shown as 1900-01-01.
             box->setDate(d.isValid() ? d : QDate(1900, 1, 1));
         },
         [box]() -> QVariant {
             // An invalid box throws DataError with its own message. An empty box yields null.
             if (!box->isValid())
                 throw data::DataError(box->problem());
             return box->isEmpty() ? QVariant() : QVariant(box->date());
         },
         [box](bool ro) { setReadOnlyLook(box, ro); }, [box] { return box->problem(); }});
    connect(box, &DateBox::edited, this, [this, box] { markChanged(box); });
}

void Binder::bind(PhotoBox* box, const QString& field)
{
    add({box, field, [box](const QVariant& v) { box->setPicture(v.toByteArray()); },
         [box] { return QVariant(box->picture()); }, [box](bool ro) { box->setReadOnly(ro); }, nullptr});
    connect(box, &PhotoBox::edited, this, [this, box] { markChanged(box); });
}

void Binder::load()
{
    const bool was = isModified();
    filling_ = true;
    for (Binding& b : bindings_) {
        // With no current row (inactive query or eof), every box is filled with a null value.
        b.fill(query_->isActive() && !query_->eof() ? query_->field(b.field) : QVariant());
        b.changed = false;
    }
    filling_ = false;
    if (was)
        emit modifiedChanged(false);
}

bool Binder::isModified() const
{
    for (const Binding& b : bindings_)
        if (b.changed)
            return true;
    return false;
}

const Binder::Binding* Binder::firstInvalid() const
{
    for (const Binding& b : bindings_)
        if (b.problem && !b.problem().isEmpty())
            return &b;
    return nullptr;
}

QString Binder::problem() const
{
    const Binding* b = firstInvalid();
    return b ? b->problem() : QString();
}

bool Binder::check(QWidget* window)
{
    const Binding* b = firstInvalid();
    if (!b)
        return true;
    msg::warning(window, b->problem());
    // After the warning, the focus is put into the refused box.
    focusRefused(b->box);
    return false;
}

QStringList Binder::modifiedFields() const
{
    QStringList fields;
    for (const Binding& b : bindings_)
        if (b.changed)
            fields << b.field;
    return fields;
}

bool Binder::post()
{
    if (!isModified())
        return false;
    // Every box is checked before anything is written, including unchanged ones, so one bad box
    // blocks the whole post.
    if (const Binding* b = firstInvalid())
        throw data::DataError(b->problem());
    // Only changed fields are written. The row's modified state is read from the query before
    // post, so a box typed back to its stored value counts as no change when the query does not
    // report it as modified.
    query_->edit();
    bool changed = false;
    try {
        for (const Binding& b : bindings_)
            if (b.changed)
                query_->setField(b.field, b.read());
        changed = query_->isModified();
        query_->post();
    } catch (...) {
        // Any failure cancels the query edit and rethrows. The changed flags stay set, so the
        // boxes keep the user's input and stay pending.
        query_->cancel();
        throw;
    }
    // The flags are cleared only after a successful post.
    for (Binding& b : bindings_)
        b.changed = false;
    emit modifiedChanged(false);
    return changed;
}

void Binder::cancel()
{
    // load clears every changed flag and refills the boxes from the row.
    load();
}

void Binder::setReadOnly(bool readOnly)
{
    for (const Binding& b : bindings_)
        b.setReadOnly(readOnly);
}

} // namespace hb
