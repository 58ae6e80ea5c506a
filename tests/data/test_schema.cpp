// Opening a database file: what an earlier version of the program made is
// brought up to date without touching the records; a database of another
// program is left as it is.
#include "data/database.h"
#include "data/schema.h"

#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

namespace {

QStringList rows(data::Database& db, const char* sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("error")};
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

// A database as another version or program left it: a new one changed by
// the statements.
void makeDatabase(const QString& file, const QStringList& statements)
{
    data::Database db;
    db.open(file);
    for (const QString& sql : statements)
        db.exec(sql);
}

const QStringList orderIndex = {"编号", "姓名", "车号", "挂车号", "车型", "发动机号", "车架号", "车架号挂"};

} // namespace

class TestSchema : public QObject {
    Q_OBJECT

private slots:
    void newDatabaseHasTheCurrentSchema()
    {
        QTemporaryDir dir;
        data::Database db;
        db.open(dir.filePath(QStringLiteral("DB.mdb")));
        QCOMPARE(rows(db, "PRAGMA user_version"), QStringList{QString::number(data::schema::Version)});
        QCOMPARE(rows(db, "SELECT name FROM pragma_index_info('ix_carinfo_编号')"), orderIndex);
    }

    void earlierVersionIsBroughtUpToDate()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        // As the first version left it: the archive number indexed alone.
        makeDatabase(file, {QStringLiteral("DROP INDEX \"ix_carinfo_编号\""),
                            QStringLiteral("CREATE INDEX \"ix_carinfo_编号\" ON carinfo (\"编号\")"),
                            QStringLiteral("PRAGMA user_version = 1"),
                            QStringLiteral("INSERT INTO carinfo (序列号, 编号, 姓名) VALUES ('261212ABCD', 10000, '张三')")});
        data::Database db;
        db.open(file);
        QCOMPARE(rows(db, "PRAGMA user_version"), QStringList{QString::number(data::schema::Version)});
        QCOMPARE(rows(db, "SELECT name FROM pragma_index_info('ix_carinfo_编号')"), orderIndex);
        QCOMPARE(rows(db, "SELECT 姓名 FROM carinfo"), QStringList{"张三"});
    }

    void otherDatabaseIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("DB.mdb"));
        makeDatabase(file, {QStringLiteral("DROP INDEX \"ix_carinfo_编号\""), QStringLiteral("PRAGMA user_version = 0")});
        data::Database db;
        db.open(file);
        QCOMPARE(rows(db, "PRAGMA user_version"), QStringList{"0"});
        QVERIFY(rows(db, "SELECT name FROM pragma_index_info('ix_carinfo_编号')").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
