#pragma once
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace hb {

class TDM;
namespace data {
class Query;
}

// The account the user clicked in the finance window, as the window keeps
// it: its serial and vehicle serial, and the texts the void log, the payment
// window and the statement heading use.
struct CurrentAccount {
    QString serial;        // 序列号
    QString vehicleSerial; // 车序列号
    QString plate;         // 车号
    QString name;          // 姓名
    QString item;          // 业务项目
    QString receivable;    // 应收金额, as the list shows it
    QString received;      // 已收金额
    QString outstanding;   // 未收金额
};

// What the new-account window hands over. The amounts are exact
// ten-thousandths, parsed once from the boxes by the window.
struct NewAccount {
    QString vehicleSerial; // the vehicle picked in the window; empty when none
    QString plate;         // 车号
    QString name;          // 姓名
    QDate booked;          // 记账时间
    QString item;          // 业务项目
    qint64 receivable = 0; // 应收金额, ten-thousandths
    qint64 received = 0;   // 已收金额
    QDate deadline;        // 收款期限
    QString remarks;       // 备注
    QString handler;       // 经办人
};

// What the payment window hands over.
struct NewPayment {
    QString account;   // 上级序列号: the account clicked in the finance window
    QDate date;        // 收款时间
    qint64 amount = 0; // 本次收款, ten-thousandths
    QString remarks;   // 备注
};

// The rules of the receivable accounts (DM_CWGL) and their payments
// (DM_CWMX): booking an account, editing one, voiding one and booking a
// payment. Amounts are added and compared in ten-thousandths, so that the
// invariant 未收金额 = 应收金额 − 已收金额 holds exactly. Windows read their
// boxes, call here and show the result.
class FinanceStore {
public:
    explicit FinanceStore(TDM& dm);

    // Messages of the windows.
    static QString wrongEntries();      // "信息填写有误，不能进行添加！"
    static QString zeroPayment();       // "本次收款不能为0！"
    static QString paymentAboveOutstanding(); // "本次收款不能大于未收款！"
    static QString accountGone();       // the account was voided meanwhile

    // An amount box's value in ten-thousandths; throws data::DataError
    // naming the box by label when the text is no amount (more than four
    // decimals included).
    static qint64 amount(const QString& text, const QString& label);

    // Receivable minus received as the shortest decimal text (100 and 0.5
    // give "99.5"); throws data::DataError naming the box that holds no
    // amount.
    static QString outstandingText(const QString& receivable, const QString& received);

    // Empty when the new account can be stored; else the message for the
    // user: wrongEntries() when the vehicle number or business item is empty
    // or the received or outstanding amount is below 0, or an amount out of
    // range, named.
    static QString accountProblem(const NewAccount& account);

    // Stores the account with a new serial, the outstanding amount computed
    // from the two amounts, and its log entry "新增还款信息，…" in one
    // transaction; returns the serial. Throws hb::Error with
    // accountProblem() and stores nothing when there is one.
    QString addAccount(const NewAccount& account);

    // True when the amount typed is above the outstanding amount shown (the
    // warning on leaving the box; it blocks nothing). False when either text
    // is no amount.
    static bool exceedsOutstanding(const QString& outstanding, const QString& amount);

    // Reads the typed payment once: empty with *units set when it can be
    // booked; else the message: zeroPayment() for exactly "0", or the box
    // named when it holds no amount.
    static QString paymentProblem(const QString& amountText, qint64* units);

    // Books the payment: its row, 已收金额 grown by the amount, 未收金额
    // recomputed, and the log entry "新增明细信息，…" stating the stored
    // amount, all in one transaction. False, with nothing stored, when the
    // account is not stored (voided meanwhile). Throws hb::Error, with
    // nothing stored, for an invalid date or when the account's amounts
    // would leave the money range.
    bool bookPayment(const NewPayment& payment);

    // Deletes the one account with this serial and writes the log entry
    // "作废账目，车号：…" from the texts kept at the click, in one transaction.
    // Its payments stay. False, with nothing written, when the account is no
    // longer stored.
    bool voidAccount(const CurrentAccount& account);
    static QString voidQuestion(const CurrentAccount& account);

    bool isStored(const QString& serial);

    // Opens the record query of the edit window on the account.
    static void openRecord(data::Query& record, const QString& serial);
    // Saves an edited account: post() writes the boxes' pending change into
    // the record's row, then 未收金额 is set to 应收金额 − 已收金额; both in
    // one transaction.
    void saveEdit(data::Query& record, const std::function<void()>& post);

private:
    struct Stored {
        qint64 rowid = 0;
        qint64 receivable = 0; // ten-thousandths
        qint64 received = 0;
    };
    std::optional<Stored> find(const QString& serial);
    QString newSerial(const QString& table);

    TDM& dm_;
};

} // namespace hb
