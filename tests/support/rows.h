#pragma once
// Reading a list's rows and clicking a record's row the way a user does.
#include <QPoint>
#include <QString>
#include <QStringList>

namespace hb {

class DataGrid;
namespace data {
class Query;
}

// The texts of a field in every row, in list order, as a list shows them.
QStringList fieldTexts(const data::Query& q, const QString& field);

// The 序列号 of every row, sorted.
QStringList listedSerials(const data::Query& q);

// The centre of the cell in view column `column` of the grid row showing the
// record with this 序列号; ends the test program when no row shows it.
QPoint cellOf(DataGrid* grid, const QString& serial, int column = 1);

// A mouse click on that cell.
void clickRow(DataGrid* grid, const QString& serial, int column = 1);

} // namespace hb
