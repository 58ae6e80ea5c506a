// Which schema an opened database holds, and bringing it to the current one.
#include "data/schema.h"

#include "data/database.h"
#include "data/statement.h"

#include <QDate>
#include <algorithm>
#include <QHash>
#include <QList>
#include <sqlite3.h>

namespace hb {

namespace data::schema {
namespace {

// Runs statements as they stand: saved index and trigger texts must not pass
// through the translation of the program's own statements.
void run(Database& db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(db.handle(), text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        db.raise();
}

QString quotedName(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString quotedName(const char* name)
{
    return quotedName(QString::fromUtf8(name));
}

int userVersion(Database& db)
{
    Statement st(db, QStringLiteral("PRAGMA user_version"));
    return st.step() ? st.int64(0) : 0;
}

// The version 3 checks: calendar dates and times, numbers in range.
bool checkedSince3(Kind kind)
{
    return kind == Date || kind == DateTime || kind == Number || kind == Money;
}

QString kindText(Kind kind)
{
    switch (kind) {
    case Date:
        return QStringLiteral("日期");
    case DateTime:
        return QStringLiteral("日期时间");
    default:
        return QStringLiteral("数值");
    }
}

// Puts the current definition of a column in place of the one in a stored
// CREATE TABLE text: from the quoted name and type to the parenthesis that
// closes its CHECK. False when the text does not hold the column in the form
// this program writes (the column is then left as it is).
bool replaceColumn(QString& sql, const Col& c)
{
    const QString now = columnSql(c);
    const QString start = now.left(now.indexOf(QLatin1String(" CHECK (")) + 8);
    const int from = sql.indexOf(start);
    if (from < 0)
        return false;
    int depth = 0;
    QChar quote;
    for (qsizetype i = from + start.size() - 1; i < sql.size(); ++i) {
        const QChar ch = sql.at(i);
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char('(')) {
            ++depth;
        } else if (ch == QLatin1Char(')') && --depth == 0) {
            sql.replace(from, i + 1 - from, now);
            return true;
        }
    }
    return false;
}

// A value the current checks refuse, found while upgrading.
struct Refused {
    QString table;
    QString row; // "序列号 X" or "第 N 行"
    QString column;
    QString kind;
    QString value;
};

// Rebuilds one table with the current checks, by the steps SQLite gives for
// changing a table's definition: a new table from the stored definition with
// the checked columns rewritten; every row copied with its rowid, a value the
// new check refuses copied as NULL; the old table dropped, the new one given
// its name, its indexes and triggers made again. Returns the refused values.
QList<Refused> rebuild(Database& db, const TableDef& def)
{
    QString name;
    QString sql;
    {
        Statement st(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"));
        st.bind(1, QString::fromUtf8(def.name));
        if (!st.step())
            return {};
        name = st.text(0);
        sql = st.text(1);
    }
    QList<const Col*> changed;
    QHash<QString, const Col*> byName;
    for (const Col& c : def.cols) {
        if (checkedSince3(c.kind) && replaceColumn(sql, c)) {
            changed << &c;
            byName.insert(QString::fromUtf8(c.name), &c);
        }
    }
    if (changed.isEmpty())
        return {};

    const QString table = quotedName(name);
    bool hasSerial = false;
    for (const Col& c : def.cols)
        hasSerial = hasSerial || QString::fromUtf8(c.name) == QStringLiteral("序列号");
    QList<Refused> refused;
    for (const Col* c : std::as_const(changed)) {
        const QString col = quotedName(c->name);
        Statement st(db, QStringLiteral("SELECT %1, CASE WHEN typeof(%2) = 'blob' THEN '（二进制数据）' ELSE CAST(%2 AS TEXT) END "
                                        "FROM %3 WHERE NOT (%4) ORDER BY rowid")
                             .arg(hasSerial ? QStringLiteral("\"序列号\"") : QStringLiteral("rowid"), col, table, valueCheck(c->kind, col)));
        while (st.step()) {
            const QString row = hasSerial ? QStringLiteral("序列号 %1").arg(st.text(0)) : QStringLiteral("第 %1 行").arg(st.text(0));
            refused << Refused{name, row, QString::fromUtf8(c->name), kindText(c->kind), st.text(1)};
        }
    }

    QStringList again; // indexes and triggers, dropped with the table
    {
        Statement st(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index', 'trigger') AND tbl_name = ?1 AND sql IS NOT NULL"));
        st.bind(1, name);
        while (st.step())
            again << st.text(0);
    }
    QStringList into;
    QStringList from;
    {
        Statement st(db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
        st.bind(1, name);
        while (st.step()) {
            const QString col = quotedName(st.text(0));
            into << col;
            const Col* c = byName.value(st.text(0));
            from << (c ? QStringLiteral("CASE WHEN %1 THEN %2 END").arg(valueCheck(c->kind, col), col) : col);
        }
    }
    const QString rebuilt = quotedName(QStringLiteral("hb_rebuild_") + name);
    run(db, QStringLiteral("CREATE TABLE %1 %2").arg(rebuilt, sql.mid(sql.indexOf(QLatin1Char('(')))));
    run(db, QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %3 FROM %4 ORDER BY rowid")
                .arg(rebuilt, into.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")), table));
    run(db, QStringLiteral("DROP TABLE %1").arg(table));
    run(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, table));
    for (const QString& s : std::as_const(again))
        run(db, s);
    return refused;
}

// While tables are renamed, views and triggers are left as they are: they
// name the table, which keeps its name once the rebuild is done.
class LegacyRename {
public:
    explicit LegacyRename(Database& db) : db_(db) { run(db_, QStringLiteral("PRAGMA legacy_alter_table = ON")); }
    ~LegacyRename() { sqlite3_exec(db_.handle(), "PRAGMA legacy_alter_table = OFF", nullptr, nullptr, nullptr); }
    LegacyRename(const LegacyRename&) = delete;
    LegacyRename& operator=(const LegacyRename&) = delete;

private:
    Database& db_;
};

// Version 3: every table with date, time or number columns is rebuilt with the
// new checks. A value they refuse is cleared in its row (a database must pass
// its own checks, which the integrity check at every start verifies), written
// with its row and column into the operation log, and listed for the user.
QStringList tightenChecks(Database& db)
{
    QList<Refused> refused;
    {
        LegacyRename legacy(db);
        for (const TableDef& t : tables())
            refused << rebuild(db, t);
    }
    if (refused.isEmpty())
        return {};
    Statement log(db, QStringLiteral("INSERT INTO LOG (日期, IP, 部门, 操作员, 事件) VALUES (?1, '', '', '系统', ?2)"));
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QStringList lines;
    const int shown = 20;
    for (const Refused& r : std::as_const(refused)) {
        log.bind(1, today);
        log.bind(2, QStringLiteral("数据库升级到第 %1 版：%2 %3 的“%4”原值“%5”不是有效的%6，已清空")
                        .arg(QString::number(Version), r.table, r.row, r.column, r.value, r.kind));
        log.step();
        log.reset();
        if (lines.size() < shown)
            lines << QStringLiteral("%1 %2，%3：%4").arg(r.table, r.row, r.column, r.value);
    }
    if (refused.size() > shown)
        lines << QStringLiteral("……另有 %1 个，见操作日志").arg(refused.size() - shown);
    return {QStringLiteral("数据库已升级到第 %1 版。下列 %2 个值不是有效的日期、时间或数值（数值的范围是 ±%3，金额 ±%4），"
                           "已清空，原值记在操作日志里：\n%5")
                .arg(QString::number(Version), QString::number(refused.size()), QString::number(NumberLimit, 'f', 0),
                     QString::number(MoneyLimit, 'f', 0), lines.join(QLatin1Char('\n')))};
}

// Version 4: the reminders' date tests read indexes, and the affiliation
// reminder finds the affiliation end that the vehicle windows wrote into
// 挂靠到期日期 while 挂靠到期 was left empty; the repayment reminder shows
// the loan date 消费贷款日期 as 借款日期 in the same way.
void remindDates(Database& db)
{
    for (const QString& sql : reminderIndexStatements())
        run(db, QString(sql).replace(QStringLiteral("CREATE INDEX"), QStringLiteral("CREATE INDEX IF NOT EXISTS")));
    const QString fill = QStringLiteral("UPDATE carinfo SET \"%1\" = \"%2\" WHERE (\"%1\" IS NULL OR \"%1\" <= '1900-01-01') AND \"%2\" > '1900-01-01'");
    run(db, fill.arg(QStringLiteral("挂靠到期"), QStringLiteral("挂靠到期日期")));
    run(db, fill.arg(QStringLiteral("借款日期"), QStringLiteral("消费贷款日期")));
}

} // namespace

Inspection inspect(Database& db)
{
    const int version = userVersion(db);
    if (version > Version)
        throw DataError(QStringLiteral("数据库由较新版本的程序建立（数据库版本 %1，本程序只能使用到版本 %2），请换用新版本的程序")
                            .arg(version)
                            .arg(Version));
    int objects = 0;
    QStringList names;
    {
        Statement st(db, QStringLiteral("SELECT type, name FROM sqlite_master"));
        while (st.step()) {
            ++objects;
            if (st.text(0) == QLatin1String("table"))
                names << st.text(1).toLower();
        }
    }
    if (objects == 0)
        return {Content::Empty, {}};
    QStringList missing;
    int required = 0;
    for (const TableDef& t : tables()) {
        if (t.since > std::max(version, 1))
            continue; // added by an upgrade still to come
        ++required;
        if (!names.contains(QString::fromUtf8(t.name).toLower()))
            missing << QString::fromUtf8(t.name);
    }
    if (missing.size() == required)
        throw DataError(QStringLiteral("这不是本程序的数据库，其中没有本程序的任何数据表"));
    if (version == Version)
        return {Content::Current, missing};
    return {version == 0 ? Content::Unversioned : Content::Earlier, missing};
}

QStringList ensure(Database& db, const Inspection& found)
{
    const Content content = found.content;
    if (content != Content::Empty && content != Content::Earlier && found.missing.isEmpty())
        return {};
    QStringList notices;
    Transaction t(db);
    if (content == Content::Empty) {
        for (const QString& sql : createStatements())
            db.exec(sql);
    } else {
        // A table dropped by hand (in the SQL console, say) is made again,
        // empty, before an upgrade that may read it; the user is told which.
        if (!found.missing.isEmpty()) {
            for (const QString& table : found.missing)
                for (const QString& sql : tableStatements(table.toUtf8().constData()))
                    run(db, sql);
            notices << QStringLiteral("数据库中缺少数据表 %1，已建立为空表（表中原有的数据已不存在，如需要请换上备份的数据库）。")
                           .arg(found.missing.join(QStringLiteral("、")));
        }
    }
    if (content == Content::Earlier) {
        const int from = userVersion(db);
        try {
            if (from < 2) {
                run(db, QStringLiteral("DROP INDEX IF EXISTS \"ix_carinfo_编号\""));
                run(db, vehicleOrderIndexSql());
            }
            if (from < 3)
                notices << tightenChecks(db);
            if (from < 4)
                remindDates(db);
            if (from == 5) {
                run(db, QStringLiteral("DROP INDEX IF EXISTS \"ux_YW_TX_notice\""));
                run(db, noticeKeyIndexSql());
            }
            // Tables added by a later version, made as the current version
            // makes them (after the rebuilds above, which they need not).
            for (const TableDef& table : tables())
                if (table.since > std::max(from, 1))
                    for (const QString& sql : laterTableStatements(table))
                        run(db, sql);
            run(db, QStringLiteral("PRAGMA user_version = %1").arg(Version));
        } catch (const DataError& e) {
            throw DataError(QStringLiteral("数据库从版本 %1 升级到版本 %2 时出错（%3）").arg(from).arg(Version).arg(e.text()));
        }
    }
    t.commit();
    db.forgetSchema();
    return notices;
}

} // namespace data::schema

} // namespace hb
