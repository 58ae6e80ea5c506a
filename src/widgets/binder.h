#pragma once
#include "data/database.h"
#include "data/numbers.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace hb {

class DateBox;
class PhotoBox;

namespace data {
class Query;
}

// Data-bound boxes: text, memo, combo, date and picture boxes tied to fields
// of a query's current row. Only an edit by the user marks a box as changed
// (filling by the program does not), so saving without a change writes
// nothing. A box whose text its field cannot take (an impossible date, "inf"
// in a number field) is refused before anything is written, with a message
// naming the box.
class Binder : public QObject {
    Q_OBJECT
public:
    explicit Binder(data::Query* query, QObject* parent = nullptr);

    // A text box; number fields of the query read it by the number rule
    // (numbers::parse), date fields by the date box's rule (DateBox::parse).
    // A DateBox bound here is bound as a date box.
    void bind(QLineEdit* box, const QString& field);
    void bind(QPlainTextEdit* box, const QString& field);
    void bind(QComboBox* box, const QString& field);
    // An empty date field shows the empty date 1900-01-01; an emptied box
    // stores no date.
    void bind(DateBox* box, const QString& field);
    void bind(PhotoBox* box, const QString& field);

    // Fills every box from the current row; nothing is pending afterwards.
    void load();
    bool isModified() const;
    // Every box holds a value its field can take (empty and unchanged boxes
    // included).
    bool isValid() const { return problem().isEmpty(); }
    // The message for the first box that does not, naming the box; empty
    // when every box is valid.
    QString problem() const;
    // True when every box is valid; otherwise shows problem() as a warning
    // over window, puts the focus into that box and returns false.
    bool check(QWidget* window);
    QStringList modifiedFields() const;
    // Writes the pending changes into the current row and posts it (nothing
    // when there are none); a box that is not valid throws data::DataError with
    // problem() and nothing is written. On an error the row is left unchanged and the
    // boxes keep the user's input. True when a value of the row changed (a box
    // edited back to its stored value is no change).
    bool post();
    // Drops the pending changes and fills the boxes again.
    void cancel();
    void setReadOnly(bool readOnly);

signals:
    void modifiedChanged(bool modified);

private:
    struct Binding {
        QWidget* box;
        QString field;
        std::function<void(const QVariant&)> fill;
        std::function<QVariant()> read;
        std::function<void(bool)> setReadOnly;
        std::function<QString()> problem; // empty when the box is valid
        bool changed = false;
    };
    void add(Binding b);
    void markChanged(QWidget* box);
    // The number kind of a field: no value when the field holds no number.
    std::optional<numbers::Kind> numberKind(const QString& field) const;
    data::ColumnKind fieldKind(const QString& field) const;
    bool isTextField(const QString& field) const;
    bool isDateField(const QString& field) const;
    const Binding* firstInvalid() const;

    data::Query* query_;
    std::vector<Binding> bindings_;
    bool filling_ = false;
};

} // namespace hb
