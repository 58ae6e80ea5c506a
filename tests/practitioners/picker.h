#pragma once
// Working the vehicle picker that the entry and edit windows open.
#include "controls.h"
#include "rows.h"
#include "widgets/datagrid.h"

#include <QDialog>
#include <functional>

namespace hb {

// A handler for ModalDriver::onModal: clicks the picker's row of the vehicle
// (none for an empty serial) and closes the picker with its close box.
inline std::function<int(QDialog*)> clickInPicker(const QString& serial)
{
    return [serial](QDialog* picker) {
        picker->show();
        if (!serial.isEmpty())
            clickRow(child<DataGrid>(picker, "cxGrid1"), serial, 0);
        picker->close();
        return picker->result();
    };
}

} // namespace hb
