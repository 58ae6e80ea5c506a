#include "reports/reports.h"

#include <QWidget>

#include "app/dmp.h"
#include "data/query.h"

// Temporary: the engine and the export are being written; these entry points
// keep the library linkable for the subsystems that call them.
namespace reports {

void PrintThroughTemplate(QWidget* window, const AppContext& ctx, const QString& templateFile,
                          data::Query& list, const QList<MemoFill>& fills)
{
    Q_UNUSED(window);
    Q_UNUSED(ctx);
    Q_UNUSED(templateFile);
    Q_UNUSED(list);
    Q_UNUSED(fills);
}

void ExportListToExcel(QWidget* window, data::Query& list, const QString& sheetTitle)
{
    Q_UNUSED(window);
    Q_UNUSED(list);
    Q_UNUSED(sheetTitle);
}

} // namespace reports
