#pragma once
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace hb {

namespace data {
class Database;
class Query;
} // namespace data

// What tells the two send windows apart: the send list (DM_DXB, with a
// history row after each send) and the vehicle owners (carinfo, whose 选择
// marks the vehicle list and the batch date window share).
struct SendWindowKind {
    QString className;      // window class and object name
    QString caption;
    QString recipientLabel; // over the recipient box
    QString table;
    QString secondColumn;   // grid column after 选择
    bool writesHistory = false;
};

// Tsdsms2_form: the send list that reminders and practitioners fill.
const SendWindowKind& sendListKind();
// Tsdsmsnet2_form: the vehicle owners, opened by 短信群发 and 短信通知.
const SendWindowKind& ownerKind();

// The statements of a send window. Only rows whose mobile number has 11
// characters are ever listed or imported.
class SmsStore {
public:
    SmsStore(data::Database& db, const SendWindowKind& kind);

    // Every listed row, in the database's order.
    void open(data::Query& list) const;
    // Marks every row of the table (whatever its number) as ticked or not,
    // then lists the rows that now carry that mark.
    void markAll(data::Query& list, bool ticked) const;
    // Lists the ticked rows and returns their numbers in list order.
    QStringList importSelected(data::Query& list) const;
    // The history row of a send: the recipient box and the message box as
    // they stand, dated at, with its state (SentState or UnknownState).
    void recordSend(const QString& recipients, const QString& message, const QDateTime& at,
                    const QString& state) const;

    // The states of a history row: the gateway took the send; the gateway had
    // the whole request but gave no answer, so the messages may have gone out.
    static QString SentState();
    static QString UnknownState();

private:
    QString select(const QString& condition) const;

    data::Database& db_;
    const SendWindowKind& kind_;
};

// Empties the send list DM_DXB and fills it with the rows of select, in one
// transaction: either the new rows stand or the old ones stay. select gives
// 选择, 类别, 车号, 姓名 and 手机号 in this order, e.g.
//   "select 0,'保险到期',车号,姓名,手机号 from carinfo where 到期时间 between :d1 and :d2"
// with its named parameters in params. Returns the rows added; throws
// hb::Error (nothing changed) when a statement fails.
int refillSendList(data::Database& db, const QString& select, const QHash<QString, QVariant>& params = {});

// Message templates (DM_SMS), in the order they were added.
namespace templates {
void open(data::Query& list);
// Stores a template; both texts must be non-empty (the window checks).
void add(data::Database& db, const QString& category, const QString& message);
} // namespace templates

} // namespace hb
