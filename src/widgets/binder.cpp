#include "widgets/binder.h"

#include "data/display.h"
#include "data/query.h"
#include "widgets/photobox.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

Binder::Binder(data::Query* query, QObject* parent) : QObject(parent), query_(query) {}

void Binder::add(Binding b)
{
    bindings_.push_back(std::move(b));
}

void Binder::markChanged(QWidget* box)
{
    if (filling_)
        return;
    const bool before = isModified();
    for (Binding& b : bindings_)
        if (b.box == box)
            b.changed = true;
    if (!before)
        emit modifiedChanged(true);
}

void Binder::bind(QLineEdit* box, const QString& field)
{
    add({box, field, [box](const QVariant& v) { box->setText(data::display::text(v)); },
         [box] { return QVariant(box->text()); }, [box](bool ro) { box->setReadOnly(ro); }});
    connect(box, &QLineEdit::textEdited, this, [this, box] { markChanged(box); });
}

void Binder::bind(QPlainTextEdit* box, const QString& field)
{
    add({box, field, [box](const QVariant& v) { box->setPlainText(data::display::text(v)); },
         [box] { return QVariant(box->toPlainText()); }, [box](bool ro) { box->setReadOnly(ro); }});
    connect(box, &QPlainTextEdit::textChanged, this, [this, box] { markChanged(box); });
}

void Binder::bind(QComboBox* box, const QString& field)
{
    add({box, field, [box](const QVariant& v) { box->setCurrentText(data::display::text(v)); },
         [box] { return QVariant(box->currentText()); },
         [box](bool ro) {
             box->setEnabled(!ro);
         }});
    connect(box, &QComboBox::currentTextChanged, this, [this, box] { markChanged(box); });
}

void Binder::bind(QDateEdit* box, const QString& field)
{
    box->setDisplayFormat(data::display::DateFormat);
    box->setMinimumDate(QDate(1900, 1, 1));
    add({box, field,
         [box](const QVariant& v) {
             const QDate d = v.toDate();
             box->setDate(d.isValid() ? d : QDate(1900, 1, 1));
         },
         [box] { return QVariant(box->date()); }, [box](bool ro) { box->setReadOnly(ro); }});
    connect(box, &QDateEdit::dateChanged, this, [this, box] { markChanged(box); });
}

void Binder::bind(PhotoBox* box, const QString& field)
{
    add({box, field, [box](const QVariant& v) { box->setPicture(v.toByteArray()); },
         [box] { return QVariant(box->picture()); }, [box](bool ro) { box->setReadOnly(ro); }});
    connect(box, &PhotoBox::edited, this, [this, box] { markChanged(box); });
}

void Binder::load()
{
    const bool was = isModified();
    filling_ = true;
    for (Binding& b : bindings_) {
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
    query_->edit();
    bool changed = false;
    try {
        for (const Binding& b : bindings_)
            if (b.changed)
                query_->setField(b.field, b.read());
        changed = query_->isModified();
        query_->post();
    } catch (...) {
        query_->cancel();
        throw;
    }
    for (Binding& b : bindings_)
        b.changed = false;
    emit modifiedChanged(false);
    return changed;
}

void Binder::cancel()
{
    load();
}

void Binder::setReadOnly(bool readOnly)
{
    for (const Binding& b : bindings_)
        b.setReadOnly(readOnly);
}
