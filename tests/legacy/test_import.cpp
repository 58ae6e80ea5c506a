// The Access import: values of every column type through the Jet writer, the
// import and the new database; the report; the import tool run as a child
// process; files that are not, or no longer, good Access databases.
#include "jetwriter.h"
#include "officefile.h"
#include "legacy/convert.h"
#include "legacy/importer.h"
#include "legacy/runner.h"
#include "util/error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cmath>
#include <limits>

using namespace hb;
using namespace hb::test::jet;

namespace {

// A stored value: its SQLite type name and the value.
struct Stored {
    QString type;
    QVariant value;
};

// Runs the query read-only on a SQLite file and returns the type and value of the first column of
// the first row. It returns "missing" when the file cannot be opened, the query fails or no row
// comes back. This lets a test tell a stored NULL apart from no row at all.
Stored storedValue(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    Stored out{QStringLiteral("missing"), {}};
    // The handle is closed even on failure, because sqlite3_open_v2 can hand back a connection
    // after an error, and closing a null handle does nothing.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        switch (sqlite3_column_type(st, 0)) {
        case SQLITE_NULL: out = {QStringLiteral("null"), {}}; break;
        case SQLITE_INTEGER: out = {QStringLiteral("integer"), qint64(sqlite3_column_int64(st, 0))}; break;
        case SQLITE_FLOAT: out = {QStringLiteral("real"), sqlite3_column_double(st, 0)}; break;
        // The text, and the blob below, are copied into Qt types here, because sqlite3_finalize
        // frees the buffers these column pointers point into.
        case SQLITE_TEXT: out = {QStringLiteral("text"), QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))}; break;
        // The only other storage class left is a blob, so photos and other binary values land
        // here.
        default:
            out = {QStringLiteral("blob"), QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)), sqlite3_column_bytes(st, 0))};
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // Returns an empty array for a file that cannot be opened, so a comparison with the expected
    // bytes then fails.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& b)
{
    QFile f(path);
    // Succeeds only if every byte was written, so a short write is reported as a failed check.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(b) == b.size();
}

// A 40 by 30 picture of one colour, saved as BMP in memory. bmpBecomesJpeg expects the JPEG made
// from it to keep this size.
QByteArray bmpPicture()
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 60));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return b;
}

// Appends numbered sentences until there are at least 20000 characters, then cuts to exactly
// 20000. The result is the same on every call, so the stored value and the expected value of
// memo-20000 compare equal.
QString longMemo()
{
    QString s;
    for (int i = 0; s.size() < 20000; ++i)
        s += QStringLiteral("第%1次年审，车辆状况良好。").arg(i);
    return s.left(20000);
}

const QByteArray& photo()
{
    // Built once and kept, so every case and check compares against the same 200 KiB of bytes from
    // seed 7.
    static const QByteArray p = jpegLike(200 * 1024, 7);
    return p;
}

// One case of the value table: the row is found by its serial.
struct Case {
    const char* serial;
    const char* column; // a carinfo column
    QVariant stored;
    QVariant expected; // invalid: NULL
};

