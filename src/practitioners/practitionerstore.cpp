/*
 * Keeps the practitioner table DM_CYRY on the TDM's database. It validates and inserts new rows,
 * looks rows up by serial, deletes them, saves edits and fills the SMS send list. Writes that pair
 * a row change with a log entry or a vehicle update run inside one data::Transaction, committed
 * only after every step has run. Lookups and serial draws go through a KeyedRows view of the
 * table. Removal uses the rowid a lookup returns, so exactly that row goes.
 */
#include "practitioners/practitionerstore.h"

#include "app/dmp.h"
#include "data/keyedrows.h"
#include "data/query.h"
#include "sms/sendlist.h"
#include "util/error.h"
#include "util/pub.h"
#include "util/text.h"

namespace hb {

namespace {

// An invalid (null) QDate becomes a null QVariant, so the column gets NULL rather than an invalid
// date.
QVariant dateOrNull(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

} // namespace

PractitionerStore::PractitionerStore(TDM& dm) : dm_(dm)
{
}

QStringList PractitionerStore::qualifications()
{
    return {u8("道路货物运输"), u8("道路危险货物运输"), u8("押运员")};
}

// Accepts one to three ASCII digits with a value of at most 150. For example " 7" passes as 7,
// while "151", "-1", "1.5", "１２" and "" all fail; the three-digit cap also keeps toInt() within
// range.
QString PractitionerStore::ageProblem(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = !t.isEmpty() && t.size() <= 3;
    for (const QChar c : t)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (ok && t.toInt() <= 150)
        return QString();
    // The message quotes the text as typed, not the trimmed form.
    return u8("年龄：“%1”不是 0 到 150 之间的整数，请重新输入！").arg(text);
}

QString PractitionerStore::add(const NewPractitioner& p)
{
    // The age is checked before the transaction opens, so a rejected age touches nothing.
    const QString problem = ageProblem(p.age);
    if (!problem.isEmpty())
        throw hb::Error(problem);

    // The row and its log entry are stored together or not at all.
    data::Transaction transaction(dm_.DataBase);
    const QString serial = newSerial();
    data::Query q(dm_.DataBase);
    q.add(QStringLiteral("insert into DM_CYRY (序列号,车序列号,所驾车号,档案号,姓名,性别,年龄,照片,身份证号,驾驶证类别,"
                         "驾驶证号,从业资格,从业资格证号,电话,地址,备注,从业资格有效期,诚信考核日期) "));
    q.add(QStringLiteral(" Values (:ser,:clser,:ch,:dah,:xm,:xb,:nl,:zp,:sfzh,:jzlb,:jzh,:cyzg,:cyzgzh,:dh,:dz,:bz,:yxq,:cxkh)"));
    q.setParam(QStringLiteral("clser"), p.vehicleSerial);
    q.setParam(QStringLiteral("ser"), serial);
    q.setParam(QStringLiteral("ch"), p.plate);
    q.setParam(QStringLiteral("dah"), p.archiveNumber);
    q.setParam(QStringLiteral("xm"), p.name);
    q.setParam(QStringLiteral("xb"), p.sex);
    // ageProblem has already passed here, so the trimmed text converts to a value from 0 to 150.
    q.setParam(QStringLiteral("nl"), p.age.trimmed().toInt());
    q.setParam(QStringLiteral("zp"), p.photo);
    q.setParam(QStringLiteral("sfzh"), p.idNumber);
    q.setParam(QStringLiteral("jzlb"), p.permitClass);
    q.setParam(QStringLiteral("jzh"), p.idNumber);
    q.setParam(QStringLiteral("cyzg"), p.qualification);
    q.setParam(QStringLiteral("cyzgzh"), p.qualificationNumber);
    q.setParam(QStringLiteral("dh"), p.phone);
    q.setParam(QStringLiteral("dz"), p.address);
    q.setParam(QStringLiteral("bz"), p.remarks);
    q.setParam(QStringLiteral("yxq"), dateOrNull(p.validUntil));
    q.setParam(QStringLiteral("cxkh"), dateOrNull(p.assessed));
    q.execute();
    // The log entry goes into the same transaction as the insert, so a failing entry leaves no row
    // committed.
    dm_.writeLog(u8("增加从业人员：") + p.name + u8(" 信息成功"));
    transaction.commit();
    return serial;
}

std::optional<PractitionerName> PractitionerStore::find(const QString& serial)
{
    // Only the public overload discards the rowid; removal needs it.
    qint64 rowid = 0;
    return find(serial, &rowid);
}

std::optional<PractitionerName> PractitionerStore::find(const QString& serial, qint64* rowid)
{
    // texts[0] and texts[1] come back in the order the columns are asked for: 姓名, then 档案号.
    const auto row = practitioners().first(serial, {u8("姓名"), u8("档案号")});
    if (!row)
        return std::nullopt;
    *rowid = row->rowid;
    return PractitionerName{serial, row->texts[0], row->texts[1]};
}

bool PractitionerStore::isStored(const QString& serial)
{
    return find(serial).has_value();
}

bool PractitionerStore::remove(const QString& serial)
{
    data::Transaction transaction(dm_.DataBase);
    qint64 rowid = 0;
    const std::optional<PractitionerName> p = find(serial, &rowid);
    if (!p)
        return false;
    // Logged before the row goes, in the same transaction: a failing entry
    // stops the deletion. One row goes, the one named.
    dm_.writeLog(u8("删除从业人员：") + p->name + u8(" 信息成功"));
    // Deleting by rowid rather than by serial removes only the row find() returned, even when the
    // serial is stored twice.
    practitioners().removeRow(rowid);
    transaction.commit();
    return true;
}

QString PractitionerStore::deleteQuestion(const PractitionerName& p)
{
    // An archive number of 12 appends "（档案号：12）" after the name; an empty one leaves the bracket
    // out.
    QString question = u8("是否要删除此从业人员信息？\n姓名：") + p.name;
    if (!p.archiveNumber.isEmpty())
        question += u8("（档案号：%1）").arg(p.archiveNumber);
    return question;
}

void PractitionerStore::openRecord(data::Query& record, const QString& serial)
{
    // Closing and clearing the text and parameters first lets the same query object be reopened on
    // another serial.
    record.close();
    record.clear();
    record.clearParams();
    record.add(QStringLiteral("select * from DM_CYRY where 序列号=:xh"));
    record.setParam(QStringLiteral("xh"), serial);
    record.open();
}

void PractitionerStore::saveEdit(data::Query& record, const std::function<void()>& post,
                                 const std::optional<PickedVehicle>& vehicle)
{
    data::Transaction transaction(dm_.DataBase);
    // post() runs inside the transaction, so the commit below covers it together with the vehicle
    // fields.
    post();
    if (vehicle) {
        record.edit();
        try {
            record.setField(u8("车序列号"), vehicle->serial);
            record.setField(u8("所驾车号"), vehicle->plate);
            record.post();
        } catch (...) {
            // The pending edit is cancelled before rethrowing, so the record does not stay in edit
            // state after a failure.
            record.cancel();
            throw;
        }
    }
    transaction.commit();
}

int PractitionerStore::fillSendList()
{
    // Each practitioner row becomes 0, the kind 从业人员, an empty plate, 姓名 and 电话, in that order;
    // the count comes back from refillSendList.
    return refillSendList(dm_.DataBase, QStringLiteral("select 0,'从业人员','',姓名,电话 from DM_CYRY"));
}

data::KeyedRows PractitionerStore::practitioners() const
{
    // Each call builds a new KeyedRows over DM_CYRY on the TDM's database.
    return data::KeyedRows(dm_.DataBase, QStringLiteral("DM_CYRY"));
}

QString PractitionerStore::newSerial()
{
    // A serial that another practitioner already has is drawn again, so that
    // the serial stays a key.
    return practitioners().freshSerial([] { return pub::RandomLetters(12); });
}

} // namespace hb
