#pragma once
// The rows a statement gives, read straight through sqlite3 (not through the
// program's data layer), for checking what a database file holds.
#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace hb {

// Each row's columns joined by "|"; {"error"} when the statement does not
// compile.
inline QStringList sqlRows(sqlite3* db, const char* sql)
{
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("error")};
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cols;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        out << cols.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return out;
}

} // namespace hb
