#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace hb {

// A stand-in for the SMS gateway: a small HTTP server on 127.0.0.1 that
// records the request target (path and query, bytes as received) of every
// request and answers like the gateway, "0/提交成功/<recipients>/余额:<balance>",
// with the balance going down by 0.1 for every recipient of a message. It can
// also answer 404, answer late, answer with garbage or never answer, and, like
// a real gateway, serve at most so many requests a second.
class FakeGateway : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        Answer,   // the gateway's answer (or the body set with setBody)
        NotFound, // status 404
        Slow,     // the gateway's answer after slowMs
        Garbage,  // status 200 with a body that is no answer of the gateway
        Silent,   // reads the request and never answers
    };

    explicit FakeGateway(QObject* parent = nullptr);
    ~FakeGateway() override;

    // Listens on 127.0.0.1 at port (0: a free port); false when it cannot.
    bool listen(quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>", the value for ShortMsg/url.
    QString url() const;

    void setMode(Mode mode) { mode_ = mode; }
    void setSlowMs(int ms) { slowMs_ = ms; }
    // Answers (Answer mode) at most perSecond requests a second: an answer
    // goes out no sooner than 1/perSecond s after the one before (0: no limit).
    void setLimitPerSecond(int perSecond) { limitPerSecond_ = perSecond; }
    // The body of the answers from now on (empty: the gateway's own answer).
    void setBody(const QByteArray& body) { body_ = body; }
    void setBalance(double yuan) { balance_ = yuan; }
    double balance() const { return balance_; }

    // The request targets received, in order.
    QList<QByteArray> requests;

    // The keys of a request target's query, percent-decoded; the bytes are
    // read as UTF-8 when they are valid UTF-8, as GBK otherwise.
    static QMap<QString, QString> query(const QByteArray& target);

signals:
    // A request came in and was answered (or not, as the mode says).
    void received(const QByteArray& target);

private:
    void onConnection();
    void onData(QTcpSocket* socket);
    QByteArray answerTo(const QByteArray& target);
    void answerLater(QTcpSocket* socket, const QByteArray& body, int ms);
    static void reply(QTcpSocket* socket, int status, const QByteArray& body);

    QTcpServer* server_;
    Mode mode_ = Mode::Answer;
    int slowMs_ = 1000;
    int limitPerSecond_ = 0;
    QElapsedTimer clock_;
    double nextAnswerMs_ = 0; // on clock_: the earliest time of the next answer
    QByteArray body_;
    double balance_ = 10.0;
    QMap<QTcpSocket*, QByteArray> pending_;
};

} // namespace hb
