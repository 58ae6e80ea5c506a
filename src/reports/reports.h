#pragma once
#include <QList>
#include <QString>

class QWidget;

namespace hb {

struct AppContext;

namespace data {
class Query;
}

// Printing a list through a report template under Report/ and exporting a
// list to an Excel workbook; every print and export command is one call.
namespace reports {

struct MemoFill {
    QString name; // a text object of the template, matched without regard to case
    QString text; // replaces the object's whole text
};

// What a print or an export reads: the list's own columns, or every column
// of the table the list reads (for lists that read only the columns they
// show), over the same rows in the same order.
enum class ListFields { OfList, AllOfTable };

// Prepares the rows of the list (opened with its current statement when it is
// closed, and left open) through the template and shows the preview.
void PrintThroughTemplate(QWidget* window, const AppContext& ctx, const QString& templateFile,
                          data::Query& list, const QList<MemoFill>& fills = {},
                          ListFields fields = ListFields::OfList);

// Asks for a file name and writes every column and row of the list to it.
void ExportListToExcel(QWidget* window, data::Query& list, const QString& sheetTitle,
                       ListFields fields = ListFields::OfList);

} // namespace reports

} // namespace hb
