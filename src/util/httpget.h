#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace hb {

// A blocking HTTP/1.1 GET that sends the request target exactly as given:
// "#", "%", "%zz", "+", "&" and "=" go out as they stand (a URL class
// would drop everything after "#" and re-encode a stray "%"). Used by
// pub::HttpGetText.
namespace httpget {

// The bytes of url as they go on the wire: ASCII as it is, except blanks and
// control characters, which cannot stand in a request line; those and every
// character beyond ASCII are percent-encoded (UTF-8).
QByteArray urlBytes(const QString& url);

struct Response {
    int status = 0;
    QByteArray body;
};

struct Result {
    std::optional<Response> response; // none: no complete answer
    // No complete answer came although the whole request was handed to the
    // connection: the server may have acted on it (it answered too late,
    // closed the connection, or sent something that is not HTTP).
    bool unanswered = false;
};

// GET of an http:// or https:// URL, following up to five redirects; no
// value when the URL is not one, the connection fails, the answer is not
// HTTP or too large, or timeoutMs passes first. Processes no user input
// while it waits.
std::optional<Response> get(const QByteArray& url, int timeoutMs);
// The same, telling a request that never reached a server (no connection,
// not a URL) from one that got no answer.
Result fetch(const QByteArray& url, int timeoutMs);

} // namespace httpget

} // namespace hb
