/*
 * Exports the records of a data::Query to a one-sheet .xlsx file through libxlsxwriter in
 * constant-memory mode. writeWorkbook first checks the row limit and the target folder, then
 * creates a temporary file beside the target. Because rows are streamed to disk, it measures every
 * column's width in a full pass over the records before any cell is written. It then writes the
 * header and the rows with per-type formats, reporting progress every ProgressEvery rows, closes
 * the book and commits the temporary file over the target. The Workbook wrapper closes the library
 * book on every early return, and the fail lambda also removes the temporary file and records the
 * reason.
 */
#include "reports/workbook.h"

#include "data/display.h"
#include "data/query.h"
#include "platform/fileops.h"
#include "util/platformpath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <vector>

namespace hb {

namespace reports {

namespace {

// Excel's row limit per sheet; the header takes one row, so at most 1048575 records fit.
constexpr int MaxRows = 1048576;
// Longer strings are cut to this many UTF-16 units before writing.
constexpr int MaxCellChars = 32767;
// Progress is reported at rows 0, 100, 200 … and once more after the last row.
constexpr int ProgressEvery = 100;

// Excel counts widths in characters of its default font; a Chinese character
// takes two.
int displayWidth(const QString& s)
{
    // Counts UTF-16 units, so a character outside the BMP adds 2 for each of its two surrogates;
    // example: "车辆A" gives 2 + 2 + 1 = 5.
    int w = 0;
    for (const QChar c : s)
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

// Maps the library's error codes to messages for the user; any code not listed falls back to
// lxw_strerror's English text.
QString chineseReason(lxw_error e)
{
    switch (e) {
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("不能创建文件（目录不存在或没有写入权限）");
    case LXW_ERROR_CREATING_TMPFILE:
        return QStringLiteral("不能创建临时文件");
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("写入文件出错（磁盘已满或文件不能写入）");
    default:
        return QString::fromUtf8(lxw_strerror(e));
    }
}

// Owns the lxw_workbook so that every return path closes it; book_ stays null when
// workbook_new_opt fails, which writeWorkbook checks before adding a sheet.
class Workbook {
public:
    explicit Workbook(const QByteArray& file)
    {
        lxw_workbook_options o{};
        o.constant_memory = LXW_TRUE; // rows go to disk as they are written
        book_ = workbook_new_opt(file.constData(), &o);
    }
    ~Workbook()
    {
        if (book_)
            workbook_close(book_);
    }
    lxw_workbook* get() const { return book_; }
    lxw_error close()
    {
        // book_ is cleared before closing, so a second close() returns LXW_NO_ERROR and the
        // destructor does nothing.
        lxw_workbook* b = book_;
        book_ = nullptr;
        return b ? workbook_close(b) : LXW_NO_ERROR;
    }

private:
    lxw_workbook* book_ = nullptr;
};

} // namespace

// Leading quotes are stripped before truncation and trailing ones after it, so cutting to 31
// characters cannot leave a trailing quote; example: "'a/b'" becomes "'a_b'", then "a_b'", then
// "a_b". A name that ends up empty or all blanks becomes "Sheet1".
QString sheetName(const QString& title)
{
    QString s = title;
    for (QChar& c : s)
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    while (s.startsWith(QLatin1Char('\'')))
        s.remove(0, 1);
    s = s.left(31);
    while (s.endsWith(QLatin1Char('\'')))
        s.chop(1);
    if (s.trimmed().isEmpty())
        s = QStringLiteral("Sheet1");
    return s;
}

WorkbookResult writeWorkbook(const data::Query& list, const QString& path, const QString& title,
                             const WorkbookProgress& progress)
{
    WorkbookResult result;
    const int rows = list.recordCount();
    // rows + 1 counts the header row.
    if (rows + 1 > MaxRows) {
        result.error = QStringLiteral("数据有 %1 行，超过Excel工作表的上限").arg(rows);
        return result;
    }
    const QFileInfo target(path);
    if (!target.dir().exists()) {
        result.error = QStringLiteral("目录 %1 不存在").arg(QDir::toNativeSeparators(target.absolutePath()));
        return result;
    }
    if (target.isDir()) {
        result.error = QStringLiteral("%1 是一个目录").arg(path);
        return result;
    }
    // Written beside the target (with its permissions) under a name the
    // library can open on every system, then put in place in one step.
    std::string temp;
    // On success temp receives the new file's path; every later failure must remove it.
    const platform::Status made = platform::createTempBeside(platformPath(path), &temp);
    if (!made) {
        result.error = QStringLiteral("不能创建临时文件（%1）").arg(QString::fromStdString(made.message));
        return result;
    }
    const std::string libraryName = platform::narrowPathFor(temp);
    // An empty name means the temporary path has no narrow form the library can open, so the file
    // just created is removed again.
    if (libraryName.empty()) {
        platform::removeFile(temp);
        result.error = QStringLiteral("不能创建临时文件（文件夹的名字含有系统无法转换的字符）");
        return result;
    }
    Workbook book(QByteArray::fromStdString(libraryName));
    // Captures result by reference and returns a copy of it, so the caller gets written == false
    // together with the reason.
    auto fail = [&](const QString& why) {
        book.close();
        platform::removeFile(temp);
        result.written = false;
        result.error = why;
        return result;
    };

    // The columns written: every column of the list but the pictures.
    struct Col {
        // Position of the column in the list, which differs from the sheet column once image
        // columns are skipped.
        int index;
        QString name;
        bool money;
        // Starts at the header's width and grows to the widest value, in displayWidth units.
        int width;
    };
    std::vector<Col> cols;
    for (int c = 0; c < list.columnCount(); ++c)
        if (list.columnKind(c) != data::ColumnKind::Image)
            cols.push_back({c, list.columnName(c), list.isMoney(c),
                            displayWidth(list.columnName(c))});

    // Column widths come first: the rows are streamed to disk.
    for (Col& c : cols) {
        const data::ColumnKind kind = list.columnKind(c.index);
        // Date and date-time columns get fixed minimum widths matching their number formats (10
        // for "yyyy-mm-dd", 19 for "yyyy-mm-dd hh:mm:ss") without scanning the rows.
        if (kind == data::ColumnKind::Date) {
            c.width = std::max(c.width, 10);
            continue;
        }
        if (kind == data::ColumnKind::DateTime) {
            c.width = std::max(c.width, 19);
            continue;
        }
        for (int r = 0; r < rows; ++r) {
            const QVariant v = list.value(r, c.index);
            if (v.isNull())
                continue;
            // Strings are measured with displayWidth, money by its formatted text length and other
            // values by their display text length.
            const int w = v.typeId() == QMetaType::QString ? displayWidth(v.toString())
                          : c.money                        ? int(data::display::money(v.toDouble()).size())
                                                           : int(data::display::text(v).size());
            c.width = std::max(c.width, w);
            // The scan of a column stops once it reaches 60, the cap applied when widths are set.
            if (c.width >= 60)
                break;
        }
    }

    // Checked only after the width pass; fail then closes nothing and just removes the temporary
    // file.
    if (!book.get())
        return fail(QStringLiteral("不能创建临时文件"));
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), sheetName(title).toUtf8().constData());
    if (!sheet)
        return fail(QStringLiteral("工作表名“%1”无效").arg(sheetName(title)));
    lxw_format* head = workbook_add_format(book.get());
    format_set_bold(head);
    lxw_format* dateFmt = workbook_add_format(book.get());
    format_set_num_format(dateFmt, "yyyy-mm-dd");
    lxw_format* timeFmt = workbook_add_format(book.get());
    format_set_num_format(timeFmt, "yyyy-mm-dd hh:mm:ss");
    lxw_format* moneyFmt = workbook_add_format(book.get());
    format_set_num_format(moneyFmt, data::display::MoneyFormat.toUtf8().constData());

