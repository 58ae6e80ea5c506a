/*
 * Keeps the receivable accounts and their payments consistent. Amounts arrive and are compared as
 * qint64 ten-thousandths. Every write (new account, payment, void, edit) opens a data::Transaction
 * and calls commit() only as its last step, after every check and write. Payment, void and edit
 * take the Accounts write lock before reading the account through find(), so their sums start from
 * the stored row. The static helpers parse and check box texts and return the messages the windows
 * show.
 */
#include "finance/financestore.h"

#include "app/dmp.h"
#include "data/display.h"
#include "data/keyedrows.h"
#include "data/money.h"
#include "data/numbers.h"
#include "data/query.h"
#include "util/error.h"
#include "util/pub.h"
#include "util/text.h"

namespace hb {

namespace {

QVariant dateOrNull(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// Ten-thousandths an account column can take.
constexpr qint64 MoneyLimitUnits = qint64(numbers::MoneyLimit) * 10000;

bool inMoneyRange(qint64 units)
{
    return units >= -MoneyLimitUnits && units <= MoneyLimitUnits;
}

// Names the box, the column and the value it would take, with the limit printed without decimals.
QString outOfRange(const QString& box, const char* column, qint64 units)
{
    return u8("%1：%2将为 %3，超出范围（绝对值不能大于 %4）")
        .arg(box, u8(column), data::money::text(units), QString::number(numbers::MoneyLimit, 'f', 0));
}

} // namespace

FinanceStore::FinanceStore(TDM& dm) : dm_(dm)
{
}

QString FinanceStore::wrongEntries()
{
    return u8("信息填写有误，不能进行添加！");
}

QString FinanceStore::zeroPayment()
{
    return u8("本次收款不能为0！");
}

QString FinanceStore::paymentAboveOutstanding()
{
    return u8("本次收款不能大于未收款！");
}

QString FinanceStore::accountGone()
{
    return u8("找不到这个账目（可能已被作废），本次收款没有保存！");
}

qint64 FinanceStore::amount(const QString& text, const QString& label)
{
    return numbers::readMoney(text, label);
}

QString FinanceStore::outstandingText(const QString& receivable, const QString& received)
{
    return data::money::text(amount(receivable, u8("应收金额")) - amount(received, u8("已收金额")));
}

QString FinanceStore::accountProblem(const NewAccount& a)
{
    if (!inMoneyRange(a.receivable))
        return outOfRange(u8("应收金额"), "应收金额", a.receivable);
    if (!inMoneyRange(a.received))
        return outOfRange(u8("已收金额"), "已收金额", a.received);
    // The range checks come first, so an amount out of range gets its named message instead of
    // wrongEntries(). For example, receivable 100 and received 150 give an outstanding −50, so
    // wrongEntries(). The name is not checked and may be empty.
    if (a.plate.trimmed().isEmpty() || a.item.trimmed().isEmpty() || a.received < 0 || a.receivable - a.received < 0)
        return wrongEntries();
    if (!a.booked.isValid())
        return u8("记账时间不是有效的日期，不能进行添加！");
    return QString();
}

QString FinanceStore::addAccount(const NewAccount& a)
{
    const QString problem = accountProblem(a);
    // The check is repeated here, so a caller that skipped accountProblem still cannot store a
    // refused row.
    if (!problem.isEmpty())
        throw hb::Error(problem);
    const qint64 receivable = a.receivable;
    const qint64 received = a.received;
    const qint64 outstanding = receivable - received;

    // The row and its log entry are stored together or not at all.
    data::Transaction transaction(dm_.DataBase);
    const QString serial = newSerial(QStringLiteral("DM_CWGL"));
    data::Query q(dm_.DataBase);
    q.add(QStringLiteral("insert into DM_CWGL (序列号,车序列号,单号,车号,姓名,记账时间,业务项目,应收金额,已收金额,未收金额,收款期限,备注,经办人) "));
    q.add(QStringLiteral(" Values (:ser,:clser,:dh,:ch,:xm,:jzsj,:ywxm,:ysje1,:ysje2,:wsje,:skqx,:bz,:czy)"));
    q.setParam(QStringLiteral("ser"), serial);
    q.setParam(QStringLiteral("clser"), a.vehicleSerial);
    // 单号 is stored as an empty string, not NULL.
    q.setParam(QStringLiteral("dh"), QString(QLatin1String("")));
    q.setParam(QStringLiteral("ch"), a.plate);
    q.setParam(QStringLiteral("xm"), a.name);
    q.setParam(QStringLiteral("jzsj"), a.booked);
    q.setParam(QStringLiteral("ywxm"), a.item);
    q.setParam(QStringLiteral("ysje1"), data::money::amount(receivable));
    q.setParam(QStringLiteral("ysje2"), data::money::amount(received));
    q.setParam(QStringLiteral("wsje"), data::money::amount(outstanding));
    // A deadline left unset is stored as NULL. The booking date needs no such step because
    // accountProblem requires it to be valid.
    q.setParam(QStringLiteral("skqx"), dateOrNull(a.deadline));
    q.setParam(QStringLiteral("bz"), a.remarks);
    q.setParam(QStringLiteral("czy"), a.handler);
    q.execute();
    // The amounts as stored.
    dm_.writeLog(u8("新增还款信息，车号：") + a.plate + u8(" 应收金额：") + data::money::text(receivable)
                 + u8(" 实收金额：") + data::money::text(received) + u8(" 未收金额：") + data::money::text(outstanding));
    transaction.commit();
    return serial;
}

bool FinanceStore::exceedsOutstanding(const QString& outstanding, const QString& amount)
{
    qint64 shown = 0;
    qint64 typed = 0;
    // An outstanding of "50" and an amount of "60" give true. Text that is no amount gives false,
    // so no warning is shown.
    if (!numbers::parseMoney(outstanding, &shown) || !numbers::parseMoney(amount, &typed))
        return false;
    return shown < typed;
}

QString FinanceStore::paymentProblem(const QString& amountText, qint64* units)
{
    if (amountText == QLatin1String("0"))
        return zeroPayment();
    try {
        *units = amount(amountText, u8("本次收款"));
    } catch (const hb::Error& e) {
        return e.text();
    }
    return QString();
}

std::optional<FinanceStore::Stored> FinanceStore::find(const QString& serial)
{
    if (serial.isEmpty())
        return std::nullopt;
    // Reads only the two amount columns of the first row with this serial. They come back as text,
    // and each is read as a double, then turned into units.
    const auto row = data::KeyedRows(dm_.DataBase, QStringLiteral("DM_CWGL")).first(serial, {u8("应收金额"), u8("已收金额")});
    if (!row)
        return std::nullopt;
    return Stored{row->rowid, data::money::units(row->texts[0].toDouble()), data::money::units(row->texts[1].toDouble())};
}

bool FinanceStore::isStored(const QString& serial)
{
    return find(serial).has_value();
}

bool FinanceStore::bookPayment(const NewPayment& p)
{
    if (!p.date.isValid())
        throw hb::Error(u8("收款时间不是有效的日期，本次收款没有保存！"));
    if (!inMoneyRange(p.amount))
        throw hb::Error(outOfRange(u8("本次收款"), "本次收款", p.amount));
    const qint64 amount = p.amount;

    // The payment and both changes of its account happen together or not at
    // all; a payment booked on another PC at the same moment waits, so that
    // the sums below start from the other one's.
    data::Transaction transaction(dm_.DataBase);
    // The lock is taken before find(), so the amounts read below cannot change until commit.
    dm_.DataBase.lock(data::Database::WriteLock::Accounts);
    const std::optional<Stored> account = find(p.account);
    if (!account)
        return false;
    data::Query q(dm_.DataBase);
    q.add(QStringLiteral("insert into DM_CWMX (序列号,上级序列号,收款时间,本次收款金额,备注) "));
    q.add(QStringLiteral(" Values (:ser,:sjser,:sksj,:skje,:bz)"));
    q.setParam(QStringLiteral("ser"), newSerial(QStringLiteral("DM_CWMX")));
    q.setParam(QStringLiteral("sjser"), p.account);
    q.setParam(QStringLiteral("sksj"), p.date);
    q.setParam(QStringLiteral("skje"), data::money::amount(amount));
    q.setParam(QStringLiteral("bz"), p.remarks);
    q.execute();

    // Refused before anything is written: the engine's own check would
    // only say "CHECK constraint failed".
    const qint64 received = account->received + amount;
    if (!inMoneyRange(received))
        throw hb::Error(outOfRange(u8("本次收款"), "已收金额", received));
    // The outstanding amount comes from the stored receivable. For example, receivable 1000000
    // units and received 300000, plus a payment of 200000, give received 500000 and outstanding
    // 500000.
    if (!inMoneyRange(account->receivable - received))
        throw hb::Error(outOfRange(u8("本次收款"), "未收金额", account->receivable - received));
    data::Query update(dm_.DataBase);
    update.add(QStringLiteral("update DM_CWGL set 已收金额=:ys2 where rowid=:id"));
    update.setParam(QStringLiteral("ys2"), data::money::amount(received));
    update.setParam(QStringLiteral("id"), account->rowid);
    update.execute();
    // The same query is reset (close, clear, clearParams) so the first statement's SQL and
    // parameters do not carry into the second.
    update.close();
    update.clear();
    update.clearParams();
    update.add(QStringLiteral("update DM_CWGL set 未收金额=:ws where rowid=:id"));
    update.setParam(QStringLiteral("ws"), data::money::amount(account->receivable - received));
    update.setParam(QStringLiteral("id"), account->rowid);
    update.execute();

    dm_.writeLog(u8("新增明细信息，收款时间：") + data::display::date(p.date) + u8(" 本次收款：") + data::money::text(amount));
    transaction.commit();
    return true;
}

QString FinanceStore::voidQuestion(const CurrentAccount& a)
{
    // The amounts are the texts kept at the click, inserted as the list showed them.
    return u8("是否要作废此账目信息吗？\n车号：%1 姓名：%2\n业务项目：%3 应收金额：%4").arg(a.plate, a.name, a.item, a.receivable);
}

bool FinanceStore::voidAccount(const CurrentAccount& a)
{
    data::Transaction transaction(dm_.DataBase);
    dm_.DataBase.lock(data::Database::WriteLock::Accounts);
    const std::optional<Stored> account = find(a.serial);
    if (!account)
        return false;
    // One row goes, the one clicked; its payments stay.
    data::KeyedRows(dm_.DataBase, QStringLiteral("DM_CWGL")).removeRow(account->rowid);
    // The log states the texts kept at the click, not the stored amounts.
    dm_.writeLog(u8("作废账目，车号：") + a.plate + u8(" 应收金额：") + a.receivable + u8(" 已收金额：") + a.received
                 + u8(" 未收金额：") + a.outstanding);
    transaction.commit();
    return true;
}

void FinanceStore::openRecord(data::Query& record, const QString& serial)
{
    // The query is reset first, so the same record query can be reopened on another account.
    record.close();
    record.clear();
    record.clearParams();
    record.add(QStringLiteral("select * from DM_CWGL where 序列号=:xh"));
    record.setParam(QStringLiteral("xh"), serial);
    record.open();
}

void FinanceStore::saveEdit(data::Query& record, const std::function<void()>& post)
{
    data::Transaction transaction(dm_.DataBase);
    dm_.DataBase.lock(data::Database::WriteLock::Accounts);
    // post() runs inside the transaction and under the lock. When the record then has no row, only
    // the commit follows.
    post();
    if (!record.eof()) {
        // 应收 100.5 and 已收 20.25 give 1005000 − 202500 = 802500 units, stored as 80.25.
        const qint64 outstanding = data::money::units(record.field(u8("应收金额")).toDouble())
                                   - data::money::units(record.field(u8("已收金额")).toDouble());
        if (!inMoneyRange(outstanding))
            throw hb::Error(outOfRange(u8("应收金额、已收金额"), "未收金额", outstanding));
        record.edit();
        // If setField or post throws, cancel() drops the pending edit before the error goes on,
        // and commit is never reached.
        try {
            record.setField(u8("未收金额"), data::money::amount(outstanding));
            record.post();
        } catch (...) {
            record.cancel();
            throw;
        }
    }
    transaction.commit();
}

QString FinanceStore::newSerial(const QString& table)
{
    // A serial that another row already has is drawn again, so that the
    // serial stays a key.
    return data::KeyedRows(dm_.DataBase, table).freshSerial([] { return pub::RandomLetters(12); });
}

} // namespace hb
