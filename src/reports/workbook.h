#pragma once
#include <QString>
#include <functional>

namespace hb {

namespace data {
class Query;
}

// Writing a list to an Excel workbook (.xlsx).
namespace reports {

struct WorkbookResult {
    bool written = false;
    bool cancelled = false;
    QString error; // why nothing was written
};

// Called now and then with the rows written so far; false cancels.
using WorkbookProgress = std::function<bool(int done, int total)>;

// Writes one worksheet named after title: a row of field names, then one row
// per record with every column of the open list in its order (pictures left
// out). The file is written beside path and replaces it only when complete;
// on failure or cancel no file of ours is left behind.
WorkbookResult writeWorkbook(const data::Query& list, const QString& path, const QString& title,
                             const WorkbookProgress& progress = {});

// A worksheet name Excel accepts: no []:*?/\, at most 31 characters, not empty.
QString sheetName(const QString& title);

} // namespace reports

} // namespace hb
