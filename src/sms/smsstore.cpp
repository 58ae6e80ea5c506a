#include "sms/smsstore.h"

#include "data/query.h"

namespace hb {

namespace {

QString s(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

const SendWindowKind& sendListKind()
{
    static const SendWindowKind kind{s("Tsdsms2_form"), s("发送短信"), s("待发短信"), s("DM_DXB"), s("类别"), true};
    return kind;
}

const SendWindowKind& ownerKind()
{
    static const SendWindowKind kind{s("Tsdsmsnet2_form"), s("短信通知"), s("待发手机号码"), s("CARINFO"), s("车号"), false};
    return kind;
}

SmsStore::SmsStore(data::Database& db, const SendWindowKind& kind) : db_(db), kind_(kind) {}

QString SmsStore::select(const QString& condition) const
{
    return s("select * from %1 where len(手机号)=11%2").arg(kind_.table, condition);
}

void SmsStore::open(data::Query& list) const
{
    list.close();
    list.setSql(select(QString()));
    list.open();
}

void SmsStore::markAll(data::Query& list, bool ticked) const
{
    list.close();
    data::Query update(db_);
    update.setSql(s("update %1 set 选择=%2").arg(kind_.table).arg(ticked ? 1 : 0));
    update.execute();
    list.setSql(select(s(" and 选择=%1").arg(ticked ? 1 : 0)));
    list.open();
}

QStringList SmsStore::importSelected(data::Query& list) const
{
    list.close();
    list.setSql(select(s(" and 选择=1")));
    list.open();
    QStringList numbers;
    for (int row = 0; row < list.recordCount(); ++row) {
        list.setRow(row);
        numbers << list.text(s("手机号"));
    }
    list.first();
    return numbers;
}

void SmsStore::recordSend(const QString& recipients, const QString& message, const QDateTime& at) const
{
    data::Query insert(db_);
    insert.setSql(s("insert into YW_SMS (选择,日期,时间,单位,姓名,手机号,信息,状态) "
                    "values (:xz,:rq,:sj,:dw,:xm,:sjh,:xx,:zt)"));
    const QDateTime second = at.addMSecs(-at.time().msec());
    insert.setParam(s("xz"), 0);
    insert.setParam(s("rq"), second.date());
    insert.setParam(s("sj"), second);
    insert.setParam(s("dw"), QString(""));
    insert.setParam(s("xm"), QString(""));
    insert.setParam(s("sjh"), recipients);
    insert.setParam(s("xx"), message);
    insert.setParam(s("zt"), s("成功"));
    insert.execute();
}

namespace templates {

void open(data::Query& list)
{
    list.close();
    list.setSql(s("select * from DM_SMS order by 序号"));
    list.open();
}

void add(data::Database& db, const QString& category, const QString& message)
{
    data::Query insert(db);
    insert.setSql(s("insert into DM_SMS (类别,信息) values (:lb,:xx)"));
    insert.setParam(s("lb"), category);
    insert.setParam(s("xx"), message);
    insert.execute();
}

} // namespace templates

} // namespace hb
