#pragma once
#include "util/error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace hb {

class IniFile;

// The SMS gateway: the only code that talks to it. One HTTP GET per send or
// balance query, to <url>/sys_port/gateway/ with the keys id, pwd, to,
// content and time in this order; every answer carries the account's
// balance, which is kept scrambled in config.ini, ShortMsg/IfMsgbal.
//
// config.ini, section ShortMsg:
//   url        the gateway's address, e.g. http://sms.example.cn:8080
//   charset    "utf-8" sends the values as UTF-8; anything else as GBK
//   balanceto  the recipient of the balance query (default DefaultBalanceTo)
//   IfMsgbal   the balance last reported, scrambled
namespace sms {

inline constexpr const char* DefaultBalanceTo = "13800138000";
inline constexpr int DefaultTimeoutMs = 30000;

// A request the gateway did not get, for a reason the user can mend: no
// address, no or no valid stored balance, a balance not above 0. Windows
// show it as a warning; every other failure is an hb::Error.
class Refused : public Error {
public:
    using Error::Error;
};

// Items of text split at delimiter the way delimited lists are read here:
// runs of blanks and control characters also separate items (and vanish
// around a delimiter), an item that starts with a double quote runs to the
// closing quote (two quotes inside stand for one), a delimiter at the very
// end adds an empty item.
QStringList delimitedItems(const QString& text, QChar delimiter);

// The balance item of a gateway answer: the fourth "/" item, split at ":",
// its second part. None when the answer has fewer items or the fourth item
// has no second part: then it is no answer of the gateway. An answer with a
// balance item counts as accepted, whatever its first items say.
std::optional<QString> balanceItem(const QString& body);

// The balance in a gateway answer: its balance item when that is a plain
// number, none otherwise.
std::optional<QString> balanceOf(const QString& body);

// The recipients of a recipient text, one number per line: every line break
// becomes ",", then blanks and control characters at both ends are removed.
QString recipientList(const QString& recipients);

// value percent-encoded in GBK (utf8 false) or UTF-8 where it must be: blanks,
// control characters, characters beyond ASCII and "&", "=", "#", "%", "+"
// (which would end or change a query value). Everything else, "," between
// numbers included, goes out as it stands.
QString percentEncode(const QString& value, bool utf8);

// What the gateway made of a send.
struct SendResult {
    enum class Outcome {
        Submitted,  // it answered with a balance item: the messages go out
        Unanswered, // it had the whole request but did not answer in time:
                    // the messages may have gone out
    };
    Outcome outcome = Outcome::Submitted;
    // The new balance when the answer carried a plain number, else none
    // (always none when unanswered).
    std::optional<QString> balance;
    // The balance item as the gateway wrote it ("" when unanswered).
    QString balanceText;
};

class Gateway {
public:
    explicit Gateway(IniFile& settings);

    // How long a request may take (tests shorten it).
    void setTimeout(int ms) { timeoutMs_ = ms; }
    // The wait before each send, during which a window stays alive (100 ms);
    // a program without windows needs none.
    void setPauseBeforeSend(int ms) { pauseMs_ = ms; }
    // The gateway's address to use instead of ShortMsg/url (the settings
    // dialog's box as typed).
    void setAddress(const QString& url) { address_ = url; }

    // Sends message to the recipients with the gateway account and
    // password. Waits 100 ms first (the window stays alive; the caller has
    // disabled its send button; see setPauseBeforeSend), then refuses unless
    // the stored balance is a number above 0. Returns what the gateway made of it; stores nothing,
    // so that the caller records the send before it stores the new balance
    // (storeBalance). Throws Refused (nothing sent) or hb::Error (the gateway
    // could not be reached, refused the request or gave no answer of its
    // form: nothing went out).
    SendResult SendSmsRequest(const QString& account, const QString& password, const QString& recipients,
                              const QString& message);

    // Stores balance, scrambled; throws hb::Error when config.ini cannot be
    // written.
    void storeBalance(const QString& balance);

    // Asks the gateway for the balance with this account and password (the
    // content is account + "：查余额" + account, sent to the balanceto
    // number), stores it and returns it. Throws Refused like SendSmsRequest
    // and hb::Error when no balance came back (no answer in time included)
    // or it cannot be stored; the stored balance is then unchanged.
    QString QueryGatewayBalance(const QString& account, const QString& password);

    // The URL of a request to the configured gateway; throws Refused when no
    // address is set.
    QString requestUrl(const QString& account, const QString& password, const QString& to,
                       const QString& content) const;

    // The stored balance, unscrambled ("" when none is stored).
    QString storedBalance() const;

private:
    // The balance item of the answer to url; none when the gateway had the
    // whole request but did not answer in time. Throws hb::Error when there
    // is no answer of the gateway's form, its text followed by tail (what
    // that means for the operation).
    std::optional<QString> ask(const QString& url, const QString& tail);

    IniFile& settings_;
    int timeoutMs_ = DefaultTimeoutMs;
    int pauseMs_ = 100;
    std::optional<QString> address_;
};

} // namespace sms

} // namespace hb
