#pragma once
// Clients of the demo service for its own tests: a QWebSocket that records
// what it receives, and raw TCP or TLS connections that send any bytes.
#include "support/DemoService.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QWebSocket>
#include <memory>

namespace demotest {

using json = nlohmann::json;
inline const QString kPost = QStringLiteral("POST");
inline const QString kGet = QStringLiteral("GET");

// A QWebSocket that trusts the service's CA and records what it receives.
struct WsClient {
    explicit WsClient(const testsupport::DemoService& service)
    {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(service.caFile());
        socket.setSslConfiguration(ssl);
        QObject::connect(
            &socket, &QWebSocket::textMessageReceived, [this](const QString& text) { received << text; });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
            [this](const QByteArray& data) { receivedBinary << data; });
        QObject::connect(
            &socket, &QWebSocket::pong, [this](quint64, const QByteArray& payload) { pongs << payload; });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { disconnected = true; });
    }
    bool open(const QString& url)
    {
        socket.open(QUrl(url));
        testsupport::waitFor([this] {
            return socket.state() == QAbstractSocket::ConnectedState || disconnected
                || socket.error() != QAbstractSocket::UnknownSocketError;
        });
        return socket.state() == QAbstractSocket::ConnectedState;
    }
    QWebSocket socket;
    QStringList received;
    QList<QByteArray> receivedBinary;
    QList<QByteArray> pongs;
    bool disconnected = false;
};

// A plain or TLS connection to a listener that writes whatever a test gives it.
struct RawConnection {
    RawConnection(const testsupport::DemoService& service, int port, bool tls)
    {
        if (tls) {
            auto* ssl = new QSslSocket;
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.addCaCertificates(service.caFile());
            ssl->setSslConfiguration(config);
            ssl->connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
            connected = ssl->waitForEncrypted(5000);
            socket.reset(ssl);
        } else {
            socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
            connected = socket->waitForConnected(5000);
        }
    }
    // Reads until `done` holds for what arrived (or the connection ends, or
    // `timeoutMs` passes); returns all that arrived so far.
    QByteArray readUntil(const std::function<bool(const QByteArray&)>& done, int timeoutMs = 5000)
    {
        testsupport::waitFor(
            [&] {
                answer += socket->readAll();
                return done(answer) || socket->state() != QAbstractSocket::ConnectedState;
            },
            timeoutMs);
        answer += socket->readAll();
        return answer;
    }
    // What arrived up to the end of a reply's header.
    QByteArray readHead(int timeoutMs = 5000)
    {
        return readUntil([](const QByteArray& bytes) { return bytes.contains("\r\n\r\n"); }, timeoutMs);
    }
    // Sends the WebSocket upgrade request and returns the status line.
    QByteArray upgrade(const QString& pathAndQuery)
    {
        socket->write("GET " + pathAndQuery.toUtf8()
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        const QByteArray head = readHead();
        return head.left(head.indexOf("\r\n"));
    }
    bool closed()
    {
        return testsupport::waitFor([&] {
            answer += socket->readAll();
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
    }
    std::unique_ptr<QTcpSocket> socket;
    bool connected = false;
    QByteArray answer;
};

// The session the customer-tablet page of `shopId` was served with.
inline QString pageSession(const testsupport::DemoService& service, const QString& shopId)
{
    const testsupport::HttpResult page = testsupport::httpCall(
        QStringLiteral("GET"), service.logUrl() + QStringLiteral("/tablet/?shop=") + shopId);
    static const QRegularExpression meta(QStringLiteral(R"re(name="tablet-session" content="([^"]*)")re"));
    return meta.match(QString::fromStdString(page.body)).captured(1);
}

// What /tablet/session answers the page of `shopId` (token, WebSocket port).
inline nlohmann::json tabletSession(const testsupport::DemoService& service, const QString& shopId)
{
    const testsupport::HttpResult reply = testsupport::httpCall(QStringLiteral("GET"),
        service.logUrl() + QStringLiteral("/tablet/session?shop=") + shopId, {},
        { QStringLiteral("X-Tablet-Session: ") + pageSession(service, shopId) });
    return nlohmann::json::parse(reply.body, nullptr, false);
}

} // namespace demotest
