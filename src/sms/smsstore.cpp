/*
 * Builds and runs the SQL of the two SMS send windows against the table named by a SendWindowKind,
 * and also handles the message templates and the bulk refill of the send list. Each SmsStore
 * method that takes the caller's list query closes it, gives it a new statement and reopens it, so
 * the caller's grid shows whatever the last call selected. History rows go to YW_SMS and templates
 * to DM_SMS whatever the kind. refillSendList replaces DM_DXB inside one transaction.
 */
#include "sms/smsstore.h"

#include "data/database.h"
#include "data/query.h"
#include "util/text.h"

namespace hb {

const SendWindowKind& sendListKind()
{
    // A function-local static is built on the first call. The returned reference stays valid for
    // the rest of the run, which SmsStore needs because it keeps only a reference to its kind.
    static const SendWindowKind kind{u8("Tsdsms2_form"), u8("发送短信"), u8("待发短信"), u8("DM_DXB"), u8("类别"), true};
    return kind;
}

const SendWindowKind& ownerKind()
{
    static const SendWindowKind kind{u8("Tsdsmsnet2_form"), u8("短信通知"), u8("待发手机号码"), u8("CARINFO"), u8("车号"), false};
    return kind;
}

// Only references are kept, so db and kind must outlive the store; the two kind functions return
// statics.
SmsStore::SmsStore(data::Database& db, const SendWindowKind& kind) : db_(db), kind_(kind) {}

QString SmsStore::select(const QString& condition) const
{
    // condition is appended raw after the length filter, so it must be empty or begin with " and
    // ". For example, table DM_DXB with " and 选择=1" gives: select * from DM_DXB where len(手机号)=11
    // and 选择=1.
    return u8("select * from %1 where len(手机号)=11%2").arg(kind_.table, condition);
}

void SmsStore::open(data::Query& list) const
{
    list.close();
    list.setSql(select(QString()));
    list.open();
}

void SmsStore::markAll(data::Query& list, bool ticked) const
{
    // The update sets the mark on every row, including those the length filter hides. The list is
    // then reopened filtered on that same mark, so it shows exactly the rows just set.
    list.close();
    data::Query update(db_);
    update.setSql(u8("update %1 set 选择=%2").arg(kind_.table).arg(ticked ? 1 : 0));
    update.execute();
    list.setSql(select(u8(" and 选择=%1").arg(ticked ? 1 : 0)));
    list.open();
}

QStringList SmsStore::importSelected(data::Query& list) const
{
    list.close();
    list.setSql(select(u8(" and 选择=1")));
    list.open();
    QStringList numbers;
    // Visits every row with setRow to collect its number, then returns to the first row so the
    // caller's grid starts at the top.
    for (int row = 0; row < list.recordCount(); ++row) {
        list.setRow(row);
        numbers << list.text(u8("手机号"));
    }
    list.first();
    return numbers;
}

QString SmsStore::SentState()
{
    return u8("成功");
}

QString SmsStore::UnknownState()
{
    return u8("未知（网关无应答）");
}

void SmsStore::recordSend(const QString& recipients, const QString& message, const QDateTime& at,
                          const QString& state) const
{
    data::Query insert(db_);
    insert.setSql(u8("insert into YW_SMS (选择,日期,时间,单位,姓名,手机号,信息,状态) "
                    "values (:xz,:rq,:sj,:dw,:xm,:sjh,:xx,:zt)"));
    // Drops the milliseconds so the stored time is whole seconds, e.g. 10:15:30.742 becomes
    // 10:15:30. This one value fills both the date and the time column.
    const QDateTime second = at.addMSecs(-at.time().msec());
    insert.setParam(u8("xz"), 0);
    insert.setParam(u8("rq"), second.date());
    insert.setParam(u8("sj"), second);
    // 单位 and 姓名 are stored as empty strings, not as null; 选择 starts unticked.
    insert.setParam(u8("dw"), QString(""));
    insert.setParam(u8("xm"), QString(""));
    insert.setParam(u8("sjh"), recipients);
    insert.setParam(u8("xx"), message);
    insert.setParam(u8("zt"), state);
    insert.execute();
}

namespace templates {

void open(data::Query& list)
{
    list.close();
    list.setSql(u8("select * from DM_SMS order by 序号"));
    list.open();
}

void add(data::Database& db, const QString& category, const QString& message)
{
    data::Query insert(db);
    insert.setSql(u8("insert into DM_SMS (类别,信息) values (:lb,:xx)"));
    insert.setParam(u8("lb"), category);
    insert.setParam(u8("xx"), message);
    insert.execute();
}

} // namespace templates

int refillSendList(data::Database& db, const QString& select, const QHash<QString, QVariant>& params)
{
    // The delete and the insert share this transaction. commit is reached only when both execute
    // calls return without throwing.
    data::Transaction transaction(db);
    data::Query empty(db);
    empty.setSql(QStringLiteral("delete from DM_DXB"));
    empty.execute();
    data::Query fill(db);
    // select is appended directly after the column list, so its result columns must match the five
    // listed, in order. Only its named parameters are bound, taken from params by name.
    fill.setSql(QString::fromUtf8("insert into DM_DXB (选择,类别,车号,姓名,手机号) ") + select);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        fill.setParam(it.key(), it.value());
    // The count returned is what execute reports for the insert; the delete's count is not used.
    const int added = fill.execute();
    transaction.commit();
    return added;
}

} // namespace hb
