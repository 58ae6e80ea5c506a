#pragma once
// Working the grids of the SMS windows as a user does.
#include "widgets/datagrid.h"

#include <QAbstractItemView>
#include <QTest>

namespace hb {

// Ticks or unticks the check cell of a grid row with the space bar.
inline void toggleRow(DataGrid* grid, int row)
{
    QAbstractItemView* view = grid->view();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Space);
}

// Double-clicks a grid row.
inline void doubleClickRow(DataGrid* grid, int row)
{
    QAbstractItemView* view = grid->view();
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// The texts of one column of a grid, in view order.
inline QStringList columnTexts(DataGrid* grid, int column)
{
    QStringList out;
    QAbstractItemModel* m = grid->view()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, column).data().toString();
    return out;
}

} // namespace hb
