/*
 * Tracks the highlighted grid row as a query row plus the display text of its key field. Changes
 * to the selection, the current index, the row count and the view's layout all lead to follow(),
 * which re-reads the first selected row and emits changed() only when the row or the key differs.
 * During a model reset, reloading_ makes follow() ignore the interim signals. Afterwards restore()
 * looks for the remembered key in the new rows and either highlights the first match or clears the
 * selection.
 */
#include "widgets/gridselection.h"

#include "data/display.h"
#include "data/query.h"
#include "widgets/datagrid.h"

#include <QItemSelectionModel>

namespace hb {

GridSelection::GridSelection(DataGrid* grid, const QString& keyField)
    : QObject(grid), grid_(grid), keyField_(keyField)
{
    QTableView* view = grid_->view();
    QItemSelectionModel* selection = view->selectionModel();
    // One click fires both selectionChanged and currentChanged; follow() compares with the stored
    // row and key, so changed() is still emitted once.
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] { follow(); });
    connect(selection, &QItemSelectionModel::currentChanged, this, [this] { follow(); });
    QueryModel* model = grid_->model();
    // A reload replaces the rows: the record is looked for again afterwards.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { reloading_ = true; });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        reloading_ = false;
        // key_ is passed by value because restore() clears key_ before it searches.
        restore(key_);
    });
    // A row being appended comes and goes; a sort moves the rows.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { follow(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { follow(); });
    // A sort moves rows only in the model the view shows, so its layoutChanged is watched as well
    // as the QueryModel's row signals.
    connect(view->model(), &QAbstractItemModel::layoutChanged, this, [this] { follow(); });
}

QString GridSelection::text(const QString& field) const
{
    const data::Query* q = grid_->query();
    // row_ may point past the end if the query shrank without a reset; that case gives empty text.
    if (row_ < 0 || !q || row_ >= q->recordCount())
        return QString();
    const int col = q->columnIndex(field);
    return col < 0 ? QString() : data::display::text(q->value(row_, col));
}

void GridSelection::follow()
{
    if (reloading_)
        return;
    const data::Query* q = grid_->query();
    int row = -1;
    QString key;
    const QModelIndexList rows = grid_->view()->selectionModel()->selectedRows();
    if (!rows.isEmpty() && q) {
        // Only the first selected row counts, mapped from view order to query order.
        row = grid_->queryRow(rows.first().row());
        if (row >= 0 && row < q->recordCount() && !keyField_.isEmpty()) {
            const int col = q->columnIndex(keyField_);
            if (col >= 0)
                key = data::display::text(q->value(row, col));
        }
    }
    // Also stops a second changed() when several signals report the same row.
    if (row == row_ && key == key_)
        return;
    row_ = row;
    key_ = key;
    emit changed();
}

void GridSelection::restore(QString key)
{
    const bool had = row_ >= 0;
    row_ = -1;
    key_.clear();
    // Keeps the follow() calls that setCurrentIndex and clear() cause from overwriting row_ and
    // key_ while restore() sets them itself.
    reloading_ = true;
    const data::Query* q = grid_->query();
    const int col = q && !keyField_.isEmpty() ? q->columnIndex(keyField_) : -1;
    // With an empty key or no key column nothing is searched, so after a reload no row stays
    // highlighted.
    if (!key.isEmpty() && col >= 0)
        for (int r = 0; r < q->recordCount(); ++r)
            if (data::display::text(q->value(r, col)) == key) {
                highlight(r, key);
                break;
            }
    if (row_ < 0)
        grid_->view()->selectionModel()->clear();
    reloading_ = false;
    // If no row was highlighted before or after, no signal is emitted.
    if (had || row_ >= 0)
        emit changed();
}

void GridSelection::highlight(int queryRow, const QString& key)
{
    QTableView* view = grid_->view();
    // An invalid index, for a row the view does not show, leaves row_ at -1.
    const QModelIndex index = view->model()->index(grid_->viewRow(queryRow), 0);
    if (!index.isValid())
        return;
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
    row_ = queryRow;
    key_ = key;
}

void GridSelection::select(const QString& key)
{
    restore(key);
}

void GridSelection::clear()
{
    grid_->view()->selectionModel()->clear();
    // Records the empty selection and emits changed() if a row was highlighted.
    follow();
}

} // namespace hb
