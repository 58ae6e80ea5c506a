// haulbook-fakegateway [port]: a stand-in SMS gateway for trying the program
// without a real one. Prints every message it receives and answers with a
// balance that goes down by 0.1 per recipient.
#include "fakegateway.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace hb;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    quint16 port = 8080;
    if (argc > 1) {
        bool ok = false;
        const uint p = QString::fromLocal8Bit(argv[1]).toUInt(&ok);
        if (!ok || p > 65535) {
            err << "usage: haulbook-fakegateway [port]\n";
            return 2;
        }
        port = quint16(p);
    }
    FakeGateway gateway;
    if (!gateway.listen(port)) {
        err << "cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QObject::connect(&gateway, &FakeGateway::received, &gateway, [&](const QByteArray& target) {
        const auto keys = FakeGateway::query(target);
        out << "id=" << keys.value(QStringLiteral("id")) << " to=" << keys.value(QStringLiteral("to")) << "\n"
            << keys.value(QStringLiteral("content")) << "\n"
            << QStringLiteral("余额 %1\n").arg(gateway.balance(), 0, 'f', 2) << Qt::flush;
    });
    out << "SMS gateway on " << gateway.url() << "  (config.ini: [ShortMsg] url=" << gateway.url() << ")\n"
        << Qt::flush;
    return app.exec();
}
