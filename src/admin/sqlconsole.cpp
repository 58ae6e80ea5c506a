#include "admin/sqlconsole.h"

#include "data/database.h"
#include "data/dialect.h"
#include "data/query.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace hb {

QStringList SqlConsole::statements(const QString& sql)
{
    // Cut at every ";" and join pieces until the engine calls the text a
    // complete statement: a ";" in a quoted text or inside a trigger does
    // not end it.
    QStringList out;
    QString pending;
    const QStringList pieces = sql.split(QLatin1Char(';'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        pending += pieces[i];
        if (i + 1 < pieces.size())
            pending += QLatin1Char(';');
        if (sqlite3_complete(pending.toUtf8().constData()) || i + 1 == pieces.size()) {
            if (!pending.trimmed().isEmpty() && pending.trimmed() != QLatin1String(";"))
                out << pending.trimmed();
            pending.clear();
        }
    }
    return out;
}

bool SqlConsole::runsAlone(const QString& statement)
{
    // The first word after blanks and comments.
    static const QRegularExpression head(QStringLiteral("^(?:\\s+|--[^\\n]*\\n?|/\\*.*?\\*/)*([A-Za-z]+)(?:\\s+([A-Za-z]+))?"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = head.match(statement);
    if (!m.hasMatch())
        return false;
    const QString word = m.captured(1).toUpper();
    if (word == QLatin1String("ROLLBACK"))
        return m.captured(2).toUpper() != QLatin1String("TO"); // ROLLBACK TO a savepoint stays inside
    static const QStringList alone = {QStringLiteral("VACUUM"), QStringLiteral("BEGIN"), QStringLiteral("COMMIT"),
                                      QStringLiteral("END"), QStringLiteral("ATTACH"), QStringLiteral("DETACH"),
                                      QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"), QStringLiteral("PRAGMA")};
    return alone.contains(word);
}

ConsoleResult SqlConsole::run(const QString& sql, const std::function<bool()>& keepGoing)
{
    bool stopRequested = false;
    const auto ask = [&keepGoing, &stopRequested] {
        stopRequested = stopRequested || !keepGoing();
        return !stopRequested;
    };
    const auto scope = [&]() -> std::unique_ptr<data::ProgressScope> {
        return keepGoing ? std::make_unique<data::ProgressScope>(db_, ask) : nullptr;
    };
    const QString stoppedText = QStringLiteral("已停止：正在执行的语句没有执行完，它的改动已撤销。");

    ConsoleResult result;
    auto q = std::make_unique<data::Query>(db_);
    q->setSql(sql);
    try {
        {
            const auto progress = scope();
            q->openBounded(MaxRows, &result.total, &result.stopped);
        }
        const QString count = QString::number(result.total);
        if (result.stopped)
            result.note = QStringLiteral("已停止。停止前读到 %1 行，显示了前 %2 行。").arg(count).arg(q->recordCount());
        else if (result.total > q->recordCount())
            result.note = QStringLiteral("共 %1 行，只显示前 %2 行。").arg(count).arg(q->recordCount());
        result.rows = std::move(q);
        return result;
    } catch (const data::DataError&) {
        if (stopRequested)
            throw data::DataError(stoppedText);
        // not a statement returning rows, or a wrong one: run it below and
        // report the engine's error from there
    }
    q->close();

    // Runs of ordinary statements go in one transaction each; a statement
    // the engine refuses inside one runs on its own.
    QStringList group;
    const auto runGroup = [&](bool inTransaction) {
        if (group.isEmpty())
            return;
        q->setSql(group.join(QLatin1Char('\n')));
        group.clear();
        try {
            if (inTransaction) {
                data::Transaction t(db_);
                {
                    const auto progress = scope(); // gone before a rollback runs
                    q->execute();
                }
                t.commit();
            } else {
                const auto progress = scope();
                q->execute();
            }
        } catch (const data::DataError&) {
            db_.forgetSchema();
            if (stopRequested)
                throw data::DataError(stoppedText);
            throw;
        }
    };
    for (const QString& statement : statements(sql)) {
        if (runsAlone(statement)) {
            runGroup(true);
            group << statement;
            runGroup(false);
        } else {
            group << statement;
        }
    }
    runGroup(true);
    db_.forgetSchema();
    return result;
}

} // namespace hb