    for (size_t j = 0; j < cols.size(); ++j)
        worksheet_set_column(sheet, lxw_col_t(j), lxw_col_t(j), std::min(cols[j].width, 60) + 2, nullptr);
    for (size_t j = 0; j < cols.size(); ++j)
        worksheet_write_string(sheet, 0, lxw_col_t(j), cols[j].name.toUtf8().constData(), head);

    for (int r = 0; r < rows; ++r) {
        // A false from progress stops the export: the book is closed, the temporary file removed,
        // and the result has cancelled set with written false and no error.
        if (progress && r % ProgressEvery == 0 && !progress(r, rows)) {
            book.close();
            platform::removeFile(temp);
            result.cancelled = true;
            return result;
        }
        // Record r goes to sheet row r + 1, below the header.
        const lxw_row_t xr = lxw_row_t(r + 1);
        for (size_t j = 0; j < cols.size(); ++j) {
            const QVariant v = list.value(r, cols[j].index);
            if (v.isNull() || !v.isValid())
                continue;
            const lxw_col_t xc = lxw_col_t(j);
            lxw_error e = LXW_NO_ERROR;
            switch (v.typeId()) {
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                // Dates outside 1900 to 9999 are written as their display text instead of a date
                // value.
                if (dt.date().year() < 1900 || dt.date().year() > 9999) {
                    e = worksheet_write_string(sheet, xr, xc, data::display::text(v).toUtf8().constData(), nullptr);
                    break;
                }
                lxw_datetime d{dt.date().year(), dt.date().month(), dt.date().day(),
                               dt.time().hour(), dt.time().minute(), double(dt.time().second())};
                e = worksheet_write_datetime(sheet, xr, xc, &d, v.typeId() == QMetaType::QDate ? dateFmt : timeFmt);
                break;
            }
            case QMetaType::Double:
            case QMetaType::LongLong:
            case QMetaType::Int:
            case QMetaType::ULongLong:
            case QMetaType::UInt:
                // Every numeric type goes through double, so 64-bit integers above 2^53 are
                // rounded; money columns get the money number format.
                e = worksheet_write_number(sheet, xr, xc, v.toDouble(), cols[j].money ? moneyFmt : nullptr);
                break;
            case QMetaType::QByteArray:
                break;
            default: {
                const QString s = v.toString();
                // Empty strings leave the cell blank.
                if (!s.isEmpty())
                    e = worksheet_write_string(sheet, xr, xc, s.left(MaxCellChars).toUtf8().constData(), nullptr);
            }
            }
            // Any cell write error aborts the whole export through fail.
            if (e != LXW_NO_ERROR)
                return fail(chineseReason(e));
        }
    }
    // The final call with done == total can still cancel.
    if (progress && !progress(rows, rows)) {
        book.close();
        platform::removeFile(temp);
        result.cancelled = true;
        return result;
    }
    // Closing writes the zip package, so errors such as a full disk show up here.
    const lxw_error e = book.close();
    if (e != LXW_NO_ERROR)
        return fail(chineseReason(e));
    // Synced, then put in place of an existing file in one step.
    const platform::Status replaced = platform::commitReplacing(temp, platformPath(path));
    if (!replaced)
        return fail(QStringLiteral("不能替换文件 %1（%2）").arg(path, QString::fromStdString(replaced.message)));
    result.written = true;
    return result;
}

} // namespace reports

} // namespace hb
