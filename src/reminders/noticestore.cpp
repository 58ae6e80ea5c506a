#include "reminders/noticestore.h"

#include "data/database.h"
#include "data/display.h"
#include "data/query.h"
#include "data/statement.h"
#include "reminders/reminderkinds.h"
#include "reminders/reminderstore.h"
#include "reminders/remindsettings.h"
#include "util/pub.h"

#include <algorithm>

namespace hb {

namespace {

bool elevenDigits(const QString& mobile)
{
    return mobile.size() == 11 && std::all_of(mobile.begin(), mobile.end(), [](QChar c) {
               return c >= u'0' && c <= u'9';
           });
}

} // namespace

namespace {

// Key, plate, name, mobile and every tested date column of a kind's records.
QString dueFields(const ReminderKind& kind)
{
    QStringList fields{QStringLiteral("序列号"), kind.plateColumn.isEmpty() ? QStringLiteral("''") : kind.plateColumn,
                       kind.nameColumn, kind.mobileColumn};
    for (const TestedDate& d : kind.tested)
        fields << d.column;
    return fields.join(u',');
}

} // namespace

QString NoticeStore::dueSql(const ReminderKind& kind)
{
    return QStringLiteral("select %1 from %2 where %3").arg(dueFields(kind), kind.table, kind.conditions());
}

namespace {

// Per tested date: in the kind's range and covered by no notice, found by one
// probe of the notices' key.
QStringList newDateTerms(const ReminderKind& kind)
{
    QStringList terms;
    for (const TestedDate& d : kind.tested) {
        terms << QStringLiteral("(%1>=:%2 and %1<=:%3 and not exists (select 1 from YW_TX t where t.种类='%4' "
                                "and t.档案序列号=%5.序列号 and t.日期项='%1' and t.到期日期=%5.%1))")
                     .arg(d.column, d.low, d.high, kind.id(), kind.table);
    }
    return terms;
}

// The due rows with at least one due date no notice covers: each tested
// date's range, found through its index, then a probe per due date, so that
// a run with nothing new reads no notice rows and gets no row back. After
// the columns of dueSql, each row says per tested date whether that date is
// new (1) or not (0): only the rows returned are probed again for it.
QString unnoticedSql(const ReminderKind& kind)
{
    const QStringList terms = newDateTerms(kind);
    QStringList flags;
    for (const QString& term : terms)
        flags << QStringLiteral("case when %1 then 1 else 0 end").arg(term);
    return QStringLiteral("select %1,%2 from %3 where %4")
        .arg(dueFields(kind), flags.join(u','), kind.table, terms.join(QStringLiteral(" or ")));
}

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
        const QString t = data::display::date(d.second);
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

DuePlan NoticeStore::due(const RemindSettings& settings, const QDate& today, const QString& company,
                         const QStringList& onlyKinds) const
{
    // A run that finds nothing new steps through every due row of nine kinds
    // inside the engine and gets none back: only the rows with a new due
    // date (or a number that is skipped) are read into the program.
    DuePlan plan;
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    for (const ReminderKind& kind : reminderKinds()) {
        const QString id = remind::kindId(kind);
        const RemindKindSettings* ks = settings.kind(id);
        if (!ks || !ks->on)
            continue;
        if (!onlyKinds.isEmpty()
            && std::none_of(onlyKinds.begin(), onlyKinds.end(),
                            [&](const QString& k) { return k.compare(id, Qt::CaseInsensitive) == 0; }))
            continue;
        const QString low = today.addDays(-365).toString(dateFormat);
        const QString high = today.addDays(ks->leadDays).toString(dateFormat);

        const QString sql = unnoticedSql(kind);
        data::Statement st = data::Statement::reused(db_, sql);
        for (int i = 1; i <= st.parameterCount(); ++i) {
            const QString name = st.parameterName(i).mid(1);
            bool isLow = false;
            for (const TestedDate& d : kind.tested)
                isLow = isLow || name.compare(d.low, Qt::CaseInsensitive) == 0;
            st.bind(i, isLow ? low : high);
        }
        const int firstDate = 4;
        const int firstFlag = firstDate + int(kind.tested.size());
        while (st.step()) {
            QList<QPair<QString, QDate>> dates;
            for (int t = 0; t < kind.tested.size(); ++t)
                if (st.int64(firstFlag + t) != 0)
                    dates << qMakePair(kind.tested[t].column, data::display::parseDate(st.text(firstDate + t)));
            if (dates.isEmpty())
                continue;
            DueNotice n;
            n.kind = &kind;
            n.kindId = id;
            n.serial = st.text(0);
            n.dates = dates;
            std::sort(n.dates.begin(), n.dates.end(), [](const auto& a, const auto& b) {
                return a.second != b.second ? a.second < b.second : a.first < b.first;
            });
            n.plate = st.text(1).trimmed();
            n.name = st.text(2).trimmed();
            n.mobile = st.text(3).trimmed();
            n.message = remind::fill(ks->text, {n.plate, n.name, n.datesText(), kind.category, company});
            (elevenDigits(n.mobile) ? plan.send : plan.skipped) << n;
        }
        st.keep(sql);
    }
    return plan;
}

int NoticeStore::settleInterrupted() const
{
    // Usually there is nothing to settle: a look through the index of the
    // states spares the write (and its sync to disk).
    {
        const QString sql = QStringLiteral("select 1 from YW_TX where 状态=?1 limit 1");
        data::Statement pending = data::Statement::reused(db_, sql);
        pending.bind(1, pendingState());
        const bool any = pending.step();
        pending.reset();
        pending.keep(sql);
        if (!any)
            return 0;
    }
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
