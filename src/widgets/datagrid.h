#pragma once
#include <vector>
#include "widgets/querymodel.h"

#include <QTableView>
#include <QWidget>

class QSortFilterProxyModel;
class QTimer;

namespace hb {

class GridFooter;

// A footer cell under the column of a field: the number of rows or the sum of
// the field, in a display format.
struct FooterCell {
    enum Kind { Count, Sum };
    QString field;
    Kind kind = Count;
    QString format; // e.g. "0.00", "应收:0.00", "合计：#"; empty: the count, or the sum as "0.00"
};

// The table view of a grid: shows "-" when there are no rows.
class GridView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The grid of every list window: a read-only table over a query (check-box
// columns may be ticked), captions and display formats per column, a footer
// with counts and sums, text colour rules, and sorting by a click on a
// heading (Chinese in pinyin order). The query's current row follows the
// grid.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setQuery(data::Query* query);
    data::Query* query() const;
    void setColumns(const QList<GridColumn>& columns);
    void setCheckEditable(bool editable);
    void setFooter(const QList<FooterCell>& cells);
    void setTextColor(std::function<QColor(int row, const QString& field)> rule);
    // The columns share the grid's width, with no horizontal scrolling: a
    // column that wants little (a plate, a date) keeps its whole text, the
    // wider ones share the rest.
    void setFitToWidth(bool fit);

    GridView* view() const { return view_; }
    QueryModel* model() const { return model_; }
    // The text of the footer cell under a field ("" when none).
    QString footerText(const QString& field) const;
    // The colour the footer cell under a field is drawn in.
    QColor footerColor(const QString& field) const;
    // Query row shown at a view row, and back.
    int queryRow(int viewRow) const;
    int viewRow(int queryRow) const;

signals:
    void cellClicked(int queryRow, const QString& field);
    void cellDoubleClicked(int queryRow, const QString& field);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Measures the headings (when the columns or the font change) and gives
    // each column its width; a reset of the rows only applies the widths.
    void fitColumns();
    void applyWidths();
    // Widens a column to the widest text among the first screenful of
    // rows (a phone number or a name is shown whole), up to a limit.
    void fitRows();
    // Widens a column whose footer text is wider than the column, so that
    // a sum is never cut off ("应收:193800.00", not "应收:193800").
    void fitFooter();
    void onCurrentChanged(const QModelIndex& current);

    GridView* view_;
    QueryModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_;
    GridFooter* footer_;
    // Gives the columns their wanted widths, or shares the viewport's width
    // out among them.
    void place();

    std::vector<int> widths_;   // from the headings
    std::vector<int> wanted_;   // from the headings, the first rows and the footer
    bool fitWidth_ = false;
    QTimer* rowsFit_;
};

} // namespace hb
