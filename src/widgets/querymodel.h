#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <functional>

namespace hb {

namespace data {
class Query;
}

// A column of a grid: the field it shows, its heading and display format
// ("0.00", "0", "yyyy-MM-dd"; empty: the value's own text). A check column
// shows 1 as ticked.
struct GridColumn {
    QString field;
    QString caption; // empty: the field name
    QString format;
    bool check = false;
    int width = 0;   // 0: fitted to the heading
    bool editable = false; // a text cell the user may type into; the change
                           // waits in the query's edit buffer until posted
};

// The rows of a query as a table. Columns whose field the query does not
// deliver stay empty. Check columns can be ticked when the model is editable;
// a tick is written to the query's row at once. Editable columns put typed
// text into the query's edit buffer; the row being edited shows the buffer,
// and a row being appended is shown after the last row until it is posted or
// cancelled.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(data::Query* query, QObject* parent = nullptr);

    // Empty list: every column of the query except pictures, headed by name.
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return columns_; }
    void setCheckEditable(bool editable) { checkEditable_ = editable; }
    // Colour of a cell's text; an invalid colour leaves the default.
    void setTextColor(std::function<QColor(int row, const QString& field)> rule) { color_ = std::move(rule); }
    // The heading and the cells of a field's column (and the grid's footer
    // under it) drawn in a colour; the text colour rule goes first for cells.
    void setColumnColor(const QString& field, const QColor& color) { columnColors_.insert(field, color); }
    QColor columnColor(const QString& field) const { return columnColors_.value(field); }

    data::Query* query() const { return query_; }
    QString field(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Raw value of a cell, for sorting.
    static constexpr int RawRole = Qt::UserRole + 1;

signals:
    // Raised inside the model when writing a tick failed; the grid shows it.
    void writeFailed(const QString& text);

private:
    void refreshColumnMap();
    QList<GridColumn> effectiveColumns() const;
    void syncPendingRow();
    QVariant cellValue(int row, int queryColumn) const;
    bool isPendingRow(int row) const;

    data::Query* query_;
    QList<GridColumn> configured_;
    QList<GridColumn> columns_;
    QList<int> map_; // query column of each model column, -1 when absent
    bool checkEditable_ = false;
    bool pendingRow_ = false; // a row being appended is shown last
    std::function<QColor(int, const QString&)> color_;
    QHash<QString, QColor> columnColors_;
};

} // namespace hb
