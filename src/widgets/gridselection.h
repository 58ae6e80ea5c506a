#pragma once
#include <QObject>
#include <QString>

namespace hb {

class DataGrid;

// The row a list window acts on: the row the user sees highlighted in its
// grid. A click and the arrow keys move it alike; every command, question
// and caption of the window reads it from here.
//
// A record is known by a key column (序列号). When the list is loaded again
// (a search, a reload after an edit window), the record stays highlighted if
// the new rows show it, and no row is highlighted otherwise, so that a
// command never falls on a row the user did not choose. A list without a key
// column knows its rows by position; a reload then highlights nothing.
class GridSelection : public QObject {
    Q_OBJECT
public:
    // Create it after the grid has been given its query.
    GridSelection(DataGrid* grid, const QString& keyField);

    bool isEmpty() const { return row_ < 0; }
    // The query row highlighted; -1 when none. A row being appended (shown
    // after the stored rows) counts as highlighted.
    int row() const { return row_; }
    // The key of the highlighted record; empty when none (or no key column).
    QString key() const { return key_; }
    // A field of the highlighted record, as the list shows it; empty when
    // none is highlighted or the list has no such column.
    QString text(const QString& field) const;

    // Highlights the first row showing the record; nothing when none does.
    void select(const QString& key);
    // Highlights no row.
    void clear();

signals:
    // Another row, or none, is highlighted; also after every reload that
    // kept or dropped the highlighted record (its values may have changed).
    void changed();

private:
    void follow();   // reads the row the view highlights
    // Highlights the first row showing the record, or none.
    void restore(QString key); // a copy: key_ is cleared on the way
    void highlight(int queryRow, const QString& key);

    DataGrid* grid_;
    QString keyField_;
    QString key_;
    int row_ = -1;
    bool reloading_ = false;
};

} // namespace hb
