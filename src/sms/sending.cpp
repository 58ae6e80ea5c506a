/*
 * Carries out one send for a window in a fixed order: the gateway request, then the history row,
 * then the new balance. Every outcome after the request becomes a report of status text, record
 * error and warnings. Only the gateway call can throw out of it. A failed history write or balance
 * store is caught and reported, since the messages may already be out.
 */
#include "sms/sending.h"

#include "sms/gateway.h"
#include "sms/smsstore.h"
#include "util/text.h"

#include <QDateTime>

namespace hb {

namespace sms {

SendReport sendAndRecord(Gateway& gateway, const SmsStore* history, const QString& account,
                         const QString& password, const QString& recipients, const QString& message)
{
    const SendResult result = gateway.SendSmsRequest(account, password, recipients, message);
    SendReport report;
    report.unanswered = result.outcome == SendResult::Outcome::Unanswered;

    // Lets the no-answer warning say the send is in the history only when the row was written; it
    // stays false when no history is kept.
    bool recorded = false;
    if (history) {
        try {
            // Written before the balance is stored, so a send that went out is recorded even when
            // storing the balance later fails.
            history->recordSend(recipients, message, QDateTime::currentDateTime(),
                                report.unanswered ? SmsStore::UnknownState() : SmsStore::SentState());
            recorded = true;
        } catch (const Error& e) {
            report.recordError = e.text();
        }
    }

    if (report.unanswered) {
        QString text = u8("短信网关收到了完整的请求，但在规定时间内没有应答：短信可能已经发出。\n");
        if (recorded)
            text += u8("本次发送已记入发送记录，状态为“%1”。").arg(SmsStore::UnknownState());
        text += u8("保存的余额没有改变。请先向收信人或短信网关核实，不要直接重发，以免重复发送。");
        report.warnings << text;
    } else if (!result.balance) {
        report.warnings << u8("短信已提交，但网关应答中的余额“%1”无法读出，保存的余额没有改变；"
                              "请在“参数设定”中查询余额。")
                               .arg(result.balanceText);
    } else {
        try {
            gateway.storeBalance(*result.balance);
        } catch (const Error& e) {
            report.warnings << u8("短信已提交，但网关报告的新余额 %1 元无法保存，保存的余额没有改变：\n")
                                   .arg(*result.balance)
                    + e.text();
        }
    }

    if (!report.recordError.isEmpty())
        report.status = report.unanswered ? u8("状态：网关无应答，短信可能已发出，发送记录没有保存！")
                                          : u8("状态：短信已提交，但发送记录没有保存！");
    else
        report.status = report.unanswered ? u8("状态：网关无应答，短信可能已发出！") : u8("状态：短信提交发送成功！");
    return report;
}

} // namespace sms

} // namespace hb
