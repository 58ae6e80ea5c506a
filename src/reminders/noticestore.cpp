#include "reminders/noticestore.h"

#include "data/database.h"
#include "data/query.h"
#include "reminders/reminderkinds.h"
#include "reminders/reminderstore.h"
#include "reminders/remindsettings.h"
#include "util/pub.h"

#include <QSet>

#include <algorithm>

namespace hb {

namespace {

QString key(const QString& serial, const QString& column, const QDate& date)
{
    return serial + u'|' + column + u'|' + date.toString(QStringLiteral("yyyy-MM-dd"));
}

bool elevenDigits(const QString& mobile)
{
    return mobile.size() == 11 && std::all_of(mobile.begin(), mobile.end(), [](QChar c) {
               return c >= u'0' && c <= u'9';
           });
}

} // namespace

QString NoticeStore::dueSql(const ReminderKind& kind)
{
    QStringList fields{QStringLiteral("序列号"), kind.plateColumn.isEmpty() ? QStringLiteral("''") : kind.plateColumn,
                       kind.nameColumn, kind.mobileColumn};
    for (const TestedDate& d : kind.tested)
        fields << d.column;
    return QStringLiteral("select %1 from %2 where %3").arg(fields.join(u','), kind.table, kind.conditions());
}

namespace {

void bindKeys(data::Query& q, const DueNotice& n)
{
    q.setParam(QStringLiteral("kind"), n.kindId);
    q.setParam(QStringLiteral("serial"), n.serial);
}

} // namespace

QString DueNotice::datesText() const
{
    QStringList texts;
    for (const auto& d : dates) {
        const QString t = d.second.toString(QStringLiteral("yyyy-MM-dd"));
        if (!texts.contains(t))
            texts << t;
    }
    return texts.join(QStringLiteral("、"));
}

QString NoticeStore::pendingState() { return QStringLiteral("发送中"); }
QString NoticeStore::sentState() { return QStringLiteral("已发送"); }
QString NoticeStore::unknownState() { return QStringLiteral("未知（网关无应答）"); }
QString NoticeStore::interruptedState() { return QStringLiteral("未知（发送时中断）"); }

NoticeStore::NoticeStore(data::Database& db) : db_(db) {}

QStringList NoticeStore::noticedKeys(const QString& kindId, const QDate& low) const
{
    data::Query q(db_);
    q.setSql(QStringLiteral("select 档案序列号,日期项,到期日期 from YW_TX where 种类=:kind and 到期日期>=:low"));
    q.setParam(QStringLiteral("kind"), kindId);
    q.setParam(QStringLiteral("low"), low);
    q.open();
    QStringList keys;
    keys.reserve(q.recordCount());
    for (int r = 0; r < q.recordCount(); ++r)
        keys << key(q.value(r, 0).toString(), q.value(r, 1).toString(), q.value(r, 2).toDate());
    return keys;
}

DuePlan NoticeStore::due(const RemindSettings& settings, const QDate& today, const QString& company,
                         const QStringList& onlyKinds) const
{
    DuePlan plan;
    for (const ReminderKind& kind : reminderKinds()) {
        const QString id = remind::kindId(kind);
        const RemindKindSettings* ks = settings.kind(id);
        if (!ks || !ks->on)
            continue;
        if (!onlyKinds.isEmpty()
            && std::none_of(onlyKinds.begin(), onlyKinds.end(),
                            [&](const QString& k) { return k.compare(id, Qt::CaseInsensitive) == 0; }))
            continue;
        const DueRange range{today.addDays(-365), today.addDays(ks->leadDays)};
        const QStringList noticedList = noticedKeys(id, range.low);
        const QSet<QString> noticed(noticedList.begin(), noticedList.end());

        data::Query q(db_);
        q.setSql(dueSql(kind));
        for (const TestedDate& d : kind.tested) {
            q.setParam(d.low, range.low);
            q.setParam(d.high, range.high);
        }
        q.open();
        const int first = 4;
        for (int r = 0; r < q.recordCount(); ++r) {
            DueNotice n;
            n.kind = &kind;
            n.kindId = id;
            n.serial = q.value(r, 0).toString();
            for (int t = 0; t < kind.tested.size(); ++t) {
                const QDate date = q.value(r, first + t).toDate();
                if (!date.isValid() || date < range.low || date > range.high)
                    continue;
                if (noticed.contains(key(n.serial, kind.tested[t].column, date)))
                    continue;
                n.dates << qMakePair(kind.tested[t].column, date);
            }
            if (n.dates.isEmpty())
                continue;
            std::sort(n.dates.begin(), n.dates.end(), [](const auto& a, const auto& b) {
                return a.second != b.second ? a.second < b.second : a.first < b.first;
            });
            n.plate = q.value(r, 1).toString().trimmed();
            n.name = q.value(r, 2).toString().trimmed();
            n.mobile = q.value(r, 3).toString().trimmed();
            n.message = remind::fill(ks->text, {n.plate, n.name, n.datesText(), kind.category, company});
            (elevenDigits(n.mobile) ? plan.send : plan.skipped) << n;
        }
    }
    return plan;
}

int NoticeStore::settleInterrupted() const
{
    data::Query q(db_);
    q.setSql(QStringLiteral("update YW_TX set 状态=:now where 状态=:pending"));
    q.setParam(QStringLiteral("now"), interruptedState());
    q.setParam(QStringLiteral("pending"), pendingState());
    return q.execute();
}

void NoticeStore::begin(const DueNotice& n, const QDateTime& at) const
{
    data::Transaction transaction(db_);
    data::Query q(db_);
    q.setSql(QStringLiteral("insert into YW_TX (序列号,种类,类别,档案序列号,日期项,到期日期,车号,姓名,手机号,信息,时间,状态) "
                            "values (:id,:kind,:category,:serial,:column,:date,:plate,:name,:mobile,:message,:at,:state)"));
    const QDateTime second = at.addMSecs(-at.time().msec());
    for (const auto& d : n.dates) {
        q.setParam(QStringLiteral("id"), pub::RandomLetters(10));
        bindKeys(q, n);
        q.setParam(QStringLiteral("category"), n.kind ? n.kind->category : QString());
        q.setParam(QStringLiteral("column"), d.first);
        q.setParam(QStringLiteral("date"), d.second);
        q.setParam(QStringLiteral("plate"), n.plate);
        q.setParam(QStringLiteral("name"), n.name);
        q.setParam(QStringLiteral("mobile"), n.mobile);
        q.setParam(QStringLiteral("message"), n.message);
        q.setParam(QStringLiteral("at"), second);
        q.setParam(QStringLiteral("state"), pendingState());
        q.execute();
    }
    transaction.commit();
}

void NoticeStore::finish(const DueNotice& n, const QString& state, const QDateTime& at) const
{
    data::Transaction transaction(db_);
    data::Query q(db_);
    q.setSql(QStringLiteral("update YW_TX set 状态=:state,时间=:at where 种类=:kind and 档案序列号=:serial "
                            "and 日期项=:column and 到期日期=:date"));
    const QDateTime second = at.addMSecs(-at.time().msec());
    for (const auto& d : n.dates) {
        bindKeys(q, n);
        q.setParam(QStringLiteral("state"), state);
        q.setParam(QStringLiteral("at"), second);
        q.setParam(QStringLiteral("column"), d.first);
        q.setParam(QStringLiteral("date"), d.second);
        q.execute();
    }
    transaction.commit();
}

void NoticeStore::abandon(const DueNotice& n) const
{
    data::Transaction transaction(db_);
    data::Query q(db_);
    q.setSql(QStringLiteral("delete from YW_TX where 种类=:kind and 档案序列号=:serial and 日期项=:column "
                            "and 到期日期=:date and 状态=:pending"));
    for (const auto& d : n.dates) {
        bindKeys(q, n);
        q.setParam(QStringLiteral("column"), d.first);
        q.setParam(QStringLiteral("date"), d.second);
        q.setParam(QStringLiteral("pending"), pendingState());
        q.execute();
    }
    transaction.commit();
}

void NoticeStore::list(data::Query& query, const QDate& from, const QDate& to) const
{
    query.clear();
    query.clearParams();
    query.setSql(QStringLiteral("select 时间,类别,车号,姓名,手机号,到期日期,状态,信息 from YW_TX "
                                "where 时间>=:from and 时间<:to order by 时间 desc,车号"));
    query.setParam(QStringLiteral("from"), QDateTime(from, QTime(0, 0)));
    query.setParam(QStringLiteral("to"), QDateTime(to.addDays(1), QTime(0, 0)));
    query.open();
}

} // namespace hb
