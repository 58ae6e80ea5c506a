/*
 * Copies an Access database of the program's layout into a fresh database file of the current
 * schema. importAccess matches file tables to layout tables by name, ignoring case. Inside one
 * transaction on a temporary file beside the target, it empties every layout table and runs
 * Import::table for each one. Import::table maps the columns; a reader thread then converts rows
 * and hands them over in blocks through a RowChannel while the calling thread inserts them.
 * Refused values are written to LOG and to the report, and the file is then synced and put in
 * place of the target.
 */
#include "legacy/importer.h"

#include "data/backups.h"
#include "data/database.h"
#include "data/display.h"
#include "data/money.h"
#include "data/schema.h"
#include "data/statement.h"
#include "legacy/accessfile.h"
#include "legacy/convert.h"
#include "legacy/rowchannel.h"
#include "platform/fileops.h"
#include "util/error.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <optional>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace hb::legacy {

using data::schema::Kind;

namespace {

constexpr qint64 ProgressMs = 200; // a progress report at least this often while rows are written
// A block is pushed once it holds this many rows; the last, shorter block goes when the reading
// ends.
constexpr size_t BlockRows = 32;     // rows handed between the threads at once

// A converted value, or a refusal with the original for the report.
struct Converted {
    QVariant value;
    // The value was not accepted. It is stored as value holds it: NULL for every kind but Flag.
    bool refused = false;
    bool converted = false; // a picture converted to JPEG
    bool timeDropped = false;
};

// Formats the stored value for the log. A binary value becomes its byte count and Money is shown
// in units with four decimals (123450 gives 12.3450). Real and DateTime use 17 significant digits
// so the stored number is kept.
QString original(const QVariant& v, JetKind kind)
{
    switch (kind) {
    case JetKind::Binary: return QStringLiteral("%1 字节的二进制数据").arg(v.toByteArray().size());
    case JetKind::Money: return QString::number(v.toLongLong() / 10000.0, 'f', 4);
    case JetKind::Real:
    case JetKind::DateTime: return QString::number(v.toDouble(), 'g', 17);
    default: return v.toString();
    }
}

QString kindName(Kind k)
{
    switch (k) {
    case Kind::Date: return QStringLiteral("日期");
    case Kind::DateTime: return QStringLiteral("日期时间");
    case Kind::Number: return QStringLiteral("数值");
    case Kind::Money: return QStringLiteral("金额");
    case Kind::Flag: return QStringLiteral("是/否值");
    case Kind::Integer: return QStringLiteral("整数");
    case Kind::Image: return QStringLiteral("图片");
    default: return QStringLiteral("文本");
    }
}

// The stored value as a number. Bool gives 1 or 0 and DateTime its day number. The result is empty
// for Binary, Other, and text that is not a number after trimming.
std::optional<double> numberOf(const QVariant& v, JetKind kind)
{
    switch (kind) {
    case JetKind::Bool: return v.toBool() ? 1.0 : 0.0;
    case JetKind::Integer: return double(v.toLongLong());
    case JetKind::Money: return data::money::amount(v.toLongLong());
    case JetKind::Real:
    case JetKind::DateTime: return v.toDouble();
    case JetKind::Text: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

Converted convert(Kind kind, JetKind from, const QVariant& v)
{
    Converted out;
    // NULL stays NULL and is never refused; only a Flag column turns it into 0.
    if (!v.isValid()) {
        if (kind == Kind::Flag)
            out.value = qint64(0);
        return out;
    }
    // Blank text going into a date, number, integer or flag column becomes NULL (0 for Flag) and
    // is not refused.
    const bool blankText = from == JetKind::Text && v.toString().trimmed().isEmpty();
    switch (kind) {
    case Kind::Text:
    case Kind::Memo:
        switch (from) {
        case JetKind::Text: out.value = v.toString(); break;
        case JetKind::Bool: out.value = v.toBool() ? QStringLiteral("是") : QStringLiteral("否"); break;
        case JetKind::DateTime: {
            // A stored date becomes text with a time only when it has one: 1.0 gives 1899-12-31
            // and 1.5 gives 1899-12-31 12:00:00.
            const auto t = hasTime(v.toDouble()) ? dateTimeText(v.toDouble()) : dateText(v.toDouble());
            if (t) out.value = *t; else out.refused = true;
            break;
        }
        case JetKind::Binary:
        case JetKind::Other: out.refused = true; break;
        // The kinds left here are Integer, Money and Real, for which numberOf always returns a
        // number.
        default: out.value = data::display::text(QVariant(*numberOf(v, from))); break;
        }
        return out;
    case Kind::Date:
    case Kind::DateTime: {
        if (blankText)
            return out;
        std::optional<QString> t;
        // A Real is read as a day number too. Any other stored kind, such as Integer, leaves t
        // empty and is refused.
        if (from == JetKind::DateTime || from == JetKind::Real) {
            const double d = v.toDouble();
            t = kind == Kind::Date ? dateText(d) : dateTimeText(d);
            out.timeDropped = kind == Kind::Date && t && hasTime(d);
        } else if (from == JetKind::Text) {
            const QString s = v.toString().trimmed();
            if (kind == Kind::Date) {
                QDate d = data::display::parseDate(s);
                if (!d.isValid())
                    d = QDate::fromString(s, QStringLiteral("yyyy/M/d"));
                if (d.isValid() && d.year() >= 1)
                    t = data::display::date(d);
            } else {
                const QDateTime d = data::display::parseDateTime(s);
                if (d.isValid() && d.date().year() >= 1)
                    t = data::display::dateTime(d);
            }
        }
        if (t) out.value = *t; else out.refused = true;
        return out;
    }
    case Kind::Number:
    case Kind::Money: {
        if (blankText)
            return out;
        const double limit = kind == Kind::Money ? data::schema::MoneyLimit : data::schema::NumberLimit;
        if (from == JetKind::Money) {
            const qint64 units = v.toLongLong();
            // Money stays in ten-thousandths for the range test, so the limit is scaled up instead
            // of the value being converted first.
            if (double(std::llabs(units)) <= limit * 10000.0) out.value = data::money::amount(units); else out.refused = true;
            return out;
        }
        const auto d = numberOf(v, from);
        if (d && std::isfinite(*d) && std::fabs(*d) <= limit) out.value = *d; else out.refused = true;
        return out;
    }
    case Kind::Flag: {
        const auto d = numberOf(v, from);
        out.value = qint64(d && *d != 0 ? 1 : 0);
        // A Flag is never NULL: text that is not a number is stored as 0 and still reported as
        // refused.
        out.refused = !d && !blankText;
        return out;
    }
    case Kind::Integer: {
        if (blankText)
            return out;
        const auto d = numberOf(v, from);
        // Only whole numbers below 9e15 in magnitude are taken, a range in which a double holds
        // every integer exactly; 2.5 is refused.
        if (d && std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9e15) out.value = qint64(*d); else out.refused = true;
        return out;
    }
    case Kind::Image: {
        if (from != JetKind::Binary) {
            out.refused = true;
            return out;
        }
        const QByteArray stored = v.toByteArray();
        // An empty binary value is stored as NULL without a refusal.
        if (stored.isEmpty())
            return out;
        const QByteArray picture = pictureOf(stored);
        if (picture.isEmpty()) {
            out.refused = true;
            return out;
        }
        // A re-encoded picture also starts with the JPEG signature. What marks it as converted is
        // that its first 64 bytes do not appear in the stored value.
        out.converted = !picture.startsWith(QByteArray("\xff\xd8\xff", 3)) || !stored.contains(picture.left(64));
        out.value = picture;
        return out;
    }
    }
    return out;
}

// Repeats the last progress report while the new database is committed
// and synced (work in which the reading library takes no part), so that a
// long sync of a large file is not taken for a stalled import.
class Heartbeat {
public:
    // The thread holds progress by reference, so the caller's function must outlive the Heartbeat.
    // With an empty progress no thread starts.
    Heartbeat(const ImportProgress& progress, const QString& table, qint64 rows)
    {
        if (!progress)
            return;
        thread_ = std::thread([this, &progress, table, rows] {
            std::unique_lock<std::mutex> lock(m_);
            // wait_for returns false on each timeout while stop_ is unset, which triggers another
            // report; it returns true once the destructor sets stop_.
            while (!done_.wait_for(lock, std::chrono::milliseconds(ProgressMs), [this] { return stop_; }))
                progress(table, rows);
        });
    }
    // stop_ is set under the lock so the waiting thread cannot miss it between its test and its
    // wait.
    ~Heartbeat()
    {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        done_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    Heartbeat(const Heartbeat&) = delete;
    Heartbeat& operator=(const Heartbeat&) = delete;

private:
    std::mutex m_;
    std::condition_variable done_;
    bool stop_ = false;
    std::thread thread_;
};

struct Refused {
    QString table, row, column, value, kind;
};

QString quoted(const QString& name)
{
    // Identifier quoting with inner quotes doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

class Import {
public:
    Import(const AccessFile& file, data::Database& db, const ImportProgress& progress, ImportReport& report)
        : file_(file), db_(db), progress_(progress), report_(report) {}
    void table(const data::schema::TableDef& def, const QString& fileTable);
    // Filled by the reader thread during table(), and read by importAccess after every table is
    // done.
    QList<Refused> refused;

private:
    const AccessFile& file_;
    data::Database& db_;
    const ImportProgress& progress_;
    ImportReport& report_;
};

void Import::table(const data::schema::TableDef& def, const QString& fileTable)
{
    const QString name = QString::fromUtf8(def.name);
    std::vector<data::schema::Col> cols;
    if (def.keyColumn)
        cols.push_back({def.keyColumn, Kind::Integer});
    for (const data::schema::Col& c : def.cols)
        cols.push_back(c);

    const std::vector<JetColumn> jet = file_.columns(fileTable);
    std::vector<int> target(jet.size(), -1); // schema column of each file column
    QStringList names, params;
    int serial = -1;
    bool hasEditRight = false;
    // Each file column goes to the first schema column with the same name (ignoring case) that is
    // not taken yet. A second file column with that name is reported as skipped. Placeholders are
    // numbered in the order names grows, which is also the order in which the reader pushes
    // values.
    for (size_t j = 0; j < jet.size(); ++j) {
        for (size_t c = 0; c < cols.size(); ++c) {
            const QString cn = QString::fromUtf8(cols[c].name);
            if (cn.compare(jet[j].name, Qt::CaseInsensitive) == 0 && !names.contains(cn)) {
                target[j] = int(c);
                names << quoted(cn);
                params << QStringLiteral("?%1").arg(names.size());
                // When the file has this column, its value names rows in the refusal report;
                // otherwise rows are named by their 1-based read count.
                if (cn == QStringLiteral("序列号"))
                    serial = int(j);
                hasEditRight = hasEditRight || cn == QStringLiteral("修改档案");
                break;
            }
        }
        if (target[j] < 0)
            report_.skippedColumns << QStringLiteral("%1.%2").arg(fileTable, jet[j].name);
    }
    qint64 count = 0;
    // With no column in common, the table's rows are never read and count stays 0.
    if (!names.isEmpty()) {
        data::Statement insert(db_, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(quoted(name), names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
        // A second thread reads the file and converts each row into the
        // values to store, while this one writes the rows before them.
        RowChannel channel;
        std::thread reader([&] {
            try {
                qint64 read = 0;
                RowBlock block;
                // Returning false ends readRows. Once the writer has stopped, push fails and the
                // reading stops at the next full block.
                file_.readRows(fileTable, [&](const JetRow& row) {
                    ++read;
                    ValueRow values;
                    values.reserve(size_t(names.size()));
                    for (size_t j = 0; j < jet.size(); ++j) {
                        if (target[j] < 0)
                            continue;
                        const data::schema::Col& col = cols[size_t(target[j])];
                        Converted v = convert(col.kind, jet[j].kind, row[j]);
                        if (v.refused)
                            refused << Refused{name,
                                               serial >= 0 ? QStringLiteral("序列号 %1").arg(row[size_t(serial)].toString())
                                                           : QStringLiteral("第 %1 行").arg(read),
                                               QString::fromUtf8(col.name), original(row[j], jet[j].kind), kindName(col.kind)};
                        // A picture is counted only when its value is not NULL, so refused or
                        // empty pictures are not.
                        if (col.kind == Kind::Image && v.value.isValid())
                            ++report_.photos;
                        report_.converted += v.converted ? 1 : 0;
                        report_.timesDropped += v.timeDropped ? 1 : 0;
                        values.push_back(std::move(v.value));
                    }
                    block.push_back(std::move(values));
                    if (block.size() < BlockRows)
                        return true;
                    const bool more = channel.push(std::move(block));
                    block = RowBlock();
                    return more;
                });
                // Hands over the last partial block, then marks the end so that pop can return
                // false once everything is drained.
                if (!block.empty())
                    channel.push(std::move(block));
                channel.finish();
            } catch (...) {
                // A read failure reaches the writer: pop rethrows it after the blocks already
                // pushed have been taken.
                channel.finish(std::current_exception());
            }
        });
        // However the writing ends, the reader is stopped and waited for.
        struct Join {
            RowChannel& channel;
            std::thread& thread;
            ~Join()
            {
                channel.stop();
                thread.join();
            }
        } join{channel, reader};
        QElapsedTimer sinceReport;
        sinceReport.start();
        RowBlock block;
        // pop returns false once the reader has finished and every block is written; a reader
        // failure is rethrown here and leaves through Join.
        while (channel.pop(block)) {
            for (const ValueRow& values : block) {
                for (size_t p = 0; p < values.size(); ++p)
                    insert.bindKept(int(p) + 1, values[p]);
                insert.run();
                insert.reset();
                ++count;
                // Progress is reported at most once every ProgressMs while rows are written; the
                // final count is reported after the loop.
                if (progress_ && sinceReport.elapsed() >= ProgressMs) {
                    progress_(name, count);
                    sinceReport.restart();
                }
            }
        }
    }
    // When the file's USERS table had no 修改档案 column, the row whose 助记码 is 'admin' gets 允许 and
    // every other row gets 不允许.
    if (name == QStringLiteral("USERS") && !hasEditRight)
        data::Statement(db_, QStringLiteral("UPDATE USERS SET 修改档案 = CASE WHEN 助记码 = 'admin' THEN '允许' ELSE '不允许' END")).run();
    report_.tables.push_back({name, count});
    if (progress_)
        progress_(name, count);
}

} // namespace

// Returns the rows carried over for a layout table, or -1 for a name not in the report.
qint64 ImportReport::rows(const QString& table) const
{
    for (const Count& c : tables)
        if (c.table == table)
            return c.rows;
    return -1;
}

QStringList ImportReport::lines() const
{
    QStringList l;
    QStringList counts;
    for (const Count& c : tables)
        counts << QStringLiteral("%1 %2 行").arg(c.table).arg(c.rows);
    l << QStringLiteral("导入的行数：%1").arg(counts.join(QStringLiteral("，")));
    l << QStringLiteral("照片：%1 张（其中 %2 张由其他格式转换为 JPEG）").arg(photos).arg(converted);
    if (timesDropped)
        l << QStringLiteral("日期列中的 %1 个值带有时间，只保留了日期").arg(timesDropped);
    if (!missingTables.isEmpty())
        l << QStringLiteral("文件中没有的表（已建立为空表）：%1").arg(missingTables.join(QStringLiteral("、")));
    if (!skippedTables.isEmpty())
        l << QStringLiteral("未导入的表（本程序没有）：%1").arg(skippedTables.join(QStringLiteral("、")));
    if (!skippedColumns.isEmpty())
        l << QStringLiteral("未导入的列（本程序没有）：%1").arg(skippedColumns.join(QStringLiteral("、")));
    if (cleared.isEmpty()) {
        l << QStringLiteral("清空的值：无");
    } else {
        l << QStringLiteral("下列 %1 个值不是有效的值，已清空（原值见操作日志）：").arg(cleared.size());
        // At most 20 cleared values are listed. With 25, twenty lines follow and one more line
        // counts the other 5.
        const int shown = 20;
        for (int i = 0; i < cleared.size() && i < shown; ++i)
            l << QStringLiteral("  ") + cleared[i];
        if (cleared.size() > shown)
            l << QStringLiteral("  ……另有 %1 个").arg(cleared.size() - shown);
    }
    l << QStringLiteral("用时：%1 秒").arg(QString::number(milliseconds / 1000.0, 'f', 1));
    return l;
}

ImportReport importAccess(const QString& accessFile, const QString& target, const ImportProgress& progress)
{
    QElapsedTimer timer;
    timer.start();
    AccessFile file(accessFile);
    const QStringList fileTables = file.tables();

    ImportReport report;
    // Each layout table takes the first file table with its name, ignoring case. A later file
    // table with the same name is listed as skipped, like any unknown table.
    QHash<QString, QString> matched; // layout name -> file name
    for (const QString& t : fileTables) {
        bool known = false;
        for (const auto& def : data::schema::tables()) {
            const QString name = QString::fromUtf8(def.name);
            if (name.compare(t, Qt::CaseInsensitive) == 0 && !matched.contains(name)) {
                matched.insert(name, t);
                known = true;
                break;
            }
        }
        if (!known)
            report.skippedTables << t;
    }
    if (matched.isEmpty())
        throw Error(QStringLiteral("所选 Access 数据库中没有本程序的表（如 carinfo、USERS），不能导入"));

    // The last report, repeated while the new database is synced.
    QString lastTable;
    qint64 lastRows = 0;
    // tracked forwards each report and keeps the last one for the Heartbeat to repeat. It captures
    // locals by reference and is used only within this call.
    ImportProgress tracked;
    if (progress)
        tracked = [&](const QString& table, qint64 rows) {
            lastTable = table;
            lastRows = rows;
            progress(table, rows);
        };
    const QString temp = data::backups::temporaryBeside(target);
    try {
        // Declared before db, so it is destroyed after the database object. It keeps reporting
        // through close, sync and replace until this block is left.
        std::optional<Heartbeat> beat;
        data::Database db;
        db.open(temp);
        // Written once, from start to end: the pages are not read back
        // through a memory map (which would hold the whole file resident).
        db.exec(QStringLiteral("PRAGMA mmap_size = 0"));
        // The new file is thrown away on any failure and synced whole before
        // it replaces anything: it needs no journal and no syncs of its own.
        db.exec(QStringLiteral("PRAGMA journal_mode = OFF"));
        db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        {
            // All deletes, inserts and log rows share one transaction. Clearing sqlite_sequence
            // resets the AUTOINCREMENT counters along with the emptied tables.
            data::Transaction tx(db);
            for (const auto& def : data::schema::tables())
                data::Statement(db, QStringLiteral("DELETE FROM %1").arg(quoted(QString::fromUtf8(def.name)))).run();
            data::Statement(db, QStringLiteral("DELETE FROM sqlite_sequence")).run();
            Import import(file, db, tracked, report);
            for (const auto& def : data::schema::tables()) {
                const QString name = QString::fromUtf8(def.name);
                if (matched.contains(name)) {
                    import.table(def, matched.value(name));
                } else {
                    report.missingTables << name;
                    report.tables.push_back({name, 0});
                }
            }
            data::Statement log(db, QStringLiteral("INSERT INTO LOG (日期, IP, 部门, 操作员, 事件) VALUES (?1, '', '', '系统', ?2)"));
            const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
            const QString source = QFileInfo(accessFile).fileName();
            for (const Refused& r : std::as_const(import.refused)) {
                log.bind(1, today);
                log.bind(2, QStringLiteral("导入 Access 数据库 %1：%2 %3 的“%4”原值“%5”不是有效的%6，已清空")
                                .arg(source, r.table, r.row, r.column, r.value, r.kind));
                log.run();
                log.reset();
                report.cleared << QStringLiteral("%1 %2，%3：%4").arg(r.table, r.row, r.column, r.value);
            }
            // Set here so the summary in the log carries the time so far; it is set again at the
            // end for the returned report.
            report.milliseconds = timer.elapsed();
            log.bind(1, today);
            log.bind(2, QStringLiteral("导入 Access 数据库 %1。%2").arg(source, report.lines().join(QStringLiteral("；"))));
            log.run();
            // Started just before commit, repeating the last table and row count that tracked
            // recorded.
            beat.emplace(progress, lastTable, lastRows);
            tx.commit();
        }
        db.close();
        const std::string t = QFile::encodeName(temp).toStdString();
        // The closed file is synced, and only then renamed over the target; a failure in either
        // step becomes an Error with the platform's message.
        platform::Status st = platform::syncFile(t);
        if (st)
            st = platform::replaceFile(t, QFile::encodeName(target).toStdString());
        if (!st)
            throw Error(QStringLiteral("不能写入新的数据库 %1：%2").arg(target, QString::fromLocal8Bit(st.message.c_str())));
    } catch (...) {
        // On any failure, including the Error thrown above, the temporary file and its companion
        // files are removed before the exception is rethrown.
        data::backups::removeWithCompanions(temp);
        throw;
    }
    report.milliseconds = timer.elapsed();
    return report;
}

} // namespace hb::legacy
