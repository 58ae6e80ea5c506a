/*
 * Checks the helpers of util/pub and util/gbk: the hex cipher against fixed digits and a hand-made
 * XOR, hex encoding through GB bytes, UTF-8 checks, random letters, Delay, the local address, and
 * HttpGet and HttpGetText. Each HTTP test starts its own TinyHttpServer on a free loopback port,
 * makes one call, then reads the raw request the server recorded. The server answers from the same
 * thread as the test, so the HTTP calls can only succeed if they keep the event loop running while
 * they wait.
 */
#include "util/error.h"
#include "util/gbk.h"
#include "util/pub.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

using namespace hb;

namespace {

// The cipher by hand: every byte of text XOR all bytes of an ASCII key.
QString handScramble(const QByteArray& textBytes, const QByteArray& asciiKey)
{
    // All key bytes fold into one byte first, since XOR with each key byte in turn equals XOR with
    // their combined value; a key "AA" folds to 0 and leaves the text as it was.
    char x = 0;
    for (char k : asciiKey)
        x = char(x ^ k);
    QByteArray out = textBytes;
    for (char& b : out)
        b = char(b ^ x);
    // Two upper-case digits per byte: "abc" with a zero fold gives "616263".
    return QString::fromLatin1(out.toHex().toUpper());
}

const QByteArray GbkCompany = QByteArrayLiteral("\xBB\xF5\xD4\xCB\xB9\xAB\xCB\xBE"); // 货运公司

// A one-shot HTTP server on 127.0.0.1: answers every request with a fixed
// status and body (or a whole raw answer), or never answers when silent.
// It records the raw request it received.
class TinyHttpServer {
public:
    // Builds the whole answer, with a Content-Length matching the body and Connection: close; a
    // status other than 200 gets the reason phrase "Error".
    TinyHttpServer(int status, const QByteArray& body, bool silent = false)
        : TinyHttpServer("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
                             + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
                             + "\r\nConnection: close\r\n\r\n" + body,
                         silent)
    {
    }
    explicit TinyHttpServer(const QByteArray& answer, bool silent = false)
    {
        // No port is given, so the system picks a free one and url() reads it back with
        // serverPort(); a failed listen shows in listening(), which every test checks first.
        server_.listen(QHostAddress::LocalHost);
        // answer and silent are captured by copy, so the handlers still have them after the
        // constructor returns; every connection adds to the one request_ buffer.
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [=, this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                // A silent server accepts but never reads or writes, so the client waits until its
                // own time-out.
                if (silent)
                    continue; // keep the connection open, say nothing
                // readyRead can deliver the request in pieces, so bytes are collected until the
                // blank line ending the headers arrives; only then is the answer written and the
                // socket closed after sending it.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n"))
                        return;
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    bool listening() const { return server_.isListening(); }
    // pathAndQuery goes after the port with no encoding, so each test controls the exact URL text.
    QString url(const QString& pathAndQuery) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(pathAndQuery);
    }
    QByteArray request() const { return request_; }

private:
    QTcpServer server_;
    QByteArray request_;
};

} // namespace

class TestPub : public QObject {
    Q_OBJECT

private slots:
    void scramble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QString key = QString::fromLatin1(pub::CipherKey);
        QTest::newRow("empty text") << QString() << key << QString();
        // An empty key gives an empty result, not the plain hex that a key folding to zero gives
        // in the "key bytes cancel" row.
        QTest::newRow("empty key") << QStringLiteral("abc") << QString() << QString();
        QTest::newRow("abc") << QStringLiteral("abc") << key << QStringLiteral("141716");
        // 0x41 XOR 0x41 is 0, so each byte passes unchanged: a is 61, b is 62, c is 63.
        QTest::newRow("key bytes cancel") << QStringLiteral("abc") << QStringLiteral("AA") << QStringLiteral("616263");
        // Four Chinese characters give eight bytes and so sixteen digits: the text is scrambled in
        // its GB encoding, the same GbkCompany bytes that the hand-made XOR uses.
        QTest::newRow("chinese") << QStringLiteral("货运公司") << key << QStringLiteral("CE80A1BECCDEBECB");
        // 中 is D6 D0 in GB18030: the key XORs to 0x06.
        QTest::newRow("chinese key") << QStringLiteral("abc") << QStringLiteral("中") << QStringLiteral("676465");
    }
    void scramble()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(pub::ScrambleText(text, key), expected);
    }

    // The wired digits above agree with the cipher done by hand.
    void scrambleMatchesHandXor_data()
    {
        QTest::addColumn<QByteArray>("textBytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("abc") << QByteArray("abc") << QStringLiteral("141716");
        QTest::newRow("chinese") << GbkCompany << QStringLiteral("CE80A1BECCDEBECB");
    }
    void scrambleMatchesHandXor()
    {
        QFETCH(QByteArray, textBytes);
        QFETCH(QString, expected);
        QCOMPARE(handScramble(textBytes, pub::CipherKey), expected);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits");
        QTest::newRow("ascii") << QStringLiteral("abc") << 6;
        QTest::newRow("chinese") << QStringLiteral("货运公司") << 16;
        // The path is 17 bytes, 13 ASCII characters plus two Chinese ones of two bytes each, hence
        // 34 digits.
        QTest::newRow("mixed") << QStringLiteral("D:\\货运\\data.db 1") << 34;
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        const QString hex = pub::ScrambleText(text, pub::CipherKey);
        QCOMPARE(hex.size(), digits);
        QCOMPARE(hex, hex.toUpper());
        bool invalid = false;
        QCOMPARE(pub::UnscrambleText(hex, pub::CipherKey, &invalid), text);
        QVERIFY(!invalid);
        QCOMPARE(pub::UnscrambleText(hex.toLower(), pub::CipherKey, &invalid), text);
        QVERIFY(!invalid);
    }

    void unscramble_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("invalid");

        const QString key = QString::fromLatin1(pub::CipherKey);
        QTest::newRow("empty") << QString() << key << QString() << false;
        QTest::newRow("lower case") << QStringLiteral("141716") << key << QStringLiteral("abc") << false;
        // An odd trailing digit is dropped and flagged: "14171" keeps the pairs 14 and 17 and
        // loses the final 1.
        QTest::newRow("five digits") << QStringLiteral("14171") << key << QStringLiteral("ab") << true;
        // Decoding stops at the first pair that is not hex and flags it, keeping what came before:
        // "14ZZ17" gives only "a", and "ZZ12" gives nothing.
        QTest::newRow("non-hex first") << QStringLiteral("ZZ12") << key << QString() << true;
        QTest::newRow("non-hex later") << QStringLiteral("14ZZ17") << key << QStringLiteral("a") << true;
        // One bad digit spoils its whole pair, so 1G ends decoding after 14.
        QTest::newRow("bad second digit") << QStringLiteral("141G17") << key << QStringLiteral("a") << true;
        // With an empty key the pairs decode unchanged, 41 to A and 42 to B, although scrambling
        // with an empty key gives nothing.
        QTest::newRow("empty key") << QStringLiteral("4142") << QString() << QStringLiteral("AB") << false;
        // Here the odd digit is dropped and flagged, unlike HexDecode, which pads it.
        QTest::newRow("empty key odd") << QStringLiteral("413") << QString() << QStringLiteral("A") << true;
    }
    void unscramble()
    {
        QFETCH(QString, hex);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(bool, invalid);
        bool flagged = false;
        QCOMPARE(pub::UnscrambleText(hex, key, &flagged), expected);
        QCOMPARE(flagged, invalid);
        QCOMPARE(pub::UnscrambleText(hex, key), expected); // no flag pointer
    }

    void hexEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("ascii") << QStringLiteral("A0z") << QStringLiteral("41307A");
        QTest::newRow("zhong") << QStringLiteral("中") << QStringLiteral("D6D0");
        QTest::newRow("company") << QStringLiteral("货运公司") << QStringLiteral("BBF5D4CBB9ABCBBE");
    }
    void hexEncode()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        // Each row is checked both ways, so HexDecode must undo HexEncode exactly.
        QCOMPARE(pub::HexEncode(text), hex);
        QCOMPARE(pub::HexDecode(hex), text);
    }

    void hexDecode_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("text");
        // A lone last digit becomes the high half of a byte with a zero low half: 3 gives 0x30,
        // "0", and 4 gives 0x40, "@".
        QTest::newRow("odd length") << QStringLiteral("413") << QStringLiteral("A0");
        QTest::newRow("odd length zero pad") << QStringLiteral("414") << QStringLiteral("A@");
        QTest::newRow("lower case") << QStringLiteral("d6d0") << QStringLiteral("中");
        QTest::newRow("mixed case") << QStringLiteral("6a4B") << QStringLiteral("jK");
    }
    void hexDecode()
    {
        QFETCH(QString, hex);
        QFETCH(QString, text);
        QCOMPARE(pub::HexDecode(hex), text);
    }

    void hexDecodeRejects_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("badPair");
        QTest::newRow("4G") << QStringLiteral("4G") << QStringLiteral("4G");
        QTest::newRow("later pair") << QStringLiteral("41Z2") << QStringLiteral("Z2");
        // Each bad input must raise hb::Error naming the offending pair and the word 十六进制; a blank
        // or a sign is not taken as part of a number.
        QTest::newRow("blank") << QStringLiteral(" 1") << QStringLiteral(" 1");
        QTest::newRow("sign") << QStringLiteral("+1") << QStringLiteral("+1");
    }
    void hexDecodeRejects()
    {
        QFETCH(QString, hex);
        QFETCH(QString, badPair);
        try {
            pub::HexDecode(hex);
            QFAIL("no hb::Error thrown");
        } catch (const hb::Error& e) {
            QVERIFY2(e.text().contains(badPair), qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("十六进制")), qPrintable(e.text()));
        }
    }

    void isUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("ascii") << QByteArray("[userinfo]\r\n") << true;
        QTest::newRow("chinese") << QStringLiteral("货运公司").toUtf8() << true;
        QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x9A\x9A") << true;
        QTest::newRow("gbk") << GbkCompany << false;
        QTest::newRow("truncated") << QByteArray("\xE4\xB8") << false;
        // Overlong forms, encoded surrogates, code points above U+10FFFF and a continuation byte
        // with no lead byte are all rejected, as are the GBK company bytes and a cut-off sequence.
        QTest::newRow("overlong") << QByteArray("\xC0\x80") << false;
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
        QTest::newRow("above max") << QByteArray("\xF4\x90\x80\x80") << false;
        QTest::newRow("lone continuation") << QByteArray("a\x80") << false;
    }
    void isUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(gbk::isUtf8(bytes), valid);
    }

    void gbkRoundTrip()
    {
        QCOMPARE(gbk::encode(QStringLiteral("货运公司")), GbkCompany);
        QCOMPARE(gbk::decode(GbkCompany), QStringLiteral("货运公司"));
        // A character outside GBK takes four bytes and still comes back.
        const QString rare = QStringLiteral("\U0001F69A");
        QCOMPARE(gbk::encode(rare).size(), 4);
        QCOMPARE(gbk::decode(gbk::encode(rare)), rare);
    }

    void randomLetters_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("length");
        QTest::newRow("12") << 12 << 12;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("0") << 0 << 0;
        // A negative count gives an empty string rather than failing.
        QTest::newRow("negative") << -3 << 0;
    }
    void randomLetters()
    {
        QFETCH(int, n);
        QFETCH(int, length);
        const QString s = pub::RandomLetters(n);
        QCOMPARE(s.size(), length);
        for (QChar c : s)
            QVERIFY2(c >= u'A' && c <= u'Z', qPrintable(s));
    }
    void randomLettersDiffer()
    {
        QSet<QString> seen;
        // Fifty strings of twelve letters must all differ; with 26 to the twelfth power possible
        // strings, a chance repeat is too rare to make this test flaky.
        for (int i = 0; i < 50; ++i)
            seen.insert(pub::RandomLetters(12));
        QCOMPARE(seen.size(), 50);
    }

    void delayProcessesEvents()
    {
        bool timerFired = false;
        bool queuedRan = false;
        // The timer fires after 10 ms and the queued call waits for the event loop, so both flags
        // can only be set if Delay runs events while it waits.
        QTimer::singleShot(10, this, [&] { timerFired = true; });
        QMetaObject::invokeMethod(this, [&] { queuedRan = true; }, Qt::QueuedConnection);
        QElapsedTimer clock;
        clock.start();
        pub::Delay(50);
        QVERIFY(clock.elapsed() >= 50);
        QVERIFY(timerFired);
        QVERIFY(queuedRan);
    }

    void localIPAddress()
    {
        const QString ip = pub::LocalIPAddress();
        QHostAddress address;
        QVERIFY2(address.setAddress(ip), qPrintable(ip));
        QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
        // A loopback address passes only as 127.0.0.1.
        QVERIFY2(!address.isLoopback() || ip == QStringLiteral("127.0.0.1"), qPrintable(ip));
    }

    void httpGet_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("200 utf-8") << 200 << QStringLiteral("货运公司 ok").toUtf8() << QStringLiteral("货运公司 ok");
        // A body that is not valid UTF-8 is decoded as GBK.
        QTest::newRow("200 gbk") << 200 << GbkCompany << QStringLiteral("货运公司");
        QTest::newRow("200 empty") << 200 << QByteArray() << QString();
        // Any status other than 200 gives empty text, even when there is a body.
        QTest::newRow("404") << 404 << QByteArray("not found") << QString();
        QTest::newRow("500") << 500 << QByteArray("broken") << QString();
    }
    void httpGet()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        TinyHttpServer server(status, body);
        QVERIFY(server.listening());
        QCOMPARE(pub::HttpGetText(server.url(QStringLiteral("/check?id=7&k=AB"))), expected);
        QVERIFY2(server.request().startsWith("GET /check?id=7&k=AB HTTP/1.1\r\n"), server.request().constData());
    }

    // The URL goes out exactly as given: nothing after "#" is dropped, no
    // "%" is encoded again. Blanks and characters beyond ASCII, which cannot
    // stand in a request line, are percent-encoded as UTF-8.
    void httpGetSendsUrlAsGiven_data()
    {
        QTest::addColumn<QString>("pathAndQuery");
        QTest::addColumn<QByteArray>("sent");
        // Rows whose request target must match the given text byte for byte; the target itself
        // names the row.
        const auto same = [](const char* target) {
            QTest::newRow(target) << QString::fromLatin1(target) << QByteArray(target);
        };
        // The "#" and all that follows it are sent rather than cut off as a fragment.
        same("/sys_port/gateway/?id=a&pwd=b&to=13800000000&content=No.#12&time=");
        // Stray or broken percent signs such as "100%" and "%zz%" go out as they are.
        same("/gw?content=100%");
        same("/gw?content=%zz%");
        same("/gw?content=a%23b#x#y");
        same("/gw?content=a+b&x==1&&y");
        same("/gw?content=%E4%B8%AD%E6%96%87%E3%80%82");
        // Bytes that are already encoded keep their case and are not encoded again.
        same("/gw?content=%d6%d0%ce%c4");
        // Dot segments are not collapsed, and characters such as [ ] { } | ^ ` are not escaped.
        same("/a/../b/./c?q=[1]{2}|^`");
        same("/gw?content=#");
        QTest::newRow("blank") << QStringLiteral("/gw?content=a b") << QByteArray("/gw?content=a%20b");
        QTest::newRow("chinese") << QStringLiteral("/gw?content=中文") << QByteArray("/gw?content=%E4%B8%AD%E6%96%87");
        // The tab and line break are encoded, so "Host: evil" stays inside the request target and
        // cannot become a header line of its own.
        QTest::newRow("tab and line break") << QStringLiteral("/gw?x=a\tb\r\nHost: evil")
                                             << QByteArray("/gw?x=a%09b%0D%0AHost:%20evil");
        // A target without a path gets "/" in front of it.
        QTest::newRow("query without path") << QStringLiteral("?id=1") << QByteArray("/?id=1");
        QTest::newRow("fragment without path") << QStringLiteral("#x") << QByteArray("/#x");
    }
    void httpGetSendsUrlAsGiven()
    {
        QFETCH(QString, pathAndQuery);
        QFETCH(QByteArray, sent);
        TinyHttpServer server(200, "ok");
        QVERIFY(server.listening());
        QCOMPARE(pub::HttpGetText(server.url(pathAndQuery)), QStringLiteral("ok"));
        const QByteArray request = server.request();
        const QByteArray requestLine = request.left(request.indexOf("\r\n"));
        QCOMPARE(requestLine, "GET " + sent + " HTTP/1.1");
        // A Host header with the loopback address and port must be sent, as HTTP/1.1 requires.
        QVERIFY2(request.contains("\r\nHost: 127.0.0.1:"), request.constData());
        QVERIFY2(!request.contains("evil\r\n"), request.constData());
    }

    // Answers framed in the ways HTTP/1.1 allows.
    void httpGetAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expected");
        // Chunk sizes are hex and extensions after ";" are ignored: the 4 bytes "bala" and the 6
        // bytes "nce=12" make "balance=12", ended by the zero chunk.
        QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                               "4\r\nbala\r\n6;x=1\r\nnce=12\r\n0\r\n\r\n")
                                 << QStringLiteral("balance=12");
        // Without Content-Length or chunking, the body runs until the server closes.
        QTest::newRow("until close") << QByteArray("HTTP/1.0 200 OK\r\n\r\nbalance=3") << QStringLiteral("balance=3");
        // The interim 100 answer is skipped, and Content-Length 2 cuts "okEXTRA" down to "ok".
        QTest::newRow("continue first") << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n"
                                                      "Content-Length: 2\r\n\r\nokEXTRA")
                                        << QStringLiteral("ok");
        // An answer that ends before its announced length or chunk size gives empty text, not the
        // part received.
        QTest::newRow("body cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort")
                                        << QString();
        QTest::newRow("chunk cut short") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                       "9\r\nabc")
                                         << QString();
        // A reply that is not an HTTP status line gives empty text.
        QTest::newRow("not http") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << QString();
        QTest::newRow("gbk body") << "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n" + GbkCompany
                                  << QStringLiteral("货运公司");
    }
    void httpGetAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        TinyHttpServer server(answer);
        QVERIFY(server.listening());
        QCOMPARE(pub::HttpGetText(server.url(QStringLiteral("/b"))), expected);
    }

    void httpGetFollowsRedirect()
    {
        TinyHttpServer target(200, "arrived");
        QVERIFY(target.listening());
        // The Location holds %zz and a fragment, and both must reach the target server unchanged,
        // as the request-line check below shows.
        TinyHttpServer moved("HTTP/1.1 302 Found\r\nLocation: " + target.url(QStringLiteral("/to?a=%zz#f")).toLatin1()
                             + "\r\nContent-Length: 0\r\n\r\n");
        QVERIFY(moved.listening());
        QCOMPARE(pub::HttpGetText(moved.url(QStringLiteral("/from"))), QStringLiteral("arrived"));
        QVERIFY2(target.request().startsWith("GET /to?a=%zz#f HTTP/1.1\r\n"), target.request().constData());
    }

    void httpGetNotHttp_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << QString();
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1/x");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/x");
        // 99999 is beyond the largest TCP port, 65535.
        QTest::newRow("bad port") << QStringLiteral("http://127.0.0.1:99999/x");
        QTest::newRow("no host") << QStringLiteral("http:///x");
    }
    void httpGetNotHttp()
    {
        QFETCH(QString, url);
        QCOMPARE(pub::HttpGetText(url), QString());
    }

    void httpGetClosedPort()
    {
        quint16 port = 0;
        {
            // The probe listens only inside this block, so the port is closed again by the time of
            // the request.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(pub::HttpGetText(QStringLiteral("http://127.0.0.1:%1/").arg(port)), QString());
        // A refused connection must fail at once instead of waiting out the time-out.
        QVERIFY2(clock.elapsed() < 10000, "a refused connection waited for the time-out");
        // No connection: the request reached nobody.
        const pub::HttpAnswer answer = pub::HttpGet(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        QCOMPARE(answer.status, 0);
        QVERIFY(!answer.unanswered);
    }

    void httpGetTimeout()
    {
        // The silent server accepts the connection and reads nothing, so the 300 ms time-out is
        // the only way the call can end.
        TinyHttpServer server(200, "late", true);
        QVERIFY(server.listening());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(pub::HttpGetText(server.url(QStringLiteral("/")), 300), QString());
        // The call must wait the full 300 ms but end long before ten seconds.
        QVERIFY(clock.elapsed() >= 300);
        QVERIFY2(clock.elapsed() < 10000, "the time-out was not honoured");
        // The server had the whole request: it may have acted on it.
        const pub::HttpAnswer answer = pub::HttpGet(server.url(QStringLiteral("/")), 300);
        QCOMPARE(answer.status, 0);
        // unanswered is what tells this case apart from the refused connection, where it was
        // false.
        QVERIFY(answer.unanswered);
        QVERIFY(answer.body.isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which is enough because only sockets, timers and the
// event loop are used.
QTEST_GUILESS_MAIN(TestPub)
#include "test_pub.moc"
