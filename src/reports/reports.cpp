#include "reports/reports.h"

#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "reports/prepared.h"
#include "reports/preview.h"
#include "reports/template.h"
#include "reports/workbook.h"
#include "util/error.h"
#include "widgets/modaldialog.h"
#include "widgets/msg.h"
#include "widgets/waiting.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QProgressDialog>

#include <optional>

namespace hb {

namespace reports {

void PrintThroughTemplate(QWidget* window, const AppContext& ctx, const QString& templateFile,
                          data::Query& shown, const QList<MemoFill>& fills, ListFields fields)
{
    const QString relative = QStringLiteral("Report/") + templateFile;
    const QString path = ctx.dm.filePath(relative);
    if (!QFileInfo(path).isFile()) {
        msg::warning(window, QStringLiteral("找不到报表模板文件 %1，不能打印！").arg(relative));
        return;
    }
    Template tmpl;
    try {
        tmpl = loadTemplate(path);
    } catch (const hb::Error& e) {
        msg::error(window, e.text());
        return;
    }
    for (const MemoFill& f : fills)
        tmpl.fill(f.name, f.text); // a template without that object is printed as it is

    if (!shown.isActive())
        shown.open(); // with the statement it holds; it stays open afterwards
    // A template may use any column of the list's table.
    std::optional<data::Query> wide;
    if (fields == ListFields::AllOfTable) {
        wide.emplace(shown.database());
        data::openAllColumns(shown, *wide);
    }
    const data::Query& list = wide ? *wide : shown;

    std::unique_ptr<PreparedReport> report;
    try {
        report = std::make_unique<PreparedReport>(std::move(tmpl), list,
                                                  ReportContext{ctx.state.companyName, QDate::currentDate()});
    } catch (const data::DataError&) {
        throw;
    } catch (const hb::Error& e) {
        msg::error(window, e.text());
        return;
    }
    ReportPreview preview(*report, window);
    execModal(&preview);
}

void ExportListToExcel(QWidget* window, data::Query& shown, const QString& sheetTitle, ListFields fields)
{
    const QString filter = QStringLiteral("Excel文档(*.xlsx)|*.xlsx");
    shown.requireActive(); // a closed list has no rows to count
    // A list that reads only its shown columns is run again with every column
    // of its table, over the same rows in the same order.
    std::optional<data::Query> wide;
    if (fields == ListFields::AllOfTable) {
        wide.emplace(shown.database());
        data::openAllColumns(shown, *wide);
    }
    data::Query& list = wide ? *wide : shown;
    if (list.recordCount() == 0) {
        msg::error(window, QStringLiteral("没有数据可供导出！"));
        return;
    }
    // The file as the dialog names it: the dialog has added the suffix and
    // asked before replacing a file.
    const QString path = msg::saveFile(window, QStringLiteral("导出Excel"), filter);
    if (path.isEmpty())
        return;

    WorkbookResult result;
    {
        WaitCursor wait;
        QProgressDialog progress(sheetTitle, QStringLiteral("取消"), 0, list.recordCount(), window);
        progress.setObjectName(QStringLiteral("exportProgress"));
        progress.setWindowTitle(sheetTitle);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        result = writeWorkbook(list, path, sheetTitle, [&progress](int done, int) {
            progress.setValue(done);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    }
    if (result.cancelled)
        return;
    if (!result.written) {
        msg::error(window, QStringLiteral("Excel文档导出到路径 %1 失败：%2").arg(path, result.error));
        return;
    }
    msg::info(window, QStringLiteral("Excel文档导出到路径 ") + path + QStringLiteral(" 成功！"));
}

} // namespace reports

} // namespace hb
