#pragma once
#include <QObject>
#include <QStringList>
#include <functional>
#include <vector>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class PhotoBox;

namespace data {
class Query;
}

// Data-bound boxes: text, memo, combo, date and picture boxes tied to fields
// of a query's current row. Only an edit by the user marks a box as changed
// (filling by the program does not), so saving without a change writes
// nothing.
class Binder : public QObject {
    Q_OBJECT
public:
    explicit Binder(data::Query* query, QObject* parent = nullptr);

    void bind(QLineEdit* box, const QString& field);
    void bind(QPlainTextEdit* box, const QString& field);
    void bind(QComboBox* box, const QString& field);
    void bind(QDateEdit* box, const QString& field);
    void bind(PhotoBox* box, const QString& field);

    // Fills every box from the current row; nothing is pending afterwards.
    void load();
    bool isModified() const;
    QStringList modifiedFields() const;
    // Writes the pending changes into the current row and posts it (nothing
    // when there are none). On an error the row is left unchanged and the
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
        bool changed = false;
    };
    void add(Binding b);
    void markChanged(QWidget* box);

    data::Query* query_;
    std::vector<Binding> bindings_;
    bool filling_ = false;
};
