/*
 * A table that shows a data::Query through a QueryModel, a sorting proxy and a GridView, with an
 * optional footer of counts or sums. setQuery creates the model and wires its signals, and most
 * other calls depend on it. Column widths flow through three stages: fitColumns derives base
 * widths from captions into widths_, applyWidths copies them to wanted_, and fitRows and fitFooter
 * then only widen wanted_. place turns wanted_ into actual widths, sharing out the viewport when
 * fit-to-width is on. Signals and row lookups map view rows back to query rows through the proxy.
 */
#include "widgets/datagrid.h"

#include "data/display.h"
#include "data/money.h"
#include "data/query.h"
#include "widgets/msg.h"

#include <QCollator>
#include <QDate>
#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QVBoxLayout>

namespace hb {

namespace {

// Sorts by raw values: numbers and dates as such, texts in pinyin order.
class SortProxy : public QSortFilterProxyModel {
public:
    explicit SortProxy(QObject* parent) : QSortFilterProxyModel(parent)
    {
        // Numeric mode makes digit runs compare by value, so "A2" sorts before "A10".
        collator_.setNumericMode(true);
        setSortRole(QueryModel::RawRole);
    }

protected:
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override
    {
        const QVariant l = a.data(QueryModel::RawRole);
        const QVariant r = b.data(QueryModel::RawRole);
        // Null values sort first in ascending order. Two nulls compare equal.
        if (l.isNull() || r.isNull())
            return l.isNull() && !r.isNull();
        // If either side is text, both are compared as text by the collator. Otherwise QVariant
        // ordering is used, and unordered pairs count as not less.
        if (l.typeId() == QMetaType::QString || r.typeId() == QMetaType::QString)
            return collator_.compare(l.toString(), r.toString()) < 0;
        return QVariant::compare(l, r) == QPartialOrdering::Less;
    }

private:
    QCollator collator_{QLocale(QLocale::Chinese, QLocale::China)};
};

} // namespace

class GridFooter : public QWidget {
public:
    GridFooter(GridView* view, QWidget* parent) : QWidget(parent), view_(view)
    {
        // The footer is one text line tall plus 8 pixels.
        setFixedHeight(fontMetrics().height() + 8);
        // Cell positions follow the header, so any resize, move or horizontal scroll repaints the
        // footer.
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
        connect(view->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { update(); });
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }

    QList<FooterCell> cells;
    QueryModel* model = nullptr;

    // The column of the grid under a footer cell; -1 when not shown.
    int column(const FooterCell& cell) const
    {
        // A footer cell is matched to the first model column with the same field. Callers must
        // have set model first.
        for (int i = 0; i < model->columns().size(); ++i)
            if (model->columns()[i].field == cell.field)
                return view_->isColumnHidden(i) ? -1 : i;
        return -1;
    }

    // Space a cell's text keeps from the column's edges, each side.
    static constexpr int Margin = 3;

