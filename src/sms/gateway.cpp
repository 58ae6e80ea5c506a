/*
 * Talks to an SMS gateway over HTTP GET. It builds the request URL from the ShortMsg settings,
 * sends a message or a balance query, and reads the balance from the reply's fourth '/'-separated
 * item. The last known balance is kept scrambled in the settings. Sending refuses unless that
 * balance is a positive number, and a balance query writes the new one back.
 */
#include "sms/gateway.h"

#include "app/inifile.h"
#include "util/gbk.h"
#include "util/pub.h"
#include "util/text.h"

#include <cmath>

namespace hb {

namespace sms {

namespace {

const QString Section = QStringLiteral("ShortMsg");

bool isBlank(QChar c)
{
    // Every code unit up to 0x20, controls and space alike, counts as blank, so tabs and line
    // breaks also end an unquoted item.
    return c.unicode() <= 0x20;
}

// The text as a number, if it is a finite one.
std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Text such as infinity is rejected, since it is no usable amount.
    if (!ok || !std::isfinite(v))
        return {};
    return v;
}

} // namespace

QStringList delimitedItems(const QString& text, QChar delimiter)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        // A quoted item runs to its closing quote, and a doubled quote inside stands for one. An
        // unclosed quote takes the rest of the text.
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            // An unquoted item stops at a blank or at the delimiter. For example, "a b/c" with '/'
            // gives the items a, b and c.
            while (i < n && !isBlank(text[i]) && text[i] != delimiter)
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        skipBlanks();
        if (i < n && text[i] == delimiter) {
            // A delimiter that is the last character adds an empty last item. For example, "a/"
            // gives a and an empty string, while "a" alone gives just a.
            if (i + 1 == n)
                items << QString();
            ++i;
            skipBlanks();
        }
    }
    return items;
}

std::optional<QString> balanceItem(const QString& body)
{
    const QStringList items = delimitedItems(body, u'/');
    // The balance is the second ':' part of the fourth '/' item. For example, "x/y/z/bal:12.5"
    // gives 12.5.
    if (items.size() < 4)
        return {};
    const QStringList parts = delimitedItems(items[3], u':');
    if (parts.size() < 2)
        return {};
    return parts[1];
}

std::optional<QString> balanceOf(const QString& body)
{
    const std::optional<QString> item = balanceItem(body);
    // balanceOf also demands a number. ask uses balanceItem only, and its callers check the number
    // themselves.
    if (!item || !number(*item))
        return {};
    return item;
}

QString recipientList(const QString& recipients)
{
    QString list = recipients;
    // CRLF is replaced first, so each line break becomes one comma, not two.
    list.replace(QLatin1String("\r\n"), QLatin1String(","));
    list.replace(u'\r', u',');
    list.replace(u'\n', u',');
    qsizetype start = 0;
    qsizetype end = list.size();
    while (start < end && isBlank(list[start]))
        ++start;
    while (end > start && isBlank(list[end - 1]))
        --end;
    return list.mid(start, end - start);
}

QString percentEncode(const QString& value, bool utf8)
{
    const QByteArray bytes = utf8 ? value.toUtf8() : gbk::encode(value);
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = uchar(ch);
        // Bytes outside printable ASCII, plus the five characters that would break the query
        // string, become %XX in upper case. For example, a space gives %20 and '&' gives %26.
        if (c <= 0x20 || c >= 0x7F || c == '&' || c == '=' || c == '#' || c == '%' || c == '+')
            out += QStringLiteral("%%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QLatin1Char(ch);
    }
    return out;
}

Gateway::Gateway(IniFile& settings) : settings_(settings) {}

QString Gateway::requestUrl(const QString& account, const QString& password, const QString& to,
                            const QString& content) const
{
    // address_, when set, overrides the url setting.
    QString endpoint = (address_ ? *address_ : settings_.read(Section, QStringLiteral("url"))).trimmed();
    if (endpoint.isEmpty())
        throw Refused(u8("没有设置短信网关地址，请先在“参数设定”中填写网关地址（例如 http://sms.example.cn:8080）！"));
    if (!endpoint.contains(QLatin1String("://")))
        endpoint.prepend(QLatin1String("http://"));
    while (endpoint.endsWith(u'/'))
        endpoint.chop(1);
    // utf8, UTF-8 and utf-8 all select UTF-8. Any other charset value, including none, means GBK.
    const bool utf8 = settings_.read(Section, QStringLiteral("charset")).trimmed().remove(u'-').compare(
                          QLatin1String("utf8"), Qt::CaseInsensitive)
        == 0;
    return endpoint + QLatin1String("/sys_port/gateway/?id=") + percentEncode(account, utf8)
        + QLatin1String("&pwd=") + percentEncode(password, utf8) + QLatin1String("&to=") + percentEncode(to, utf8)
        + QLatin1String("&content=") + percentEncode(content, utf8) + QLatin1String("&time=");
}

