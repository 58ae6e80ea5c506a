#pragma once
#include <QString>
#include <QStringList>

namespace hb {

class SmsStore;

namespace sms {

class Gateway;

// What became of a send that reached the gateway, for the window to show.
struct SendReport {
    // The gateway had the whole request but gave no answer in time: the
    // messages may have gone out.
    bool unanswered = false;
    QString status;       // the window's status text
    QString recordError;  // why the history row could not be written ("" when it was, or none is kept)
    QStringList warnings; // for the user: no answer, a balance not read or not stored
};

// Sends message through gateway. Once the gateway took the request, or had
// it without answering, the send is recorded first (in history, when the
// window keeps one: state 成功 or 未知（网关无应答）) and the new balance
// stored after that; a balance that cannot be read or stored keeps the old
// one and adds a warning, so neither hides a send that went out. Throws
// Refused or hb::Error like Gateway::SendSmsRequest when nothing went out,
// never after.
SendReport sendAndRecord(Gateway& gateway, const SmsStore* history, const QString& account,
                         const QString& password, const QString& recipients, const QString& message);

} // namespace sms

} // namespace hb
