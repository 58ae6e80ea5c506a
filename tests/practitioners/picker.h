#pragma once
// Working the vehicle picker that the entry and edit windows open.
#include "controls.h"
#include "data/query.h"
#include "widgets/datagrid.h"

#include <QDialog>
#include <QTest>

namespace hb {

// A handler for ModalDriver::onModal: clicks the picker's row of the vehicle
// (none for an empty serial) and closes the picker with its close box.
inline std::function<int(QDialog*)> clickInPicker(const QString& serial)
{
    return [serial](QDialog* picker) {
        picker->show();
        if (!serial.isEmpty()) {
            auto* grid = child<DataGrid>(picker, "cxGrid1");
            data::Query* q = grid->query();
            int row = -1;
            for (int r = 0; r < q->recordCount(); ++r)
                if (q->value(r, q->columnIndex(QStringLiteral("序列号"))).toString() == serial)
                    row = r;
            if (row < 0)
                qFatal("vehicle not in the picker");
            const QModelIndex index = grid->view()->model()->index(grid->viewRow(row), 0);
            QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, grid->view()->visualRect(index).center());
        }
        picker->close();
        return picker->result();
    };
}

} // namespace hb