QString Gateway::storedBalance() const
{
    bool invalid = false;
    const QString balance
        = pub::UnscrambleText(settings_.read(Section, QStringLiteral("IfMsgbal")), QLatin1String(pub::CipherKey), &invalid);
    if (invalid)
        throw Refused(u8("保存的短信余额已损坏，请先在“参数设定”中查询余额！"));
    return balance;
}

std::optional<QString> Gateway::ask(const QString& url, const QString& tail)
{
    const pub::HttpAnswer answer = pub::HttpGet(url, timeoutMs_);
    // An unanswered request returns no value instead of throwing. Status 0 means no connection was
    // made.
    if (answer.unanswered)
        return std::nullopt;
    if (answer.status == 0)
        throw Error(u8("无法连接短信网关（地址不对、网络不通或网关没有运行）") + tail);
    if (answer.status != 200)
        throw Error(u8("短信网关拒绝了请求（HTTP %1）").arg(answer.status) + tail);
    const std::optional<QString> item = balanceItem(answer.body);
    if (!item)
        throw Error(u8("短信网关的应答中读不到余额") + tail + u8("\n应答：") + answer.body.left(200));
    return item;
}

void Gateway::storeBalance(const QString& balance)
{
    settings_.write(Section, QStringLiteral("IfMsgbal"), pub::ScrambleText(balance, QLatin1String(pub::CipherKey)));
}

SendResult Gateway::SendSmsRequest(const QString& account, const QString& password, const QString& recipients,
                                   const QString& message)
{
    if (pauseMs_ > 0)
        pub::Delay(unsigned(pauseMs_));
    // The URL is built before the balance checks, so a missing gateway address is reported first.
    const QString url = requestUrl(account, password, recipientList(recipients), message);
    const QString stored = storedBalance();
    if (stored.isEmpty())
        throw Refused(u8("还没有短信余额，请先在“参数设定”中查询余额！"));
    const std::optional<double> balance = number(stored);
    if (!balance)
        throw Refused(u8("保存的短信余额“%1”不是数字，请先在“参数设定”中查询余额！").arg(stored));
    if (!(*balance > 0))
        throw Refused(u8("余额不足，请充值后再发送！"));
    const std::optional<QString> item = ask(url, u8("，余额未更新，没有记录发送！"));
    SendResult result;
    // No answer gives Unanswered and leaves balanceText empty.
    if (!item) {
        result.outcome = SendResult::Outcome::Unanswered;
        return result;
    }
    result.balanceText = *item;
    // balance is set only when the answer's item is numeric, while balanceText keeps the raw item.
    // The new balance is not stored here.
    if (number(*item))
        result.balance = *item;
    return result;
}

QString Gateway::QueryGatewayBalance(const QString& account, const QString& password)
{
    QString to = settings_.read(Section, QStringLiteral("balanceto")).trimmed();
    if (to.isEmpty())
        to = QLatin1String(DefaultBalanceTo);
    const std::optional<QString> item
        = ask(requestUrl(account, password, to, account + u8("：查余额") + account), u8("，余额未更新！"));
    // Unlike sending, a balance query with no answer is an error.
    if (!item)
        throw Error(u8("短信网关在规定时间内没有应答，余额未更新！"));
    if (!number(*item))
        throw Error(u8("短信网关应答中的余额“%1”不是数字，余额未更新！").arg(*item));
    try {
        storeBalance(*item);
    } catch (const Error& e) {
        // When storage fails, the message still keeps the balance the gateway reported.
        throw Error(u8("短信网关报告余额 %1 元，但余额无法保存：").arg(*item) + e.text());
    }
    return *item;
}

} // namespace sms

} // namespace hb
