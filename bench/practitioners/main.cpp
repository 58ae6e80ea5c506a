// The practitioner list (open and search) over 20,000 practitioners, every
// fifth with a photo, and the vehicle picker's search on every keystroke over
// 20,000 vehicles, against the same selects stepped through sqlite3 on an
// open connection, reading only the columns the windows show.
//
//   bench_practitioners [practitioners=20000] [vehicles=20000] [work folder=/tmp] [--server]
//
// --server: the same lists also on the database server that HB_TEST_PG_*
// names, against the same statements run through libpq (server.h). The
// server's tables are emptied and refilled: use a throw-away server.
#include "app/appstate.h"
#include "app/dmp.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/query.h"
#include "demodata.h"
#include "practitioners/cyrylist.h"
#include "vehicles/picklist.h"
#include "vehicles/slcl_fr.h"
#include "widgets/datagrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include "floor.h"
#include "server.h"
#include <sqlite3.h>

using namespace hb;
using bench::Floor;

namespace {

QTextStream out(stdout);

// Exactly n practitioners: copies of the generated ones with new serials, or
// the first n; every fifth gets a photo.
void setPractitioners(data::Database& db, int n)
{
    data::Transaction transaction(db);
    for (;;) {
        data::Query count(db);
        count.setSql(QStringLiteral("select count(*) as 数量 from DM_CYRY"));
        count.open();
        const int have = int(count.field(QStringLiteral("数量")).toLongLong());
        if (have >= n) {
            db.exec(QStringLiteral("delete from DM_CYRY where rowid not in (select rowid from DM_CYRY order by rowid limit %1)").arg(n));
            break;
        }
        if (have == 0)
            break;
        db.exec(QStringLiteral(
            "insert into DM_CYRY (序列号,车序列号,所驾车号,档案号,姓名,性别,年龄,身份证号,驾驶证类别,驾驶证号,从业资格,"
            "从业资格证号,电话,地址,备注,从业资格有效期,诚信考核日期) "
            "select upper(substr(hex(randomblob(8)),1,12)),车序列号,所驾车号,档案号 || 'B',姓名,性别,年龄,身份证号,"
            "驾驶证类别,驾驶证号,从业资格,从业资格证号,电话,地址,备注,从业资格有效期,诚信考核日期 "
            "from DM_CYRY order by rowid limit %1").arg(n - have));
    }
    data::Query photo(db);
    photo.setSql(QStringLiteral("update DM_CYRY set 照片=:zp where rowid % 5 = 0"));
    photo.setParam(QStringLiteral("zp"), demodata::samplePhoto(1, 30 * 1024));
    photo.execute();
    transaction.commit();
}

QList<GridColumn> practitionerColumns()
{
    QList<GridColumn> columns;
    for (const char* f : {"档案号", "所驾车号", "姓名", "性别", "年龄", "身份证号", "电话", "驾驶证类别", "从业资格",
                          "从业资格证号", "从业资格有效期", "诚信考核日期", "地址", "备注"}) {
        GridColumn c;
        c.field = QString::fromUtf8(f);
        columns << c;
    }
    return columns;
}

// The practitioner list and the picker on dm's database, against floor.
void measure(TDM& dm, AppState& state, const bench::FloorRun& floor)
{
    const int runs = 9;
    int rows = 0;

    // The practitioner list, loaded as the window loads it, shown by a grid.
    {
        data::Query query(dm.DataBase);
        DataGrid grid;
        grid.setQuery(&query);
        grid.setColumns(practitionerColumns());
        grid.setFooter({{QStringLiteral("档案号"), FooterCell::Count, {}}});
        QStringList shown;
        for (const GridColumn& c : practitionerColumns())
            shown << c.field;
        const QString columns = shown.join(QLatin1Char(','));
        const auto closeList = [&] { query.close(); };
        const auto sql = [](cyrylist::Statement s) { return cyrylist::lines(s).join(QLatin1Char('\n')); };

        const bench::Pair open = bench::compare(runs, [&] { return floor(sql(cyrylist::Statement::Full), columns, {}); }, closeList, [&] {
            cyrylist::load(query, cyrylist::Statement::Full);
            return query.recordCount();
        }, &rows);
        bench::print(out, QStringLiteral("practitioner list open"), rows, open.floorMs, open.oursMs);

        for (const QString& word : {QStringLiteral("王"), QStringLiteral("A1")}) {
            const bench::Pair search = bench::compare(runs, [&] {
                return floor(sql(cyrylist::Statement::Search), columns, {{QStringLiteral("t"), cyrylist::pattern(word)}});
            }, closeList, [&] {
                cyrylist::load(query, cyrylist::Statement::Search, word);
                return query.recordCount();
            }, &rows);
            bench::print(out, QStringLiteral("practitioner search \"%1\"").arg(word), rows, search.floorMs, search.oursMs);
        }
    }

    // The picker, shown, typed into key by key: each keystroke searches,
    // resets the grid and paints it.
    {
        AppContext ctx{dm, state};
        Tslcl_form picker(ctx);
        picker.show();
        QCoreApplication::processEvents();
        auto* box = picker.findChild<QLineEdit*>(QStringLiteral("suiEdit1"));
        data::Query* query = picker.findChild<DataGrid*>(QStringLiteral("cxGrid1"))->query();
        const QString columns = QStringLiteral("序列号,车号,车型,吨位,姓名,手机号");
        const QString sql = picklist::lines(true).join(QLatin1Char('\n'));
        // Typed forward, then taken back to the empty text (every vehicle).
        QStringList texts;
        const QString typed = QStringLiteral("冀A12");
        for (int i = 1; i <= typed.size(); ++i)
            texts << typed.left(i);
        for (int i = typed.size() - 1; i >= 0; --i)
            texts << typed.left(i);
        double worst = 0, total = 0, worstFloor = 0;
        for (const QString& text : texts) {
            const bench::Pair key = bench::compare(runs, [&] {
                return floor(sql, columns, {{QStringLiteral("t"), data::searchPattern(text)}});
            }, [&] { box->setText(QStringLiteral("#")); QCoreApplication::processEvents(); }, [&] {
                box->setText(text);
                QCoreApplication::processEvents();
                return query->recordCount();
            }, &rows);
            const double f = key.floorMs, ours = key.oursMs;
            bench::print(out, QStringLiteral("picker keystroke \"%1\"").arg(text), rows, f, ours);
            worst = std::max(worst, ours);
            worstFloor = std::max(worstFloor, f);
            total += ours;
        }
        out << QStringLiteral("picker: slowest keystroke %1 ms (floor %2 ms), mean %3 ms over %4 keystrokes\n")
                   .arg(worst, 0, 'f', 2)
                   .arg(worstFloor, 0, 'f', 2)
                   .arg(total / texts.size(), 0, 'f', 2)
                   .arg(texts.size());
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Arguments args(argc, argv);
    const int practitioners = args.number(1, 20000);
    const int vehicles = args.number(2, 20000);
    QTemporaryDir work(args.workFolder(3));
    if (args.serverMissing(out))
        return 2;

    AppState state;
    TDM dm(work.path(), state);
    dm.DataModuleCreate();
    {
        demodata::Options o;
        o.vehicles = vehicles;
        QElapsedTimer t;
        t.start();
        demodata::fill(dm.DataBase, o);
        setPractitioners(dm.DataBase, practitioners);
        out << QStringLiteral("%1 vehicles, %2 practitioners: database %3 MB written in %4 s\n")
                   .arg(vehicles)
                   .arg(practitioners)
                   .arg(QFileInfo(dm.DataBase.fileName()).size() / 1048576.0, 0, 'f', 0)
                   .arg(t.elapsed() / 1000.0, 0, 'f', 1);
        out.flush();
    }
    {
        Floor floor(dm.DataBase.fileName());
        measure(dm, state, bench::floorRun(floor));
    }
    if (args.onServer()) {
        bench::moveToServer(out, dm.DataBase, args.server());
        bench::ServerFloor floor(args.server());
        measure(dm, state, bench::floorRun(floor));
    }
    return 0;
}