// Each case puts one value into one column of its own row. The expected value is what the imported
// database must hold: QVariant() means NULL, a string means text, qint64 means integer, a double
// means a number, and bytes mean a blob. Money is stored in ten-thousandths, so 1 comes back as
// 0.0001 and 333000 as 33.3. Values the import clears (impossible date, money over, NaN, not a
// picture) expect NULL.
std::vector<Case> carCases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {
        {"date", "挂靠日期", dayNumber(2024, 3, 5), QStringLiteral("2024-03-05")},
        {"empty-date", "挂靠日期", dayNumber(1900, 1, 1), QStringLiteral("1900-01-01")},
        {"before-base-day", "挂靠日期", dayNumber(1899, 12, 29), QStringLiteral("1899-12-29")},
        {"year-1850", "挂靠日期", dayNumber(1850, 6, 15), QStringLiteral("1850-06-15")},
        {"date-with-time", "挂靠日期", dayNumber(2024, 3, 5, 13, 30, 0), QStringLiteral("2024-03-05")},
        {"date-null", "挂靠日期", QVariant(), QVariant()},
        {"date-impossible", "挂靠日期", 1e9, QVariant()},
        {"money-0.0001", "挂靠费", qint64(1), 0.0001},
        {"money-1e11", "挂靠费", qint64(1000000000000000), 1e11},
        {"money-minus-1e11", "挂靠费", qint64(-1000000000000000), -1e11},
        {"money-cents", "挂靠费", qint64(333000), 33.3},
        {"money-over", "挂靠费", qint64(2000000000000000), QVariant()},
        {"long-max", "编号", qint64(2147483647), qint64(2147483647)},
        {"long-negative", "编号", qint64(-5), qint64(-5)},
        {"flag-true", "选择", true, qint64(1)},
        {"flag-false", "选择", false, qint64(0)},
        {"number", "吨位", 12.5, 12.5},
        {"number-nan", "吨位", nan, QVariant()},
        {"text", "车号", QStringLiteral("冀A12345"), QStringLiteral("冀A12345")},
        {"text-empty", "车号", QString(""), QString("")},
        {"text-null", "车号", QVariant(), QVariant()},
        {"memo-20000", "备注", longMemo(), longMemo()},
        {"photo-raw", "照片1", photo(), photo()},
        {"photo-ole", "照片1", oleWrapped(photo()), photo()},
        {"photo-not-a-picture", "照片1", QByteArray(5000, 'z'), QVariant()},
    };
}

// The order matters: carTable writes the serial into cell 0, 旧列 into cell 8 and the BMP into cell
// 9, and mdbtoolsReadTheWriter reads exported fields by these positions.
const std::vector<Column>& carColumns()
{
    static const std::vector<Column> c = {
        {QStringLiteral("序列号"), Type::Text, 50}, {QStringLiteral("编号"), Type::Long},
        {QStringLiteral("选择"), Type::Bool}, {QStringLiteral("挂靠日期"), Type::DateTime},
        {QStringLiteral("挂靠费"), Type::Money}, {QStringLiteral("吨位"), Type::Double},
        {QStringLiteral("车号"), Type::Text, 20}, {QStringLiteral("备注"), Type::Memo},
        {QStringLiteral("旧列"), Type::Text, 10}, {QStringLiteral("照片1"), Type::Ole}};
    return c;
}

Table carTable()
{
    Table t{QStringLiteral("CarInfo"), carColumns(), {}}; // another case than the layout's
    for (const Case& c : carCases()) {
        // A row as wide as the table, with the serial in cell 0. The loop then puts the case's
        // value into the cell whose column name matches; all other cells keep their default.
        Row r(carColumns().size());
        r[0] = QString::fromUtf8(c.serial);
        for (size_t i = 0; i < carColumns().size(); ++i)
            if (carColumns()[i].name == QString::fromUtf8(c.column))
                r[i] = c.stored;
        // 旧列 gets a value in every row, so the import has real data in a column it must skip and
        // report as CarInfo.旧列.
        r[8] = QStringLiteral("x");
        t.rows.push_back(r);
    }
    // A row with only the first two values. The import must store 编号 = 7, NULL for 车号 and 0 for
    // the flag 选择.
    t.rows.push_back({QStringLiteral("short-row"), qint64(7)});
    Row bmp(carColumns().size());
    bmp[0] = QStringLiteral("photo-bmp");
    // Only the photo column is filled, with a BMP in an OLE package, to exercise the conversion to
    // JPEG.
    bmp[9] = oleWrapped(bmpPicture());
    t.rows.push_back(bmp);
    return t;
}

