/*
 * Serves one HTTP exchange per connection on the loopback address. Request bytes are kept per
 * socket until the header ends; the target is then recorded and answered as the mode says.
 * answerTo builds the gateway text and lowers the shared balance. answerLater delays replies for
 * the Slow mode and for the per-second limit, which spaces answers through nextAnswerMs_ on a
 * monotonic clock.
 */
#include "fakegateway.h"

#include "util/gbk.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace hb {

FakeGateway::FakeGateway(QObject* parent) : QObject(parent), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &FakeGateway::onConnection);
    clock_.start();
}

FakeGateway::~FakeGateway() = default;

bool FakeGateway::listen(quint16 port)
{
    return server_->listen(QHostAddress::LocalHost, port);
}

quint16 FakeGateway::port() const
{
    return server_->serverPort();
}

QString FakeGateway::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

// A name without = gets an empty value, and a repeated name keeps its last value, since insert
// replaces.
QMap<QString, QString> FakeGateway::query(const QByteArray& target)
{
    QMap<QString, QString> keys;
    const qsizetype mark = target.indexOf('?');
    if (mark < 0)
        return keys;
    for (const QByteArray& pair : target.mid(mark + 1).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray bytes = QByteArray::fromPercentEncoding(eq < 0 ? QByteArray() : pair.mid(eq + 1));
        keys.insert(QString::fromLatin1(name), gbk::isUtf8(bytes) ? QString::fromUtf8(bytes) : gbk::decode(bytes));
    }
    return keys;
}

void FakeGateway::onConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void FakeGateway::onData(QTcpSocket* socket)
{
    // Bytes pile up per socket until the blank line that ends the header. Only the second word of
    // the request line, the target, is used, and any body is ignored.
    QByteArray& data = pending_[socket];
    data += socket->readAll();
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> words = data.left(data.indexOf("\r\n")).split(' ');
    const QByteArray target = words.value(1);
    data.clear();
    requests << target;

    switch (mode_) {
    case Mode::Answer:
        // With a limit of 4 a second, answers go out 250 ms apart, so three requests arriving
        // together are answered after 0, 250 and 500 ms.
        if (limitPerSecond_ > 0) {
            const double now = double(clock_.nsecsElapsed()) / 1e6;
            const double at = std::max(now, nextAnswerMs_);
            nextAnswerMs_ = at + 1000.0 / limitPerSecond_;
            answerLater(socket, answerTo(target), int(std::lround(at - now)));
        } else {
            reply(socket, 200, answerTo(target));
        }
        break;
    case Mode::NotFound:
        reply(socket, 404, "Not Found");
        break;
    case Mode::Slow:
        answerLater(socket, answerTo(target), slowMs_);
        break;
    case Mode::Garbage:
        reply(socket, 200, "<html><body>Service Unavailable</body></html>");
        break;
    case Mode::Silent:
        break;
    }
    emit received(target);
}

QByteArray FakeGateway::answerTo(const QByteArray& target)
{
    if (!body_.isEmpty())
        return body_;
    const QMap<QString, QString> keys = query(target);
    const QString id = keys.value(QStringLiteral("id"));
    int recipients = 0;
    // A balance query has content of the form id：查余额id and costs nothing. Otherwise each non-blank
    // entry of to costs 0.1, so to "a, ,b" counts 2 and takes 10.00 to 9.80; the balance never
    // drops below 0.
    const bool balanceQuery = keys.value(QStringLiteral("content")) == id + QStringLiteral("：查余额") + id;
    if (!balanceQuery) {
        for (const QString& to : keys.value(QStringLiteral("to")).split(u','))
            if (!to.trimmed().isEmpty())
                ++recipients;
        balance_ = qMax(0.0, balance_ - 0.1 * recipients);
    }
    return QStringLiteral("0/提交成功/%1/余额:%2").arg(recipients).arg(balance_, 0, 'f', 2).toUtf8();
}

void FakeGateway::answerLater(QTcpSocket* socket, const QByteArray& body, int ms)
{
    if (ms <= 0) {
        reply(socket, 200, body);
        return;
    }
    // The socket may be gone when the timer fires; the QPointer is null then and the reply is
    // dropped.
    QPointer<QTcpSocket> later(socket);
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [later, body] {
        if (later)
            reply(later, 200, body);
    });
}

void FakeGateway::reply(QTcpSocket* socket, int status, const QByteArray& body)
{
    const QByteArray reason = status == 200 ? "OK" : "Not Found";
    // Connection: close and the disconnect below leave each connection with one exchange.
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                  + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace hb
