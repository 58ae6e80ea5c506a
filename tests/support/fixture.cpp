#include "fixture.h"

#include "widgets/modaldialog.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTest>

#include "data/query.h"

namespace hb {

namespace {
std::unique_ptr<TDM> makeDm(const QTemporaryDir& dir, AppState& state)
{
    return std::make_unique<TDM>(dir.path(), state);
}
} // namespace

ProgramDirFixture::ProgramDirFixture()
    : dm_(makeDm(tmp_, state)), ctx_{*dm_, state}
{
    startup = dm_->DataModuleCreate();
}

ProgramDirFixture::~ProgramDirFixture()
{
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
    return q.recordCount() > 0 ? q.value(0, 0) : QVariant();
}

int ProgramDirFixture::count(const QString& table, const QString& where)
{
    return scalar(QStringLiteral("select count(*) from %1%2")
                      .arg(table, where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
        .toInt();
}

QStringList ProgramDirFixture::logged()
{
    return scalar(QStringLiteral("select group_concat(事件, '|') from (select 事件 from LOG order by rowid)"))
        .toString()
        .split(u'|', Qt::SkipEmptyParts);
}

void ProgramDirFixture::installReports()
{
    const QDir from(QStringLiteral(HB_SOURCE_DIR "/resources/Report"));
    QDir(dir()).mkpath(QStringLiteral("Report"));
    for (const QString& name : from.entryList(QDir::Files))
        QFile::copy(from.absoluteFilePath(name), file(QStringLiteral("Report/") + name));
}

ModalDriver::ModalDriver()
{
    msg::setResponder([this](const msg::Prompt& p) -> QVariant {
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