// The file every import test reads. carinfo has all the value cases. users is written in lower
// case and read back as USERS. YW_SMS has dates and times around the base day. DM_CYRY holds text
// in a column where a number is expected. log is written in lower case and queried as LOG and IP.
// 旧表 is a table the import must skip.
std::vector<Table> layoutFile()
{
    std::vector<Table> tables{carTable()};
    tables.push_back({QStringLiteral("users"),
                      {{QStringLiteral("序列号"), Type::Text, 10}, {QStringLiteral("助记码"), Type::Text, 20},
                       {QStringLiteral("姓名"), Type::Text, 20}, {QStringLiteral("口令"), Type::Text, 20},
                       {QStringLiteral("权限"), Type::Text, 44}},
                      {{QStringLiteral("ADM"), QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("pw"), QString(44, QLatin1Char('1'))},
                       {QStringLiteral("U01"), QStringLiteral("zs"), QStringLiteral("张三"), QString(""), QString(44, QLatin1Char('0'))}}});
    tables.push_back({QStringLiteral("YW_SMS"),
                      {{QStringLiteral("姓名"), Type::Text, 20}, {QStringLiteral("日期"), Type::DateTime},
                       {QStringLiteral("时间"), Type::DateTime}, {QStringLiteral("信息"), Type::Memo}},
                      {{QStringLiteral("a"), dayNumber(2024, 3, 5), dayNumber(2024, 3, 5, 13, 30, 15), QStringLiteral("短信")},
                       {QStringLiteral("b"), dayNumber(1899, 12, 29), dayNumber(1899, 12, 29, 6, 0, 0), QVariant()}}});
    tables.push_back({QStringLiteral("DM_CYRY"),
                      {{QStringLiteral("序列号"), Type::Text, 10}, {QStringLiteral("年龄"), Type::Text, 10}},
                      {{QStringLiteral("R1"), QStringLiteral("42")}, {QStringLiteral("R2"), QStringLiteral("四十")}}});
    tables.push_back({QStringLiteral("log"),
                      {{QStringLiteral("日期"), Type::DateTime}, {QStringLiteral("ip"), Type::Text, 20},
                       {QStringLiteral("操作员"), Type::Text, 20}, {QStringLiteral("事件"), Type::Memo}},
                      {{dayNumber(2020, 1, 2), QStringLiteral("10.0.0.9"), QStringLiteral("测试员"), QStringLiteral("登录")}}});
    tables.push_back({QStringLiteral("旧表"), {{QStringLiteral("名称"), Type::Text, 10}}, {{QStringLiteral("x")}}});
    return tables;
}

} // namespace

