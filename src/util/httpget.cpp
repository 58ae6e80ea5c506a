/*
 * Performs a blocking HTTP/1.1 GET over a raw TCP or TLS socket, sending the request target byte
 * for byte instead of letting a URL class rewrite it. fetch splits the URL into a Target, and
 * fetchOnce opens a fresh connection, writes the request once connected and passes each arrival to
 * parse. This goes on until the answer is complete, has failed, the connection closes or the
 * deadline passes. fetch then follows redirects through redirected, with one deadline for all
 * hops. Received data is capped at MaxResponse, and Answer.delivered records whether the whole
 * request was written, which fetch passes on as Result.unanswered.
 */
#include "util/httpget.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QTcpSocket>
#include <QTimer>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <memory>

namespace hb {

namespace {

// Limits both the raw bytes received and any single chunk size to 16 MiB.
constexpr qsizetype MaxResponse = 16 * 1024 * 1024;
// fetch loops over hops 0 to 5, so at most six requests are made.
constexpr int MaxRedirects = 5;

// Where a URL points and what the request says, taken from the URL's bytes.
struct Target {
    bool tls = false;
    QString host;
    quint16 port = 0;
    QByteArray origin;        // scheme and authority as given, for redirects
    QByteArray hostHeader;    // host and port as given
    QByteArray authorization; // from user:password@ in the URL
    QByteArray requestTarget; // path and query exactly as given
};

std::optional<Target> split(const QByteArray& url)
{
    const qsizetype schemeEnd = url.indexOf("://");
    if (schemeEnd <= 0)
        return {};
    const QByteArray scheme = url.left(schemeEnd).toLower();
    Target t;
    if (scheme == "https")
        t.tls = true;
    else if (scheme != "http")
        return {};

    const qsizetype start = schemeEnd + 3;
    qsizetype end = start;
    // The authority ends at the first "/", "?" or "#". Everything from there on, fragment
    // included, is sent as the request target.
    while (end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#')
        ++end;
    QByteArray authority = url.mid(start, end - start);
    t.requestTarget = url.mid(end);
    if (!t.requestTarget.startsWith('/'))
        t.requestTarget.prepend('/');
    // Uses lastIndexOf so that an "@" inside the user part still leaves the split at the last "@".
    if (const qsizetype at = authority.lastIndexOf('@'); at >= 0) {
        t.authorization = "Basic " + QByteArray::fromPercentEncoding(authority.left(at)).toBase64();
        authority = authority.mid(at + 1);
    }
    t.hostHeader = authority;
    // origin keeps the scheme exactly as written (not lowercased), followed by the authority with
    // the credentials removed.
    t.origin = url.left(start) + authority;

    QByteArray host = authority;
    QByteArray port;
    if (authority.startsWith('[')) { // [IPv6]:port
        const qsizetype close = authority.indexOf(']');
        if (close < 0)
            return {};
        host = authority.mid(1, close - 1);
        const QByteArray rest = authority.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':'))
            return {};
        port = rest.mid(1);
    } else if (const qsizetype colon = authority.lastIndexOf(':'); colon >= 0) {
        host = authority.left(colon);
        port = authority.mid(colon + 1);
    }
    if (host.isEmpty())
        return {};
    // Percent escapes in the host are decoded for connecting, while the Host header keeps the
    // bytes as given.
    t.host = QString::fromUtf8(QByteArray::fromPercentEncoding(host));
    t.port = t.tls ? 443 : 80;
    if (!port.isEmpty()) {
        bool ok = false;
        const uint p = port.toUInt(&ok);
        if (!ok || p == 0 || p > 65535)
            return {};
        t.port = quint16(p);
    }
    return t;
}

// The state of an answer read so far.
struct Answer {
    bool complete = false;
    bool failed = false;
    bool delivered = false; // the whole request was handed to the connection
    httpget::Response response;
    QByteArray location;
};

// Decodes a chunked body; complete once the last (empty) chunk has come.
void dechunk(const QByteArray& rest, bool closed, Answer* a)
{
    // rest is everything after the headers. Each round reads a hexadecimal size line, drops any
    // extension after ";", and appends that many bytes. For example, "4\r\nWiki\r\n0\r\n\r\n"
    // gives the body Wiki. Running out of data counts as a failure only once the connection is
    // closed; until then the answer is neither complete nor failed and waits for more.
    QByteArray body;
    qsizetype i = 0;
    for (;;) {
        const qsizetype lineEnd = rest.indexOf("\r\n", i);
        if (lineEnd < 0) {
            a->failed = closed;
            return;
        }
        QByteArray sizeText = rest.mid(i, lineEnd - i);
        if (const qsizetype semi = sizeText.indexOf(';'); semi >= 0)
            sizeText.truncate(semi);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0 || size > MaxResponse) {
            a->failed = true;
            return;
        }
        i = lineEnd + 2;
        if (size == 0) {
            a->response.body = body;
            a->complete = true;
            return;
        }
        // A chunk needs its data bytes plus the two bytes after them; those two are skipped
        // without being checked.
        if (rest.size() < i + size + 2) {
            a->failed = closed;
            return;
        }
        body += rest.mid(i, size);
        i += size + 2;
    }
}