    // A cell's text, worked out once per change of the rows: a footer is
    // painted on every scroll step and a sum reads every row.
    QString text(const FooterCell& cell) const
    {
        if (!model)
            return QString();
        // The kind and format are part of the key, so two cells on one field with different kinds
        // or formats are cached separately.
        const QString key = cell.field + QLatin1Char('\n') + QString::number(int(cell.kind)) + cell.format;
        const auto known = texts_.constFind(key);
        if (known != texts_.constEnd())
            return *known;
        const QString t = compute(cell);
        texts_.insert(key, t);
        return t;
    }
    void forgetTexts() { texts_.clear(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().mid().color());
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().text().color());
        if (!model)
            return;
        // Header positions are relative to the view's viewport, so the viewport offset and frame
        // width are added to place the text under its column.
        const int offset = view_->viewport()->x() + view_->frameWidth();
        for (const FooterCell& cell : cells) {
            const int column = this->column(cell);
            if (column < 0)
                continue;
            const int x = view_->horizontalHeader()->sectionViewportPosition(column) + offset;
            const int w = view_->horizontalHeader()->sectionSize(column);
            const QColor color = model->columnColor(cell.field);
            p.setPen(color.isValid() ? color : palette().text().color());
            // The text is clipped to the column width minus a margin on each side, and drawn in
            // the column's colour when the model has one.
            p.drawText(QRect(x + Margin, 0, w - 2 * Margin, height()), Qt::AlignVCenter | Qt::AlignLeft, text(cell));
        }
    }

private:
    QString compute(const FooterCell& cell) const
    {
        const data::Query* q = model->query();
        // A count is the query's record count, formatted only when the cell has a format.
        if (cell.kind == FooterCell::Count)
            return cell.format.isEmpty() ? QString::number(q->recordCount())
                                         : data::display::formatted(q->recordCount(), cell.format);
        // Added in ten-thousandths: money sums come out exact to the cent.
        const int col = q->columnIndex(cell.field);
        data::money::Sum sum;
        // A field the query does not have sums nothing.
        if (col >= 0)
            for (int r = 0; r < q->recordCount(); ++r)
                sum.add(q->number(r, col));
        const QString format = cell.format.isEmpty() ? data::display::MoneyFormat : cell.format;
        // The exact total's text: a double would lose the cents of a total
        // beyond about 10^14.
        return data::display::formatted(sum.text(), format);
    }

    GridView* view_;
    mutable QHash<QString, QString> texts_;
};

void GridView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // An empty grid shows a placeholder text 8 pixels below the top of the viewport.
    if (model() && model()->rowCount() == 0) {
        QPainter p(viewport());
        p.setPen(palette().placeholderText().color());
        p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, data::display::NoRows);
    }
}

DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    view_ = new GridView(this);
    view_->setObjectName(QStringLiteral("view"));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is not editable by default; callers opt in through the view's edit triggers.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting is done by the header click handler below, not by Qt. With dynamic sorting off, an
    // edit does not move a row away from under the user.
    view_->setSortingEnabled(false);
    view_->setWordWrap(false);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    view_->verticalHeader()->setVisible(false);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setHighlightSections(false);
    proxy_ = new SortProxy(this);
    proxy_->setDynamicSortFilter(false);
    footer_ = new GridFooter(view_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);
    footer_->hide();
    // Cell texts are measured once the rows are in, just before they are
    // drawn, as Qt lays its own views out: opening a list does not wait
    // for it.
    rowsFit_ = new QTimer(this);
    // A zero-interval single-shot timer merges repeated start calls into one fitRows after control
    // returns to the event loop.
    rowsFit_->setSingleShot(true);
    rowsFit_->setInterval(0);
    connect(rowsFit_, &QTimer::timeout, this, &DataGrid::fitRows);
    view_->viewport()->installEventFilter(this);

    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // Signals report query rows and field names, not view rows and columns.
        if (i.isValid())
            emit cellClicked(queryRow(i.row()), model_->field(i.column()));
    });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            emit cellDoubleClicked(queryRow(i.row()), model_->field(i.column()));
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const auto* header = view_->horizontalHeader();
        Qt::SortOrder order = Qt::AscendingOrder;
        // Clicking the column already sorted ascending sorts it descending. Any other click sorts
        // ascending.
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column
            && header->sortIndicatorOrder() == Qt::AscendingOrder)
            order = Qt::DescendingOrder;
        view_->horizontalHeader()->setSortIndicatorShown(true);
        view_->horizontalHeader()->setSortIndicator(column, order);
        proxy_->sort(column, order);
    });
}

