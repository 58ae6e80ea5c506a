/*
 * Builds each test's program folder in a temporary directory and starts a data module on it. When
 * the tests run on the database server, a new server database is made first, and its connection,
 * scrambled with the program's key, is written to the settings before the data module starts. The
 * SQL helpers all go through that data module's database. ModalDriver takes over the message
 * responder and the modal runner for as long as it exists.
 */
#include "fixture.h"

#include "widgets/modaldialog.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTest>

#include "data/query.h"
#include "data/schema.h"

#include <QRegularExpression>
#include "util/pub.h"

namespace hb {

namespace {
// A table's name as the schema spells it.
QString schemaName(const QString& table)
{
    // Matches case-insensitively and returns the schema's spelling; a name not in the schema comes
    // back unchanged.
    for (const auto& t : data::schema::tables())
        if (table.compare(QString::fromUtf8(t.name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(t.name);
    return table;
}

// Lets dm_ be built in the member list: state and tmp_ are declared before dm_, so the folder and
// state exist when the data module is made, and ctx_ comes after it.
std::unique_ptr<TDM> makeDm(const QTemporaryDir& dir, AppState& state)
{
    return std::make_unique<TDM>(dir.path(), state);
}
} // namespace

ProgramDirFixture::ProgramDirFixture()
    : server_(test::onServer() ? std::make_unique<test::ServerDatabase>() : nullptr), dm_(makeDm(tmp_, state)),
      ctx_{*dm_, state}
{
    if (server_) {
        // The same program folder, with its data on the server.
        dm_->writeDefaultSettings();
        const data::ServerInfo info = server_->info();
        const QString key = QString::fromLatin1(pub::CipherKey);
        dm_->settings().write(QList<IniFile::Entry>{{"ServerInfo", "server", pub::ScrambleText(info.server, key)},
                                                    {"ServerInfo", "database", pub::ScrambleText(info.database, key)},
                                                    {"ServerInfo", "user", pub::ScrambleText(info.user, key)},
                                                    {"ServerInfo", "pass", pub::ScrambleText(info.pass, key)}});
    }
    startup = dm_->DataModuleCreate();
}

ProgramDirFixture::~ProgramDirFixture()
{
    // After this body the members go in reverse order: the data module first, then the server
    // database is dropped, then the folder is removed.
    dm_->DataBase.close();
}

QString ProgramDirFixture::file(const QString& name) const
{
    return QDir(tmp_.path()).absoluteFilePath(name);
}

void ProgramDirFixture::exec(const QString& sql)
{
    dm_->DataBase.exec(sql);
}

QVariant ProgramDirFixture::scalar(const QString& sql)
{
    data::Query q(dm_->DataBase);
    q.setSql(sql);
    q.open();
    // First column of the first row; a null QVariant when nothing comes back.
    return q.recordCount() > 0 ? q.value(0, 0) : QVariant();
}

int ProgramDirFixture::count(const QString& table, const QString& where)
{
    // count("YW_SMS", "x=1") runs "select count(*) from YW_SMS where x=1", and an empty where
    // leaves the clause out; both are pasted in as raw SQL.
    return scalar(QStringLiteral("select count(*) from %1%2")
                      .arg(table, where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
        .toInt();
}

void ProgramDirFixture::refuseWrites(const QString& name, const QString& event, const QString& message, const QString& when)
{
    if (!server_) {
        // SQLite: the trigger aborts the statement with the message, and a given when such as
        // "new.类别='从业人员'" is added as " when new.类别='从业人员'".
        exec(QStringLiteral("create trigger %1 %2%3 begin select raise(abort, '%4'); end")
                 .arg(name, event, when.isEmpty() ? QString() : QStringLiteral(" when ") + when, message));
        return;
    }
    // The server's names: upper-case table names quoted; the send list's
    // rows are kept in hb_dxb.
    static const QRegularExpression onTable(QStringLiteral("\\bon\\s+(\\w+)$"));
    // Only a trailing "on TABLE" is rewritten: "before insert on YW_SMS" keeps its start and gets
    // the quoted schema spelling of the table.
    const QRegularExpressionMatch m = onTable.match(event);
    QString serverEvent = event;
    if (m.hasMatch()) {
        const QString table = m.captured(1).compare(QLatin1String("DM_DXB"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral("hb_dxb")
                                  : QLatin1Char('"') + schemaName(m.captured(1)) + QLatin1Char('"');
        serverEvent = event.left(m.capturedStart(1)) + table;
    }
    // PostgreSQL needs a trigger function, named after the trigger with _refuse added, and a
    // parenthesised when; both are made in the fixture's own server database.
    test::serverExec(QStringLiteral("create function %1_refuse() returns trigger language plpgsql as $f$ begin "
                                    "raise exception '%2'; end $f$; "
                                    "create trigger %1 %3 for each row%4 execute function %1_refuse()")
                         .arg(name, message, serverEvent, when.isEmpty() ? QString() : QStringLiteral(" when (%1)").arg(when)),
                     server_->name());
}

QStringList ProgramDirFixture::logged()
{
    data::Query q(dm_->DataBase);
    q.setSql(QStringLiteral("select 事件 from LOG order by rowid"));
    q.open();
    QStringList events;
    for (int i = 0; i < q.recordCount(); ++i)
        if (!q.value(i, 0).toString().isEmpty())
            events << q.value(i, 0).toString();
    return events;
}

void ProgramDirFixture::installReports()
{
    const QDir from(QStringLiteral(HB_SOURCE_DIR "/resources/Report"));
    // The Report folder is made first because QFile::copy does not create directories.
    QDir(dir()).mkpath(QStringLiteral("Report"));
    for (const QString& name : from.entryList(QDir::Files))
        QFile::copy(from.absoluteFilePath(name), file(QStringLiteral("Report/") + name));
}

ModalDriver::ModalDriver()
{
    msg::setResponder([this](const msg::Prompt& p) -> QVariant {
        // Every prompt is recorded, then answered from the queue; with the queue empty, a question
        // gets true and anything else gets a null QVariant.
        shown << p;
        if (!answers_.isEmpty())
            return answers_.takeFirst();
        return p.kind == msg::Kind::Question ? QVariant(true) : QVariant();
    });
    setModalRunner([this](QDialog* d) -> int {
        modalsOpened << d->objectName();
        if (modals_.isEmpty())
            return QDialog::Rejected;
        return modals_.takeFirst()(d);
    });
}

ModalDriver::~ModalDriver()
{
    // Both handlers capture this, so they are cleared before the driver goes.
    msg::setResponder(nullptr);
    setModalRunner(nullptr);
}

QStringList ModalDriver::texts() const
{
    QStringList t;
    for (const auto& p : shown)
        t << p.text;
    return t;
}

} // namespace hb