// Reads the answer in data; closed tells whether the server has closed
// the connection (the end of a body without a length).
Answer parse(const QByteArray& data, bool closed)
{
    // Parses all of data from the start on every call, so the result depends only on the bytes
    // received so far.
    Answer a;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype headEnd = data.indexOf("\r\n\r\n", pos);
        if (headEnd < 0) {
            a.failed = closed;
            return a;
        }
        // Splitting on "\n" leaves a "\r" at the end of each line; the trimmed() calls below
        // remove it.
        const QList<QByteArray> lines = data.mid(pos, headEnd - pos).split('\n');
        const QList<QByteArray> statusLine = lines.front().trimmed().split(' ');
        bool ok = false;
        // value(1) gives an empty array when there is no second field, so toInt fails and the
        // answer fails.
        const int status = statusLine.value(1).toInt(&ok);
        if (!statusLine.front().startsWith("HTTP/") || !ok) {
            a.failed = true;
            return a;
        }
        pos = headEnd + 4;
        // After a 1xx block, the loop looks for the next header block that follows it.
        if (status >= 100 && status < 200)
            continue; // an interim answer (100 Continue) comes before the real one

        a.response.status = status;
        qlonglong length = -1;
        bool chunked = false;
        // Scans the header lines after the status line. For a repeated Content-Length or Location
        // header, the last one wins.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "content-length") {
                length = value.toLongLong(&ok);
                if (!ok || length < 0) {
                    a.failed = true;
                    return a;
                }
            } else if (name == "transfer-encoding") {
                chunked = value.toLower().contains("chunked");
            } else if (name == "location") {
                a.location = value;
            }
        }
        const QByteArray rest = data.mid(pos);
        // 204 and 304 answers have no body, whatever their headers say. Chunked encoding is
        // checked before Content-Length. A body with neither ends only when the connection closes.
        if (status == 204 || status == 304) {
            a.complete = true;
        } else if (chunked) {
            // Decoded only when the end may be there, so that a long answer
            // arriving in many pieces is not decoded again for each piece.
            if (closed || rest.endsWith("\r\n"))
                dechunk(rest, closed, &a);
        } else if (length >= 0) {
            // Bytes past Content-Length are ignored. For example, with a length of 5 and 3 bytes
            // received so far, the answer stays incomplete, or fails if the connection is closed.
            if (rest.size() >= length) {
                a.response.body = rest.left(length);
                a.complete = true;
            } else {
                a.failed = closed;
            }
        } else if (closed) {
            a.response.body = rest;
            a.complete = true;
        }
        return a;
    }
}

// One request and its answer on a new connection.
Answer fetchOnce(const Target& t, const QDeadlineTimer& deadline)
{
    Answer failed;
    failed.failed = true;
    std::unique_ptr<QTcpSocket> socket;
    if (t.tls) {
#if QT_CONFIG(ssl)
        if (!QSslSocket::supportsSsl())
            return failed;
        socket = std::make_unique<QSslSocket>();
#else
        return failed;
#endif
    } else {
        socket = std::make_unique<QTcpSocket>();
    }

    // Connection: close makes the server end the connection after its answer, which also marks the
    // end of a body sent without a length.
    QByteArray request = "GET " + t.requestTarget + " HTTP/1.1\r\nHost: " + t.hostHeader + "\r\n";
    if (!t.authorization.isEmpty())
        request += "Authorization: " + t.authorization + "\r\n";
    request += "Accept: */*\r\nConnection: close\r\n\r\n";

    QEventLoop loop;
    QByteArray data;
    Answer answer;
    bool finished = false;
    qint64 written = 0;
    // finish(false) ends the wait and keeps whatever parse decided. finish(true) marks the answer
    // failed, as on a timeout, overflow, socket error or a close before completion.
    const auto finish = [&](bool fail) {
        if (fail)
            answer.failed = true;
        finished = true;
        loop.quit();
    };
    const auto check = [&](bool closed) {
        // finished stops signals that arrive after the result is settled, e.g. a disconnected
        // signal after readyRead has already completed the answer.
        if (finished)
            return;
        data += socket->readAll();
        // Checked before parsing, so more than MaxResponse raw bytes fails even if the answer
        // inside them is complete.
        if (data.size() > MaxResponse)
            return finish(true);
        answer = parse(data, closed);
        if (answer.complete || answer.failed)
            finish(false);
        else if (closed)
            finish(true);
    };

    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { finish(true); });
    // A TLS socket keeps what is written until the handshake is done.
    QObject::connect(socket.get(), &QAbstractSocket::connected, &loop, [&] { socket->write(request); });
    // Adds up the bytes the socket reports as written. After the wait, delivered compares this
    // total with the request size.
    QObject::connect(socket.get(), &QIODevice::bytesWritten, &loop, [&](qint64 n) { written += n; });
    QObject::connect(socket.get(), &QIODevice::readyRead, &loop, [&] { check(false); });
    QObject::connect(socket.get(), &QAbstractSocket::disconnected, &loop, [&] { check(true); });
    // A remote close is handled like disconnected, so a body ended by closing is still read. Any
    // other error ends the wait as failed.
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            check(true);
        else if (!finished)
            finish(true);
    });

    // The timer gets only what is left of the shared deadline, so a redirect does not reset it. A
    // deadline already spent gives 0, which fires on the next turn of the loop.
    timer.start(int(qMax<qint64>(deadline.remainingTime(), 0)));
