/*
 * Presents a data::Query as a flat Qt table, with columns picked by a GridColumn list and mapped
 * to query column indexes. The query's reset, state and row signals drive the model's reset, row
 * insertion and removal, and change notices. While the query is inserting, one extra row after the
 * stored rows stands for the new record; that row and the row being edited show the query's edit
 * buffer instead of stored values. Typed text goes to that buffer unposted; a tick is posted at
 * once.
 */
#include "widgets/querymodel.h"

#include "data/display.h"
#include "data/query.h"
#include "util/error.h"

namespace hb {

QueryModel::QueryModel(data::Query* query, QObject* parent) : QAbstractTableModel(parent), query_(query)
{
    connect(query_, &data::Query::aboutToReset, this, [this] { beginResetModel(); });
    // The pending-row flag is set inside the reset bracket, so no insert or remove notice is
    // needed for it here.
    connect(query_, &data::Query::reset, this, [this] {
        refreshColumnMap();
        pendingRow_ = query_->isActive() && query_->state() == data::Query::State::Insert;
        endResetModel();
    });
    connect(query_, &data::Query::stateChanged, this, [this] { syncPendingRow(); });
    connect(query_, &data::Query::rowUpdated, this, [this](int row) {
        // Row numbers outside the model, and a model without columns, are ignored.
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    refreshColumnMap();
}

QList<GridColumn> QueryModel::effectiveColumns() const
{
    if (!configured_.isEmpty())
        return configured_;
    QList<GridColumn> all;
    for (int i = 0; i < query_->columnCount(); ++i)
        if (query_->columnKind(i) != data::ColumnKind::Image)
            all << GridColumn{query_->columnName(i), QString(), QString(), false, 0};
    return all;
}

void QueryModel::refreshColumnMap()
{
    columns_ = effectiveColumns();
    map_.clear();
    for (const GridColumn& c : columns_)
        map_ << query_->columnIndex(c.field);
}

void QueryModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    configured_ = columns;
    refreshColumnMap();
    endResetModel();
}

QString QueryModel::field(int column) const
{
    return column >= 0 && column < columns_.size() ? columns_[column].field : QString();
}

void QueryModel::syncPendingRow()
{
    const bool want = query_->isActive() && query_->state() == data::Query::State::Insert;
    // The extra row sits at index recordCount: with 5 stored records, entering insert adds row 5
    // and rowCount becomes 6.
    const int row = query_->recordCount();
    if (want && !pendingRow_) {
        beginInsertRows(QModelIndex(), row, row);
        pendingRow_ = true;
        endInsertRows();
    } else if (!want && pendingRow_) {
        beginRemoveRows(QModelIndex(), row, row);
        pendingRow_ = false;
        endRemoveRows();
    }
}

bool QueryModel::isPendingRow(int row) const
{
    return pendingRow_ && row == query_->recordCount();
}

// The value shown in a cell: the edit buffer for the row being edited or
// appended, the stored value otherwise.
QVariant QueryModel::cellValue(int row, int queryColumn) const
{
    const bool buffered = isPendingRow(row)
                          || (query_->state() == data::Query::State::Edit && row == query_->row());
    if (buffered) {
        try {
            // The buffer is read by field name; a field it cannot give shows as empty.
            return query_->field(query_->columnName(queryColumn));
        } catch (const hb::Error&) {
            return QVariant();
        }
    }
    return query_->value(row, queryColumn);
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : query_->recordCount() + (pendingRow_ ? 1 : 0);
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const GridColumn& c = columns_[index.column()];
    const int qc = map_[index.column()];
    if (qc < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // A check column shows no text; its tick comes from CheckStateRole, where only the value 1
        // is ticked.
        if (c.check)
            return QVariant();
        return data::display::formatted(cellValue(index.row(), qc), c.format);
    case Qt::EditRole:
        if (!c.editable)
            return QVariant();
        return data::display::text(cellValue(index.row(), qc));
    case Qt::CheckStateRole:
        if (!c.check)
            return QVariant();
        return cellValue(index.row(), qc).toInt() == 1 ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        const auto kind = query_->columnKind(qc);
        if (kind == data::ColumnKind::Real || kind == data::ColumnKind::Integer)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return c.check ? QVariant(Qt::AlignCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole:
        // The text colour rule wins; the column colour is used only when the rule gives an invalid
        // colour.
        if (color_) {
            const QColor color = color_(index.row(), c.field);
            if (color.isValid())
                return color;
        }
        if (const QColor color = columnColor(c.field); color.isValid())
            return color;
        return QVariant();
    case RawRole:
        return cellValue(index.row(), qc);
    default:
        return QVariant();
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The heading of a coloured column is drawn in that colour too.
    if (orientation == Qt::Horizontal && role == Qt::ForegroundRole && section >= 0 && section < columns_.size()
        && columnColor(columns_[section].field).isValid())
        return columnColor(columns_[section].field);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& c = columns_[section];
    return c.caption.isEmpty() ? c.field : c.caption;
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Ticking also needs setCheckEditable(true); typing does not.
    if (checkEditable_ && columns_[index.column()].check && map_[index.column()] >= 0)
        f |= Qt::ItemIsUserCheckable;
    if (columns_[index.column()].editable && map_[index.column()] >= 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role == Qt::EditRole && (flags(index) & Qt::ItemIsEditable)) {
        try {
            const bool editing = query_->state() == data::Query::State::Edit && query_->row() == index.row();
            // A row other than the pending one or the one already being edited is first made
            // current and put into edit; the value stays in the buffer until the query posts it.
            if (!isPendingRow(index.row()) && !editing) {
                query_->setRow(index.row());
                query_->edit();
            }
            query_->setField(columns_[index.column()].field, value);
        } catch (const hb::Error& e) {
            emit writeFailed(e.text());
            return false;
        }
        emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
        return true;
    }
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    // Qt::Checked becomes 1 and any other state 0; the tick is posted at once, and a failure
    // cancels the edit and returns false after writeFailed.
    const int flag = value.toInt() == Qt::Checked ? 1 : 0;
    try {
        query_->setRow(index.row());
        query_->edit();
        query_->setField(columns_[index.column()].field, flag);
        query_->post();
    } catch (const hb::Error& e) {
        query_->cancel();
        emit writeFailed(e.text());
        return false;
    }
    return true;
}

} // namespace hb
