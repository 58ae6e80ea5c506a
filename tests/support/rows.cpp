/*
 * Finds a list's rows by reading its query rather than the widget, with field texts formatted by
 * the data layer's display text. A record is found by its 序列号 column. cellOf maps the query row to
 * the view row through viewRow, so it finds the right cell even when the two row orders differ,
 * and clickRow clicks that cell's centre.
 */
#include "rows.h"

#include "data/display.h"
#include "data/query.h"
#include "widgets/datagrid.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

namespace hb {

QStringList fieldTexts(const data::Query& q, const QString& field)
{
    QStringList values;
    const int col = q.columnIndex(field);
    for (int r = 0; r < q.recordCount(); ++r)
        values << data::display::text(q.value(r, col));
    return values;
}

QStringList listedSerials(const data::Query& q)
{
    QStringList serials = fieldTexts(q, QStringLiteral("序列号"));
    serials.sort();
    return serials;
}

QPoint cellOf(DataGrid* grid, const QString& serial, int column)
{
    const data::Query* q = grid->query();
    const int col = q->columnIndex(QStringLiteral("序列号"));
    for (int r = 0; r < q->recordCount(); ++r)
        if (q->value(r, col).toString() == serial)
            return grid->view()->visualRect(grid->view()->model()->index(grid->viewRow(r), column)).center();
    qFatal("no row shows %s", qPrintable(serial));
}

void clickRow(DataGrid* grid, const QString& serial, int column)
{
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, cellOf(grid, serial, column));
}

} // namespace hb
