/*
 * Implements the shared routines: hexadecimal text over GB18030 bytes, a repeated-XOR scrambling
 * of text under a key, random letters, a wait that keeps processing events, the machine's IPv4
 * address, and an HTTP GET wrapper that does not throw. The hex and cipher functions share gbk
 * encoding, hexDigit and toHex, so a scrambled value is the upper-case hexadecimal of the XORed
 * GB18030 bytes.
 */
#include "util/pub.h"

#include "util/error.h"
#include "util/gbk.h"
#include "util/httpget.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QThread>

#include <chrono>
#include <random>

namespace hb {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    // Accepts only the ASCII digits and the letters A to F in either case; any other character,
    // including full-width digits, gives -1.
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

QString toHex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Bytes of the leading hexadecimal pairs of hex; stops at the first pair that
// is not hexadecimal (*bad is set) and ignores an unpaired last digit.
QByteArray leadingPairs(const QString& hex, bool* bad)
{
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // The i + 1 < size test skips an unpaired last digit; for example, "4A4" yields the single
    // byte 0x4A.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = hexDigit(hex[i]);
        const int lo = hexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) {
            *bad = true;
            break;
        }
        bytes.append(char(hi << 4 | lo));
    }
    return bytes;
}

// One pass of the cipher: every byte XOR k.
void xorPass(QByteArray& bytes, char k)
{
    for (char& b : bytes)
        b = char(b ^ k);
}

bool isUsableIPv4(const QHostAddress& a)
{
    return a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isNull();
}

} // namespace

namespace pub {

QString RandomLetters(int n)
{
    if (n <= 0)
        return {};
    // Each thread gets its own generator, seeded once from random_device mixed with the clock.
    thread_local std::mt19937 gen(std::random_device{}()
        ^ unsigned(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> letter(0, 25);
    QString out(n, Qt::Uninitialized);
    for (QChar& c : out)
        c = QChar(u'A' + letter(gen));
    return out;
}

void Delay(unsigned ms)
{
    QElapsedTimer timer;
    timer.start();
    // Loops until more than ms milliseconds have passed, sleeping 1 ms per turn so the loop does
    // not spin. Even Delay(0) processes events at least once.
    while (timer.elapsed() <= qint64(ms)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
}

QString HexEncode(const QString& text)
{
    return toHex(gbk::encode(text));
}

QString HexDecode(const QString& hex)
{
    QString digits = hex;
    // An odd length is padded on the right, so "ABC" is read as the bytes AB and C0.
    if (digits.size() % 2 != 0)
        digits.append(u'0');
    QByteArray bytes;
    bytes.reserve(digits.size() / 2);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int hi = hexDigit(digits[i]);
        const int lo = hexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0)
            throw hb::Error(QStringLiteral("“%1”不是有效的十六进制数").arg(digits.mid(i, 2)));
        bytes.append(char(hi << 4 | lo));
    }
    return gbk::decode(bytes);
}

QString ScrambleText(const QString& text, const QString& key)
{
    const QByteArray k = gbk::encode(key);
    // An empty key gives empty text, not the text unchanged.
    if (k.isEmpty())
        return {};
    QByteArray bytes = gbk::encode(text);
    // Runs one XOR pass over the whole text for each key byte, in key order. For example, the byte
    // 0x41 with key bytes 0x01 and 0x02 becomes 0x40 and then 0x42, written as "42".
    for (char c : k)
        xorPass(bytes, c);
    return toHex(bytes);
}

QString UnscrambleText(const QString& hex, const QString& key, bool* invalid)
{
    // An odd length marks the value invalid from the start, even though leadingPairs still reads
    // every complete pair.
    bool bad = hex.size() % 2 != 0;
    QByteArray bytes = leadingPairs(hex, &bad);
    if (bad && invalid)
        *invalid = true;
    const QByteArray k = gbk::encode(key);
    // Applies the key bytes' passes from last to first. An empty key leaves the bytes unchanged.
    for (qsizetype i = k.size() - 1; i >= 0; --i)
        xorPass(bytes, k[i]);
    return gbk::decode(bytes);
}

QString LocalIPAddress()
{
    // Tries the addresses resolved for the host name first, then every interface address.
    // Loopback, null and non-IPv4 addresses are skipped in both lists.
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& a : info.addresses())
        if (isUsableIPv4(a))
            return a.toString();
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (isUsableIPv4(a))
            return a.toString();
    return QStringLiteral("127.0.0.1");
}

QString HttpGetText(const QString& url, int timeoutMs)
{
    return HttpGet(url, timeoutMs).body;
}

HttpAnswer HttpGet(const QString& url, int timeoutMs)
{
    try {
        // The URL goes out as given (see httpget): the gateway receives "#",
        // "%" and the rest of the message text exactly as the caller wrote it.
        const httpget::Result result = httpget::fetch(httpget::urlBytes(url.trimmed()), timeoutMs);
        HttpAnswer answer;
        answer.unanswered = result.unanswered;
        if (!result.response)
            return answer;
        answer.status = result.response->status;
        // Only status 200 fills the body; other statuses keep their status and unanswered flag but
        // leave the body empty. Bytes that are valid UTF-8 are read as UTF-8, anything else as
        // GB18030.
        if (answer.status == 200) {
            const QByteArray& body = result.response->body;
            answer.body = gbk::isUtf8(body) ? QString::fromUtf8(body) : gbk::decode(body);
        }
        return answer;
    } catch (...) {
        return {}; // never fails towards its caller
    }
}

} // namespace pub

} // namespace hb
