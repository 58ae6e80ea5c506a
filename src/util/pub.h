#pragma once
#include <QString>

namespace hb {

// Shared routines: serial letters, waiting, hexadecimal text, the settings
// cipher, the machine's address and a blocking HTTP GET.
namespace pub {

// The cipher key of every scrambled value in config.ini.
inline constexpr const char* CipherKey = "PaddleKnots";

// n letters "A".."Z" from a generator seeded from the clock.
QString RandomLetters(int n);

// Waits a little more than ms milliseconds while processing window events.
void Delay(unsigned ms);

// Hexadecimal of the GB18030 bytes of text, two upper-case digits per byte.
QString HexEncode(const QString& text);

// Bytes of the hexadecimal pairs (an odd length is completed with "0"),
// read as GB18030. Throws hb::Error on a pair that is not hexadecimal.
QString HexDecode(const QString& hex);

QString ScrambleText(const QString& text, const QString& key);

// Undoes ScrambleText. A value of odd length or with characters that are not
// hexadecimal digits is an invalid key file: *invalid is set to true (the
// caller shows "无效的KEY文件，程序终止！" and ends the program) and the result
// comes from the leading valid pairs. Never throws.
QString UnscrambleText(const QString& hex, const QString& key, bool* invalid = nullptr);

// The machine's first IPv4 address, "127.0.0.1" when none is found.
QString LocalIPAddress();

// Body of a GET on status 200 (UTF-8 or GBK), empty text otherwise; never
// throws, gives up after timeoutMs. The path and query go out exactly as in
// url ("#", "%", "+" included); only blanks, control characters and
// characters beyond ASCII, which cannot stand in a request line, are
// percent-encoded as UTF-8. http:// and https://, up to five redirects.
QString HttpGetText(const QString& url, int timeoutMs = 30000);

// What a GET brought back: the status (0 when no answer was read) and, on
// 200, the body. unanswered: no answer came although the whole request
// reached the server, which may have acted on it (it answered later than
// timeoutMs or closed the connection); false when no connection was made.
struct HttpAnswer {
    int status = 0;
    QString body;
    bool unanswered = false;
};
// HttpGetText with the status and whether the request may have been acted on.
HttpAnswer HttpGet(const QString& url, int timeoutMs = 30000);

} // namespace pub

} // namespace hb