void DataGrid::setQuery(data::Query* query)
{
    // Each call creates a new model over the query.
    model_ = new QueryModel(query, this);
    proxy_->setSourceModel(model_);
    view_->setModel(proxy_);
    footer_->model = model_;
    footer_->forgetTexts();
    connect(model_, &QueryModel::writeFailed, this, [this](const QString& text) { msg::error(window(), text); });
    // The footer works its texts out again after any change of the rows.
    connect(model_, &QAbstractItemModel::modelReset, footer_, [this] { footer_->forgetTexts(); });
    connect(model_, &QAbstractItemModel::layoutChanged, footer_, [this] { footer_->forgetTexts(); });
    connect(model_, &QAbstractItemModel::rowsInserted, footer_, [this] { footer_->forgetTexts(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, footer_, [this] { footer_->forgetTexts(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // A reset clears the sort and returns to the query's order, then widths are worked out
        // again.
        view_->horizontalHeader()->setSortIndicatorShown(false);
        proxy_->sort(-1);
        applyWidths();
        footer_->update();
    });
    connect(model_, &QAbstractItemModel::dataChanged, footer_, [this] {
        footer_->forgetTexts();
        fitFooter();
        footer_->update();
    });
    // The view creates a new selection model in setModel, so this connection must follow it.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { onCurrentChanged(current); });
    fitColumns();
}

data::Query* DataGrid::query() const
{
    return model_ ? model_->query() : nullptr;
}

void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    model_->setColumns(columns);
    fitColumns();
}

void DataGrid::setCheckEditable(bool editable)
{
    model_->setCheckEditable(editable);
}

void DataGrid::setFooter(const QList<FooterCell>& cells)
{
    footer_->cells = cells;
    footer_->forgetTexts();
    footer_->setVisible(!cells.isEmpty());
    fitFooter();
    footer_->update();
}

void DataGrid::setTextColor(std::function<QColor(int, const QString&)> rule)
{
    model_->setTextColor(std::move(rule));
}

QString DataGrid::footerText(const QString& field) const
{
    for (const FooterCell& c : footer_->cells)
        if (c.field == field)
            return footer_->text(c);
    return QString();
}

QColor DataGrid::footerColor(const QString& field) const
{
    const QColor color = model_->columnColor(field);
    return color.isValid() ? color : footer_->palette().text().color();
}

int DataGrid::queryRow(int viewRow) const
{
    return proxy_->mapToSource(proxy_->index(viewRow, 0)).row();
}

int DataGrid::viewRow(int queryRow) const
{
    return proxy_->mapFromSource(model_->index(queryRow, 0)).row();
}

void DataGrid::fitColumns()
{
    if (!model_)
        return;
    const QFontMetrics fm(view_->horizontalHeader()->font());
    widths_.clear();
    for (const GridColumn& c : model_->columns()) {
        // A caption's width plus 24 pixels, at least 40 for check columns or in fit-to-width mode
        // and 70 otherwise; an explicit width wins. Example: a caption 30 pixels wide gives 54,
        // which becomes 70 in a normal grid and stays 54 when fitting.
        const int fitted = fm.horizontalAdvance(c.caption.isEmpty() ? c.field : c.caption) + 24;
        // A grid that shares out its width lets a short column stay narrow.
        widths_.push_back(c.width > 0 ? c.width : std::max(fitted, c.check || fitWidth_ ? 40 : 70));
    }
    applyWidths();
}

void DataGrid::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitColumns();
}

void DataGrid::applyWidths()
{
    // Widening from earlier rows or footers is dropped, and fitRows runs again later.
    wanted_ = widths_;
    place();
    rowsFit_->start();
    fitFooter();
}

void DataGrid::setFitToWidth(bool fit)
{
    fitWidth_ = fit;
    view_->setHorizontalScrollBarPolicy(fit ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    fitColumns();
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    // When fitting, every viewport resize shares the width out again. The event still passes on.
    if (fitWidth_ && watched == view_->viewport() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void DataGrid::place()
{
    const int n = int(wanted_.size());
    std::vector<int> shown;
    long long total = 0;
    for (int i = 0; i < n; ++i)
        if (!view_->isColumnHidden(i)) {
            shown.push_back(i);
            total += wanted_[size_t(i)];
        }
    const int room = view_->viewport()->width();
    // Without fitting, or with nothing to share, every column, hidden or not, gets its wanted
    // width.
    if (!fitWidth_ || shown.empty() || total <= 0 || room <= 0) {
        for (int i = 0; i < n; ++i)
            view_->setColumnWidth(i, wanted_[size_t(i)]);
        return;
    }
    std::vector<int> width(size_t(n), 0);
    if (total <= room) {
        // Room to spare: every column grows in proportion.
        for (int i : shown)
            width[size_t(i)] = int(wanted_[size_t(i)] * room / total);
    } else {
        // Too little room: a column that wants no more than an even share
        // gets what it wants (a plate, a date stay whole); the columns that
        // want more share what is left evenly.
        std::vector<int> open = shown;
        int left = room;
        // Example: room 301, wants 50, 200 and 250. The share is 100, so 50 is kept and 251 is
        // left. The next share is 125, which neither 200 nor 250 fits, so both get 125.
        for (;;) {
            const int share = left / int(open.size());
            std::vector<int> rest;
            for (int i : open) {
                if (wanted_[size_t(i)] <= share) {
                    width[size_t(i)] = wanted_[size_t(i)];
                    left -= wanted_[size_t(i)];
                } else {
                    rest.push_back(i);
                }
            }
            // When no column of a pass fits its share, those columns split it evenly, each at
            // least 1 pixel.
            if (rest.size() == open.size()) {
                for (int i : rest)
                    width[size_t(i)] = std::max(1, share);
                break;
            }
            open = rest;
            // When every column fits, the loop stops and the last column takes the surplus below.
            if (open.empty())
                break;
        }
    }
    // The last shown column takes what rounding leaves.
    int used = 0;
    for (int i : shown)
        used += width[size_t(i)];
    // In the example above, used is 300, so the last column becomes 126.
    width[size_t(shown.back())] = std::max(1, width[size_t(shown.back())] + room - used);
    for (int i : shown)
        view_->setColumnWidth(i, width[size_t(i)]);
}

void DataGrid::fitRows()
{
    if (!model_)
        return;
    constexpr int sampledRows = 25;
    constexpr int widest = 320;
    const QFontMetrics fm(view_->font());
    const QList<GridColumn>& columns = model_->columns();
    // Only the first 25 rows of the query's order are measured.
    const int rows = std::min(model_->rowCount(), sampledRows);
    bool widened = false;
    for (int c = 0; c < columns.size() && c < int(wanted_.size()); ++c) {
        // Columns with an explicit width and check columns are never widened.
        if (columns.at(c).width > 0 || columns.at(c).check)
            continue;
        int needed = 0;
        for (int r = 0; r < rows; ++r)
            needed = std::max(needed, fm.horizontalAdvance(model_->data(model_->index(r, c)).toString()));
        // Text width plus 12 pixels, capped at 320. wanted_ only ever grows here.
        needed = std::min(needed + 12, widest);
        if (wanted_[size_t(c)] < needed) {
            wanted_[size_t(c)] = needed;
            widened = true;
        }
    }
    if (widened)
        place();
}

void DataGrid::fitFooter()
{
    if (!model_)
        return;
    const QFontMetrics fm(footer_->font());
    bool widened = false;
    for (const FooterCell& cell : footer_->cells) {
        const int column = footer_->column(cell);
        // The footer text plus both margins and 2 pixels. Hidden columns and columns already wide
        // enough are left alone.
        const int needed = fm.horizontalAdvance(footer_->text(cell)) + 2 * GridFooter::Margin + 2;
        if (column < 0 || column >= int(wanted_.size()) || wanted_[size_t(column)] >= needed)
            continue;
        wanted_[size_t(column)] = needed;
        widened = true;
    }
    if (widened)
        place();
}

void DataGrid::onCurrentChanged(const QModelIndex& current)
{
    if (!current.isValid() || !model_)
        return;
    data::Query* q = model_->query();
    // The view row is mapped through the proxy to a query row.
    const int row = queryRow(current.row());
    // The row being appended (after the last row) is not a row of the query yet.
    if (row >= 0 && row < q->recordCount() && row != q->row()) {
        try {
            // A failure to move the query is shown as an error message rather than passed on.
            q->setRow(row);
        } catch (const hb::Error& e) {
            msg::error(window(), e.text());
        }
    }
}

} // namespace hb