#if QT_CONFIG(ssl)
    if (t.tls)
        static_cast<QSslSocket*>(socket.get())->connectToHostEncrypted(t.host, t.port);
    else
#endif
        socket->connectToHost(t.host, t.port);
    // A signal may have settled the result during the connect call. exec is then skipped, because
    // a quit() issued before exec() does not end that later exec().
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Disconnecting first stops abort() from sending disconnected or errorOccurred to the handlers
    // and changing answer.
    QObject::disconnect(socket.get(), nullptr, &loop, nullptr);
    socket->abort();
    answer.delivered = written >= request.size();
    return answer;
}

// The URL a redirect leads to, from the Location of an answer to target.
QByteArray redirected(const Target& target, const QByteArray& location)
{
    // An absolute location is used as it is. "//host/p" takes the current scheme, and "/p" is
    // joined to origin. A relative location replaces the last segment of the current path, after
    // the query and fragment are cut off; for example, from /a/b?x, location c gives origin +
    // /a/c.
    if (location.contains("://"))
        return location;
    if (location.startsWith("//"))
        return target.origin.left(target.origin.indexOf("://") + 1) + location;
    if (location.startsWith('/'))
        return target.origin + location;
    QByteArray path = target.requestTarget;
    for (const char stop : {'?', '#'})
        if (const qsizetype at = path.indexOf(stop); at >= 0)
            path.truncate(at);
    return target.origin + path.left(path.lastIndexOf('/') + 1) + location;
}

} // namespace

namespace httpget {

// For example, "a b" becomes a%20b, and a character whose UTF-8 form is two bytes becomes two %XX
// escapes. "%", "#" and all other printable ASCII characters pass through unchanged.
QByteArray urlBytes(const QString& url)
{
    const QByteArray utf8 = url.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = uchar(ch);
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        } else {
            out += ch;
        }
    }
    return out;
}

std::optional<Response> get(const QByteArray& url, int timeoutMs)
{
    return fetch(url, timeoutMs).response;
}

Result fetch(const QByteArray& url, int timeoutMs)
{
    // One deadline covers the whole redirect chain; a negative timeout counts as 0.
    const QDeadlineTimer deadline(qMax(timeoutMs, 0), Qt::PreciseTimer);
    QByteArray current = url;
    for (int hop = 0; hop <= MaxRedirects; ++hop) {
        const std::optional<Target> target = split(current);
        // A URL that cannot be split returns an empty Result with unanswered false, because
        // nothing was sent.
        if (!target)
            return {};
        const Answer answer = fetchOnce(*target, deadline);
        // A failed or unfinished answer passes its delivered flag on as unanswered.
        if (answer.failed || !answer.complete)
            return Result{{}, answer.delivered};
        const int s = answer.response.status;
        // A redirect status without a Location header is returned as the final answer.
        const bool redirect = (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && !answer.location.isEmpty();
        if (!redirect)
            return Result{answer.response, false};
        current = redirected(*target, answer.location);
        // A redirect from https to a non-https URL is not followed; the 3xx answer itself is
        // returned.
        if (target->tls && !current.toLower().startsWith("https://"))
            return Result{answer.response, false}; // never from an encrypted connection to a plain one
    }
    // Reached only when the sixth answer is still a redirect.
    return {};
}

} // namespace httpget

} // namespace hb
