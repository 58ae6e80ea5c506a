/*
 * Keeps a pending numbering reset as a marker row in HB_PENDING. Marking creates the table if
 * needed and inserts the marker at most once. Applying it writes config.ini first and deletes the
 * marker second. A failure between the two steps leaves the marker in place, so a later call
 * writes bh again.
 */
#include "app/numbering.h"

#include "app/inifile.h"
#include "data/database.h"
#include "data/statement.h"

namespace hb {

namespace {
// Text of the marker row; every statement binds this same text.
const char* const Task = "bh=10000";
} // namespace

void markNumberingReset(data::Database& db)
{
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS HB_PENDING (任务 TEXT PRIMARY KEY)"));
    // once only, in words both engines know
    data::Statement st(db, QStringLiteral("INSERT INTO HB_PENDING (任务) SELECT CAST(? AS TEXT) "
                                          "WHERE NOT EXISTS (SELECT 1 FROM HB_PENDING WHERE 任务 = ?)"));
    // The query has two positional placeholders, one in the insert and one in the NOT EXISTS test,
    // so the same text is bound twice.
    st.bind(1, QString::fromLatin1(Task));
    st.bind(2, QString::fromLatin1(Task));
    st.run();
}

bool applyNumberingReset(data::Database& db, IniFile& settings)
{
    // With no HB_PENDING table, nothing was recorded: returns false and leaves the settings
    // untouched.
    if (!db.isOpen() || db.columns(QStringLiteral("HB_PENDING")).isEmpty())
        return false;
    {
        data::Statement st(db, QStringLiteral("SELECT count(*) FROM HB_PENDING WHERE 任务 = ?"));
        st.bind(1, QString::fromLatin1(Task));
        if (!st.step() || st.int64(0) == 0)
            return false;
    }
    // If this write throws, the delete below never runs and the marker stays for the next start.
    settings.write(QStringLiteral("UserInfo"), QStringLiteral("bh"), QStringLiteral("10000"));
    try {
        data::Statement st(db, QStringLiteral("DELETE FROM HB_PENDING WHERE 任务 = ?"));
        st.bind(1, QString::fromLatin1(Task));
        st.run();
    } catch (const data::DataError&) {
        // A read-only database keeps the record; writing bh again is harmless.
    }
    return true;
}

} // namespace hb