class TestImport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString access_;
    QString imported_;
    legacy::ImportReport report_;

    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    // Runs once before the other slots. It writes the layout file and imports it in this process,
    // and the later checks read imported_ and report_ without importing again.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        access_ = path(QStringLiteral("layout.mdb"));
        QVERIFY(writeFile(access_, layoutFile()));
        imported_ = path(QStringLiteral("imported.db"));
        report_ = legacy::importAccess(access_, imported_);
    }

    // mdbtools' own programs read the writer's file as it was meant.
    void mdbtoolsReadTheWriter()
    {
        // mdb-tables and mdb-export must be on the path; without them the wait or the comparison
        // fails.
        QProcess tables;
        tables.start(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), access_});
        QVERIFY(tables.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(tables.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("CarInfo"), QStringLiteral("users"), QStringLiteral("YW_SMS"),
                              QStringLiteral("DM_CYRY"), QStringLiteral("log"), QStringLiteral("旧表")}));
        QProcess exp;
        // Binary values come out as hex and dates in the given format, and text is not quoted, so
        // each line can be split on commas. The memo only holds full-width commas, which the split
        // leaves alone.
        exp.start(QStringLiteral("mdb-export"), {QStringLiteral("-b"), QStringLiteral("hex"), QStringLiteral("-T"),
                                                 QStringLiteral("%Y-%m-%d"), QStringLiteral("-Q"), access_, QStringLiteral("CarInfo")});
        QVERIFY(exp.waitForFinished(60000));
        const QStringList lines = QString::fromUtf8(exp.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Finds the exported line whose first field is the serial and splits it into fields. The
        // field index is then the column's position in carColumns, 0 for 序列号 up to 9 for 照片1.
        const auto line = [&lines](const char* serial) {
            for (const QString& l : lines)
                if (l.startsWith(QString::fromUtf8(serial) + QLatin1Char(',')))
                    return l.split(QLatin1Char(','));
            return QStringList();
        };
        QCOMPARE(line("date").value(3), QStringLiteral("2024-03-05"));
        QCOMPARE(line("money-0.0001").value(4), QStringLiteral("0.0001"));
        QCOMPARE(line("long-max").value(1), QStringLiteral("2147483647"));
        QCOMPARE(line("flag-true").value(2), QStringLiteral("1"));
        QCOMPARE(line("text").value(6), QStringLiteral("冀A12345"));
        QCOMPARE(line("memo-20000").value(7), longMemo());
        // The hex the exporter writes is upper case, so the expected photo bytes are turned into
        // upper-case hex.
        QCOMPARE(line("photo-raw").value(9), QString::fromLatin1(photo().toHex().toUpper()));
    }

    void values_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariant>("expected");
        // One row for each carinfo case, selected by its serial from the table the import names
        // carinfo, although the file spells it CarInfo.
        for (const Case& c : carCases())
            QTest::newRow(c.serial) << QStringLiteral("SELECT \"%1\" FROM carinfo WHERE 序列号 = '%2'").arg(QString::fromUtf8(c.column), QString::fromUtf8(c.serial))
                                    << c.expected;
        QTest::newRow("short-row-stored") << QStringLiteral("SELECT 编号 FROM carinfo WHERE 序列号 = 'short-row'") << QVariant(qint64(7));
        QTest::newRow("short-row-later-column") << QStringLiteral("SELECT 车号 FROM carinfo WHERE 序列号 = 'short-row'") << QVariant();
        QTest::newRow("short-row-later-flag") << QStringLiteral("SELECT 选择 FROM carinfo WHERE 序列号 = 'short-row'") << QVariant(qint64(0));
        QTest::newRow("datetime") << QStringLiteral("SELECT 时间 FROM YW_SMS WHERE 姓名 = 'a'") << QVariant(QStringLiteral("2024-03-05 13:30:15"));
        QTest::newRow("datetime-before-base-day") << QStringLiteral("SELECT 时间 FROM YW_SMS WHERE 姓名 = 'b'")
                                                  << QVariant(QStringLiteral("1899-12-29 06:00:00"));
        QTest::newRow("date-of-sms") << QStringLiteral("SELECT 日期 FROM YW_SMS WHERE 姓名 = 'b'") << QVariant(QStringLiteral("1899-12-29"));
        QTest::newRow("memo-null") << QStringLiteral("SELECT 信息 FROM YW_SMS WHERE 姓名 = 'b'") << QVariant();
        QTest::newRow("number-from-text") << QStringLiteral("SELECT 年龄 FROM DM_CYRY WHERE 序列号 = 'R1'") << QVariant(42.0);
        QTest::newRow("text-where-number-belongs") << QStringLiteral("SELECT 年龄 FROM DM_CYRY WHERE 序列号 = 'R2'") << QVariant();
        QTest::newRow("column-name-of-other-case") << QStringLiteral("SELECT IP FROM LOG WHERE 操作员 = '测试员'") << QVariant(QStringLiteral("10.0.0.9"));
        QTest::newRow("rights") << QStringLiteral("SELECT 权限 FROM USERS WHERE 序列号 = 'ADM'") << QVariant(QString(44, QLatin1Char('1')));
        QTest::newRow("password") << QStringLiteral("SELECT 口令 FROM USERS WHERE 序列号 = 'ADM'") << QVariant(QStringLiteral("pw"));
        // 修改档案 is not in the file's users table. The import must fill it: 允许 for the user whose
        // rights are all '1', 不允许 for the one whose rights are all '0'.
        QTest::newRow("edit-right-admin") << QStringLiteral("SELECT 修改档案 FROM USERS WHERE 序列号 = 'ADM'") << QVariant(QStringLiteral("允许"));
        QTest::newRow("edit-right-other") << QStringLiteral("SELECT 修改档案 FROM USERS WHERE 序列号 = 'U01'") << QVariant(QStringLiteral("不允许"));
    }

    void values()
    {
        QFETCH(QString, sql);
        QFETCH(QVariant, expected);
        const Stored s = storedValue(imported_, sql);
        switch (expected.typeId()) {
        // An invalid expected value means SQL NULL, not a missing row: storedValue returns
        // "missing" for no row, and that fails here.
        case QMetaType::UnknownType: QCOMPARE(s.type, QStringLiteral("null")); break;
        case QMetaType::QString: QCOMPARE(s.type, QStringLiteral("text")); QCOMPARE(s.value.toString(), expected.toString()); break;
        case QMetaType::LongLong: QCOMPARE(s.type, QStringLiteral("integer")); QCOMPARE(s.value.toLongLong(), expected.toLongLong()); break;
        case QMetaType::Double: // a whole amount is kept as an integer by the column's numeric affinity
            QVERIFY2(s.type == QStringLiteral("real") || s.type == QStringLiteral("integer"), qPrintable(s.type));
            QCOMPARE(s.value.toDouble(), expected.toDouble());
            break;
        default:
            QCOMPARE(s.type, QStringLiteral("blob"));
            QVERIFY(s.value.toByteArray() == expected.toByteArray());
        }
    }

    // Stored texts Access writes but the test writer does not: the compressed
    // form (FF FE, single bytes, a zero byte switching to two-byte characters).
    void compressedText()
    {
        // FF FE marks the compressed form. Single bytes follow (A, B) until a zero byte switches
        // to two-byte little-endian characters (2D 4E, 87 65). The next zero switches back to
        // single bytes for C.
        const QByteArray compressed = QByteArray("\xff\xfe" "AB", 4) + QByteArray("\x00", 1) + QByteArray("\x2d\x4e\x87\x65", 4) +
                                      QByteArray("\x00", 1) + QByteArray("C", 1);
        QCOMPARE(legacy::jetText(compressed.constData(), int(compressed.size())), QStringLiteral("AB中文C"));
        // Without the FF FE marker, the whole value is read as two-byte little-endian characters.
        const QByteArray plain("\x2d\x4e\x41\x00", 4);
        QCOMPARE(legacy::jetText(plain.constData(), int(plain.size())), QStringLiteral("中A"));
    }

    // Stored day numbers at the edges: half a day before the base day is its
    // noon, a time that rounds to midnight is the next day, and days outside
    // the years 1..9999 or not finite are refused.
    void dayNumbers_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("expected");
        // The day number 0 is 1899-12-30, and the fraction is a time of day counted forward from
        // the whole day: -0.5 is noon of that day, and -1.25 is 06:00 of the day before.
        QTest::newRow("base-day-noon") << -0.5 << QStringLiteral("1899-12-30 12:00:00");
        QTest::newRow("day-before-quarter") << -1.25 << QStringLiteral("1899-12-29 06:00:00");
        // 0.9999999 of a day is within a fraction of a second of midnight, so 1.9999999 becomes
        // the start of day 2, 1900-01-01.
        QTest::newRow("rounds-to-midnight") << 1.9999999 << QStringLiteral("1900-01-01 00:00:00");
        QTest::newRow("last-day") << 2958465.0 << QStringLiteral("9999-12-31 00:00:00");
        QTest::newRow("after-last-day") << 2958466.0 << QString();
        QTest::newRow("year-0") << -693594.0 << QString();
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QString();
    }

    void dayNumbers()
    {
        QFETCH(double, stored);
        QFETCH(QString, expected);
        // A refused day number gives no value, and that compares as an empty string.
        QCOMPARE(legacy::dateTimeText(stored).value_or(QString()), expected);
    }

    // A BMP in an OLE package becomes a JPEG of the same picture.
    void bmpBecomesJpeg()
    {
        const Stored s = storedValue(imported_, QStringLiteral("SELECT 照片1 FROM carinfo WHERE 序列号 = 'photo-bmp'"));
        QCOMPARE(s.type, QStringLiteral("blob"));
        QVERIFY(s.value.toByteArray().startsWith("\xff\xd8\xff"));
        QImage img;
        QVERIFY(img.loadFromData(s.value.toByteArray(), "JPEG"));
        QCOMPARE(img.size(), QSize(40, 30));
        // Three values count as photos: the raw JPEG, the one in an OLE package and the BMP. The
        // 5000 bytes of 'z' are not a picture and are not counted, and only the BMP is converted.
        QCOMPARE(report_.photos, 3);
        QCOMPARE(report_.converted, 1);
    }

    void report()
    {
        // 25 cases plus the short row and the BMP row make 27 carinfo rows.
        QCOMPARE(report_.rows(QStringLiteral("carinfo")), qint64(carCases().size() + 2));
        QCOMPARE(report_.rows(QStringLiteral("USERS")), 2);
        QCOMPARE(report_.rows(QStringLiteral("DM_RY")), 0);
        QVERIFY(report_.missingTables.contains(QStringLiteral("DM_RY")));
        QVERIFY(report_.missingTables.contains(QStringLiteral("DM_CWMX")));
        QVERIFY(!report_.missingTables.contains(QStringLiteral("USERS")));
        QCOMPARE(report_.skippedTables, QStringList{QStringLiteral("旧表")});
        QCOMPARE(report_.skippedColumns, QStringList{QStringLiteral("CarInfo.旧列")});
        // The one time of day dropped is 13:30 in the date-with-time case, whose date-only column
        // keeps just 2024-03-05.
        QCOMPARE(report_.timesDropped, 1);
        QCOMPARE(report_.cleared.size(), 5); // impossible date, money over, NaN, not a picture, text age
        QVERIFY(report_.lines().join(QLatin1Char('\n')).contains(QStringLiteral("carinfo 序列号 money-over，挂靠费")));
        // Missing tables are there, empty; the refused originals are in the log.
        QCOMPARE(storedValue(imported_, QStringLiteral("SELECT count(*) FROM DM_ZD")).value.toLongLong(), 0);
        // A cleared value is logged with its table, serial, column and original text, so the day
        // number 1e9 of date-impossible can be found in LOG afterwards.
        QCOMPARE(storedValue(imported_, QStringLiteral("SELECT count(*) FROM LOG WHERE 事件 LIKE '%carinfo 序列号 date-impossible 的“挂靠日期”原值“1000000000”%'"))
                     .value.toLongLong(), 1);
    }

    // The tool in its child process puts the new database in place of a
    // program folder's DB.mdb, a copy of the old one in 备份/ first.
    void toolReplacesProgramDatabase()
    {
        QTemporaryDir folder;
        const QString db = folder.filePath(QStringLiteral("DB.mdb"));
        QVERIFY(writeBytes(db, "old database"));
        legacy::ImportRunOptions o;
        // HB_IMPORT_TOOL is the tool's path, given at build time.
        o.tool = QStringLiteral(HB_IMPORT_TOOL);
        QStringList seen;
        // Records each table the child reports progress on. Returning true lets the import go on.
        o.progress = [&seen](const QString& table, qint64) { seen << table; return true; };
        const legacy::ImportOutcome r = legacy::runImport(access_, folder.path(), o);
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY(seen.contains(QStringLiteral("carinfo")));
        // The report text must include the line on the number of rows imported.
        QVERIFY(r.report.join(QLatin1Char('\n')).contains(QStringLiteral("导入的行数")));
        // The target is the folder, and the new database is written at its DB.mdb: 27 carinfo rows
        // replace the "old database" bytes.
        QCOMPARE(storedValue(db, QStringLiteral("SELECT count(*) FROM carinfo")).value.toLongLong(), qint64(carCases().size() + 2));
        const QStringList backups = QDir(folder.filePath(QStringLiteral("备份"))).entryList(QDir::Files);
        QCOMPARE(backups.size(), 1);
        // The backup holds the replaced file byte for byte.
        QCOMPARE(readAll(folder.filePath(QStringLiteral("备份/")) + backups[0]), QByteArray("old database"));
    }

    // Files that cannot be imported: refused with a clear message, the current
    // database byte for byte as it was and no temporary file left.
    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray good = write(layoutFile());
        // Not a Jet file at all: text repeated to a size well above one page.
        QTest::newRow("not-jet") << QByteArray("这不是数据库\n").repeated(1000) << QStringLiteral("不是 Access 数据库");
        QTest::newRow("zero-length") << QByteArray() << QStringLiteral("不是 Access 数据库");
        // A good file cut just past its middle, so the import finds it incomplete.
        QTest::newRow("cut-within-a-page") << good.left(good.size() / 2 + 100) << QStringLiteral("不完整");
        // Only the first four 4096-byte pages are kept, so the catalog's rows are missing.
        QTest::newRow("cut-before-the-catalog-rows") << good.left(4096 * 4) << QStringLiteral("已损坏");
        // The cut falls on a page boundary near the middle; for a file of 40 pages it keeps 20 ×
        // 4096 bytes. No particular message is checked for this case, only the common one.
        QTest::newRow("cut-at-a-later-page") << good.left(good.size() / 4096 / 2 * 4096) << QString();
        // A valid Jet file whose only table, Orders, is not one of the program's.
        QTest::newRow("no-layout-table") << write({{QStringLiteral("Orders"), {{QStringLiteral("No"), Type::Long}}, {{1}}}})
                                         << QStringLiteral("没有本程序的表");
        QByteArray jet3 = good;
        // One header byte is cleared; the import must refuse the file with a message that names
        // Jet 4.
        jet3[0x14] = 0;
        QTest::newRow("jet-3") << jet3 << QStringLiteral("Jet 4");
    }

    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString db = folder.filePath(QStringLiteral("DB.mdb"));
        const QString file = folder.filePath(QStringLiteral("old.mdb"));
        QVERIFY(writeBytes(db, "current database"));
        QVERIFY(writeBytes(file, content));
        legacy::ImportRunOptions o;
        o.tool = QStringLiteral(HB_IMPORT_TOOL);
        // A long silence limit, so a slow but working child is not taken for a hung one.
        o.silenceMs = 20000;
        // Here the target is the DB.mdb file itself. The folder must end up with exactly the two
        // files written at the start: no backup and no temporary file.
        const legacy::ImportOutcome r = legacy::runImport(file, db, o);
        QVERIFY(!r.ok);
        if (!message.isEmpty())
            QVERIFY2(r.message.contains(message), qPrintable(r.message));
        QVERIFY(r.message.contains(QStringLiteral("原有数据没有改变")));
        QCOMPARE(readAll(db), QByteArray("current database"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), (QStringList{QStringLiteral("DB.mdb"), QStringLiteral("old.mdb")}));
    }

    // A child that stops making progress (the reading library looping on a
    // damaged file) or crashes is reported as a damaged file.
    void childHangOrCrash_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("hang") << QByteArray("#!/bin/sh\necho '进度\tUSERS\t1'\nexec sleep 600\n") << QStringLiteral("没有进展");
        // The shell sends SIGSEGV to itself, so the child ends by a signal.
        QTest::newRow("crash") << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << QStringLiteral("异常退出");
    }

    void childHangOrCrash()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, message);
        QTemporaryDir folder;
        const QString tool = folder.filePath(QStringLiteral("tool.sh"));
        QVERIFY(writeBytes(tool, script));
        // Only the owner may read and run the script; without the run permission the tool cannot
        // be started at all.
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner));
        legacy::ImportRunOptions o;
        o.tool = tool;
        o.silenceMs = 1500;
        qint64 progressRows = 0;
        o.progress = [&progressRows](const QString&, qint64 rows) { progressRows = rows; return true; };
        const legacy::ImportOutcome r = legacy::runImport(access_, folder.filePath(QStringLiteral("DB.mdb")), o);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(QStringLiteral("已损坏")) && r.message.contains(message), qPrintable(r.message));
        // The failed run must not create the DB.mdb target.
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("DB.mdb"))));
        if (QTest::currentDataTag() == QByteArray("hang"))
            QCOMPARE(progressRows, 1);
    }

    // Cancelled (the child killed) in the middle: the current database as it
    // was, no temporary file left.
    void cancelLeavesDatabase()
    {
        QTemporaryDir folder;
        // 1000 rows of 30 KiB photos, about 30 MB, so the child is still working when the first
        // progress report cancels it.
        Table cars{QStringLiteral("carinfo"), {{QStringLiteral("序列号"), Type::Text, 10}, {QStringLiteral("照片1"), Type::Ole}}, {}};
        const QByteArray picture = jpegLike(30 * 1024, 7);
        for (int i = 0; i < 1000; ++i)
            cars.rows.push_back({QStringLiteral("C%1").arg(i), picture});
        const QString file = folder.filePath(QStringLiteral("big.mdb"));
        // layoutFile()[1] is the users table, so the file has a program table besides carinfo.
        QVERIFY(writeFile(file, {layoutFile()[1], cars}));
        const QString db = folder.filePath(QStringLiteral("DB.mdb"));
        QVERIFY(writeBytes(db, "current database"));
        legacy::ImportRunOptions o;
        o.tool = QStringLiteral(HB_IMPORT_TOOL);
        // Returning false on the first progress report asks the runner to cancel, which stops the
        // child mid-import.
        o.progress = [](const QString&, qint64) { return false; };
        const legacy::ImportOutcome r = legacy::runImport(file, folder.path(), o);
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(QStringLiteral("已取消")), qPrintable(r.message));
        QCOMPARE(readAll(db), QByteArray("current database"));
        for (const QString& f : QDir(folder.path()).entryList(QDir::Files))
            QVERIFY2(!f.contains(QStringLiteral(".tmp-")), qPrintable(f));
    }

    // Bytes flipped over the file: each run ends (imported or refused as
    // damaged); a refusal leaves the current database as it was.
    void flippedBytesEnd()
    {
        const QByteArray good = write(layoutFile());
        // A fixed seed, so every run flips the same bytes.
        QRandomGenerator gen(19);
        for (int round = 0; round < 6; ++round) {
            QByteArray bad = good;
            for (int i = 0; i < 8; ++i) {
                // Positions are chosen only after the first 4096 bytes, so the header page stays
                // as written. The value 1 + bounded(255) lies in 1..255, so each XOR changes the
                // byte.
                const int at = 4096 + gen.bounded(good.size() - 4096);
                bad[at] = char(bad[at] ^ char(1 + gen.bounded(255)));
            }
            QTemporaryDir folder;
            const QString db = folder.filePath(QStringLiteral("DB.mdb"));
            const QString file = folder.filePath(QStringLiteral("old.mdb"));
            QVERIFY(writeBytes(db, "current database"));
            QVERIFY(writeBytes(file, bad));
            legacy::ImportRunOptions o;
            o.tool = QStringLiteral(HB_IMPORT_TOOL);
            o.silenceMs = 20000;
            // The target is new.db, so DB.mdb must come through each round unchanged whether the
            // import succeeds or not. On a refusal, new.db must not exist.
            const legacy::ImportOutcome r = legacy::runImport(file, folder.filePath(QStringLiteral("new.db")), o);
            if (!r.ok) {
                QVERIFY2(!r.message.isEmpty(), "a refusal names its reason");
                QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("new.db"))));
            }
            QCOMPARE(readAll(db), QByteArray("current database"));
            for (const QString& f : QDir(folder.path()).entryList(QDir::Files))
                QVERIFY2(!f.contains(QStringLiteral(".tmp-")), qPrintable(f));
        }
    }
};

QTEST_MAIN(TestImport)
#include "test_import.moc"
