// Export and report preparation over 20,000 vehicles, each against the floor
// of reading the same rows with sqlite3 directly. Prints its figures.
//   bench_reports [rows]
#include "app/appstate.h"
#include "app/dmp.h"
#include "data/query.h"
#include "reports/prepared.h"
#include "reports/render.h"
#include "reports/template.h"
#include "reports/workbook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace hb;

namespace {

// Returns the number that follows key in /proc/self/status, in kB for the Vm entries: a line
// "VmHWM:   81234 kB" read with key "VmHWM:" yields 81234. Returns -1 when the file cannot be
// opened or no line starts with key.
long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}

// SQLITE_ROW and SQLITE_DONE pass as well as SQLITE_OK, so the result of a step can be checked
// too; any other code prints the connection's message and ends the process with status 1.
void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Vehicles with every kind of column filled; one in twenty has a 30 kB photo.
void makeVehicles(sqlite3* db, int n)
{
    // Numbered parameters repeat, so one bind fills several columns: ?4, the date one year after
    // ?3, fills most of the expiry and inspection dates, and ?6 and ?7 fill the guarantor's name
    // and phone as well as the owner's.
    const char* sql =
        "insert into carinfo (序列号,编号,选择,挂靠日期,挂靠到期日期,挂靠到期,挂靠费,服务费到期日期,姓名,电话,手机号,身份证号,地址,"
        "车号,车型,吨位,颜色,发动机号,车架号,行车证注册日期,行车证年审日期,营运证号,营运证年审日期,挂车号,车型挂,吨位挂,"
        "行车证年审日期挂,营运证年审日期挂,所属公司1,保险金额1,到期时间,所属公司2,保险金额2,到期日期,人员综合险到期,"
        "货物险到期,担保姓名,担保电话,每月还款日期,还款总金额,备注,照片1) values "
        "(?1,?2,0,?3,?4,?4,?5,?4,?6,?7,?7,?8,?9,?10,'解放J6P',31,'红',?11,?12,?3,?4,?13,?4,?14,'半挂',40,?4,?4,"
        "'中国人保',122000,?4,'中国平安',500000,?4,?4,?4,?6,?7,?4,?15,?16,?17)";
    sqlite3_stmt* st = nullptr;
    // All n inserts share one transaction, committed once after the loop.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, "prepare");
    // A fixed seed makes every run produce the same random numbers and so the same rows.
    QRandomGenerator rng(20261212);
    const char* surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    // One buffer serves every photo row; it lives until the function returns, which is why it can
    // be bound with SQLITE_STATIC.
    const QByteArray photo(30 * 1024, '\x5a');
    // b is destroyed when the lambda returns, so SQLITE_TRANSIENT has sqlite copy the bytes during
    // the bind.
    auto text = [&](int i, const QString& s) {
        const QByteArray b = s.toUtf8();
        sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    };
    for (int i = 1; i <= n; ++i) {
        // Example: i = 13 gives 2021-02-14. The day stays within 1..28, so every month yields a
        // valid date.
        const QDate base(2020 + i % 6, 1 + i % 12, 1 + i % 28);
        text(1, QStringLiteral("20261212%1").arg(i, 8, 10, QLatin1Char('0')));
        sqlite3_bind_int(st, 2, i);
        text(3, base.toString(QStringLiteral("yyyy-MM-dd")));
        text(4, base.addYears(1).toString(QStringLiteral("yyyy-MM-dd")));
        // The expression groups as (i % 7) * 100.25: i = 13 gives 1200 + 6 * 100.25 = 1801.5.
        sqlite3_bind_double(st, 5, 1200 + i % 7 * 100.25);
        text(6, QString::fromUtf8(surnames[i % 10]) + QStringLiteral("师傅%1").arg(i));
        text(7, QStringLiteral("139%1").arg(rng.bounded(10000000, 99999999)));
        text(8, QStringLiteral("13010219%1%2").arg(70 + i % 30).arg(rng.bounded(1000000, 9999999)));
        text(9, QStringLiteral("河北省石家庄市长安区建设北大街%1号院%2单元").arg(i % 300).arg(i % 6 + 1));
        text(10, QStringLiteral("冀A%1").arg(i, 5, 10, QLatin1Char('0')));
        text(11, QStringLiteral("WP10.%1").arg(rng.bounded(100000000, 999999999)));
        text(12, QStringLiteral("LZZ5CLSB%1").arg(rng.bounded(100000000, 999999999)));
        text(13, QStringLiteral("冀字13010%1号").arg(i, 7, 10, QLatin1Char('0')));
        text(14, QStringLiteral("冀A%1挂").arg(i % 10000, 4, 10, QLatin1Char('0')));
        sqlite3_bind_double(st, 15, 86000.5 + i % 100);
        // Only every fourth row (i % 4 == 0) gets the remark; the other rows bind an empty
        // QString.
        text(16, i % 4 ? QString() : QStringLiteral("年审已通知车主，按时来公司办理"));
        // Every 20th row gets the photo, and every other row gets NULL in that column.
        if (i % 20 == 0)
            sqlite3_bind_blob(st, 17, photo.constData(), int(photo.size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(st, 17);
        check(sqlite3_step(st), db, "insert");
        // Reset lets the statement be stepped again; each parameter is bound anew on the next
        // pass.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

// The floor: every row and every column but the pictures, read with sqlite3.
qint64 floorMs(sqlite3* db, int* rows)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    // This is the same select that the data layer opens below, so the two timings cover the same
    // rows.
    check(sqlite3_prepare_v2(db, "select * from carinfo order by 编号", -1, &st, nullptr), db, "floor");
    qint64 bytes = 0;
    *rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Blobs are skipped. Calling column_text makes sqlite produce every other value as text,
        // and the +1 adds a terminator whenever a value exists; NULL adds none.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            if (sqlite3_column_type(st, c) != SQLITE_BLOB)
                bytes += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
        ++*rows;
    }
    sqlite3_finalize(st);
    // The byte total is folded into the result so that the reads have a use. A sum of lengths is
    // never negative, so it adds nothing to the time.
    return t.elapsed() + (bytes < 0 ? 1 : 0);
}

} // namespace

int main(int argc, char** argv)
{
    // A platform that the caller sets is kept; otherwise offscreen is used, so the bench can run
    // without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // atoi turns a non-numeric argument into 0, which makes no vehicles.
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    QTemporaryDir dir;
    AppState state;
    TDM dm(dir.path(), state);
    dm.DataModuleCreate();
    state.companyName = QStringLiteral("石家庄顺达物流有限公司");
    QElapsedTimer t;
    t.start();
    makeVehicles(dm.DataBase.handle(), n);
    std::printf("rows: %d vehicles made in %lld ms (every 20th with a 30 kB photo)\n", n, t.elapsed());
    std::printf("memory after start: VmRSS %ld kB, VmHWM %ld kB\n", statusKb("VmRSS:"), statusKb("VmHWM:"));

    int floorRows = 0;
    // The first pass only loads the file into the cache and its time is dropped; the second pass
    // is the one reported.
    floorMs(dm.DataBase.handle(), &floorRows); // warm the page cache
    const qint64 floor = floorMs(dm.DataBase.handle(), &floorRows);
    std::printf("floor: sqlite3 reads %d rows, every column but pictures: %lld ms\n", floorRows, floor);

    data::Query list(dm.DataBase);
    list.setSql(QStringLiteral("select * from carinfo order by 编号"));
    t.restart();
    list.open();
    const qint64 openMs = t.elapsed();
    // Each ratio guards against a floor that rounds to 0 ms, and prints 0.0 in that case.
    std::printf("list: opened through the data layer: %lld ms (%.1f x floor), %d columns\n", openMs,
                floor ? double(openMs) / floor : 0.0, list.columnCount());
    // The peak after opening serves as the baseline for the extra memory the export needs.
    const long hwmOpen = statusKb("VmHWM:");
    std::printf("memory with the list open: VmRSS %ld kB, VmHWM %ld kB\n", statusKb("VmRSS:"), hwmOpen);

    const QString xlsx = dir.filePath(QStringLiteral("车辆档案.xlsx"));
    t.restart();
    const reports::WorkbookResult r = reports::writeWorkbook(list, xlsx, QStringLiteral("车辆档案"));
    const qint64 exportMs = t.elapsed();
    // A failed export ends the run with status 1 before any report is prepared.
    if (!r.written) {
        std::fprintf(stderr, "export failed: %s\n", r.error.toUtf8().constData());
        return 1;
    }
    const long hwmExport = statusKb("VmHWM:");
    std::printf("export: %lld ms (%.1f x floor), file %lld kB, peak memory VmHWM %ld kB (+%ld kB over the open list)\n",
                exportMs, floor ? double(exportMs) / floor : 0.0, QFileInfo(xlsx).size() / 1024, hwmExport,
                hwmExport - hwmOpen);

    // HB_SOURCE_DIR is joined to the literal path when compiling.
    reports::Template tmpl = reports::loadTemplate(QStringLiteral(HB_SOURCE_DIR "/resources/Report/cxcl.fr3"));
    // The company name was set on state above; it titles the template and is passed to the report
    // as well.
    tmpl.fill(QStringLiteral("memo2"), state.companyName + QStringLiteral("车辆档案台账报表"));
    t.restart();
    const reports::PreparedReport report(tmpl, list, {state.companyName, QDate::currentDate()});
    const qint64 prepareMs = t.elapsed();
    std::printf("report cxcl.fr3: prepared in %lld ms (%.2f x floor), %d pages\n", prepareMs,
                floor ? double(prepareMs) / floor : 0.0, report.pageCount());
    t.restart();
    // A page from the middle of the report is drawn, so the timing does not depend on the first
    // page alone.
    const QImage page = reports::pageImage(report, report.pageCount() / 2, 96);
    std::printf("report: one page drawn at 96 dpi in %lld ms (%dx%d)\n", t.elapsed(), page.width(), page.height());
    // Printing every page to PDF happens only when the second argument is exactly "pdf".
    if (argc > 2 && QByteArray(argv[2]) == "pdf") {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("cxcl.pdf")));
        reports::applyPaper(report, printer);
        t.restart();
        reports::printPages(report, printer);
        std::printf("report: all %d pages to PDF in %lld ms, %lld kB\n", report.pageCount(), t.elapsed(),
                    QFileInfo(dir.filePath(QStringLiteral("cxcl.pdf"))).size() / 1024);
    }
    std::printf("memory at the end: VmHWM %ld kB\n", statusKb("VmHWM:"));
    return 0;
}
