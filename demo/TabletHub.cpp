#include "TabletHub.h"

#include "DemoState.h"
#include "HttpListener.h"
#include "ServiceApi.h"

#include <QDateTime>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace demo {

namespace {
    constexpr qsizetype kMaxHandshake = 16 * 1024;
    constexpr int kHandshakeTimeoutMs = 10000;
    // A burst of clients on a busy machine may wait a while for its TLS turn.
    constexpr int kTlsHandshakeTimeoutMs = 30000;

    // Binary messages go on byte for byte, even when they are not UTF-8.
    void sendMessage(QWebSocket* socket, const QByteArray& utf8, bool binary)
    {
        if (binary)
            socket->sendBinaryMessage(utf8);
        else
            socket->sendTextMessage(QString::fromUtf8(utf8));
    }
} // namespace

TabletHub::TabletHub(const JwtSigner& signer, const DemoState& state, JournalFn journal, QObject* parent)
    : QObject(parent)
    , m_signer(signer)
    , m_state(state)
    , m_journal(std::move(journal))
{
    // The TLS layer is ours; the upgrader only speaks the WebSocket protocol
    // over the already encrypted socket.
    m_upgrader = new QWebSocketServer(QStringLiteral("punchly-demo"), QWebSocketServer::NonSecureMode, this);
    connect(m_upgrader, &QWebSocketServer::newConnection, this, &TabletHub::onUpgraded);
}

TabletHub::~TabletHub()
{
    for (const auto& peer : m_peers) {
        if (peer.socket)
            peer.socket->abort();
    }
}

quint16 TabletHub::start(
    const QHostAddress& address, quint16 port, const QSslConfiguration& ssl, QString* error)
{
    m_server = new QSslServer(this);
    m_server->setSslConfiguration(ssl);
    m_server->setHandshakeTimeout(kTlsHandshakeTimeoutMs);
    m_server->setListenBacklogSize(1024);
    m_server->setMaxPendingConnections(1024);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (m_server->hasPendingConnections()) {
            auto* socket = qobject_cast<QSslSocket*>(m_server->nextPendingConnection());
            if (socket)
                onEncrypted(socket);
        }
    });
    if (!m_server->listen(address, port)) {
        *error = m_server->errorString();
        return 0;
    }
    return m_server->serverPort();
}

void TabletHub::onEncrypted(QTcpSocket* socket)
{
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { checkHandshake(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A client that never completes its request does not keep the socket.
    QTimer::singleShot(kHandshakeTimeoutMs, socket, [socket] {
        if (!socket->property("upgraded").toBool())
            socket->abort();
    });
    if (socket->bytesAvailable() > 0)
        checkHandshake(socket);
}

TabletHub::Role TabletHub::roleOf(const QString& path, const QString& type) const
{
    if ((path == QStringLiteral("/ws/shop/") || path == QStringLiteral("/ws/shop"))
        && type == QStringLiteral("shop"))
        return Role::Shop;
    if ((path == QStringLiteral("/ws/tablet/") || path == QStringLiteral("/ws/tablet"))
        && type == QStringLiteral("tablet"))
        return Role::Tablet;
    return Role::None;
}

void TabletHub::checkHandshake(QTcpSocket* socket)
{
    // Look at the request without taking it off the socket: the upgrader
    // reads it again.
    const QByteArray head = socket->peek(kMaxHandshake);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() >= kMaxHandshake)
            refuse(socket, 400, QStringLiteral("요청 헤더가 너무 깁니다."));
        return;
    }
    const QList<QByteArray> lines = head.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    bool upgrade = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "upgrade"
            && line.mid(colon + 1).trimmed().toLower() == "websocket")
            upgrade = true;
    }
    if (requestLine.size() != 3 || requestLine[0] != "GET" || !upgrade) {
        refuse(socket, 400, QStringLiteral("웹소켓 연결 요청이 아닙니다."));
        return;
    }
    const QUrl url(QString::fromLatin1(requestLine[1]));
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    const Role role = roleOf(url.path(), query.queryItemValue(QStringLiteral("type")));
    if (role == Role::None) {
        refuse(socket, 404, QStringLiteral("요청한 주소를 찾을 수 없습니다."));
        return;
    }
    const TokenInfo token
        = m_signer.verify(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8(),
            QDateTime::currentSecsSinceEpoch());
    if (token.check != TokenCheck::Valid) {
        refuse(socket, 401, tokenRefusalText(token.check));
        return;
    }
    if (!m_state.hasShop(token.shopId)) {
        refuse(socket, 401, QStringLiteral("매장 정보를 찾을 수 없습니다."));
        return;
    }
    if (role == Role::Shop && socket->property("plain").toBool()) {
        refuse(socket, 403, QStringLiteral("매장 연결은 보안 연결만 허용됩니다."));
        return;
    }
    if (role == Role::Shop && m_refuseShops) {
        refuse(socket, 503, QStringLiteral("잠시 후 다시 연결하세요."));
        return;
    }
    disconnect(socket, nullptr, this, nullptr);
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->setProperty("upgraded", true);
    m_upgrader->handleConnection(socket);
}

void TabletHub::refuse(QTcpSocket* socket, int status, const QString& msg)
{
    disconnect(socket, nullptr, this, nullptr);
    nlohmann::ordered_json body;
    body["result"] = false;
    body["msg"] = msg.toStdString();
    socket->write(replyBytes(jsonReply(status, body), true));
    socket->disconnectFromHost();
}

void TabletHub::onUpgraded()
{
    while (m_upgrader->hasPendingConnections()) {
        QWebSocket* socket = m_upgrader->nextPendingConnection();
        if (socket)
            registerPeer(socket);
    }
}

quint16 TabletHub::startPlainTablets(const QHostAddress& address, quint16 port, QString* error)
{
    m_plain = new QTcpServer(this);
    connect(m_plain, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (m_plain->hasPendingConnections()) {
            QTcpSocket* socket = m_plain->nextPendingConnection();
            socket->setProperty("plain", true);
            onEncrypted(socket);
        }
    });
    if (!m_plain->listen(address, port)) {
        *error = m_plain->errorString();
        return 0;
    }
    return m_plain->serverPort();
}

bool TabletHub::registerPeer(QWebSocket* socket)
{
    socket->setParent(this);
    const QUrl url = socket->requestUrl();
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    const TokenInfo token
        = m_signer.verify(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8(),
            QDateTime::currentSecsSinceEpoch());
    const Role role = roleOf(url.path(), query.queryItemValue(QStringLiteral("type")));
    if (role == Role::None || token.check != TokenCheck::Valid || !m_state.hasShop(token.shopId)) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
        return false;
    }
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    m_peers.append({ socket, token.shopId, role == Role::Shop });
    connect(socket, &QWebSocket::textMessageReceived, this,
        [this, socket](const QString& text) { onMessage(socket, text.toUtf8(), false); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
        [this, socket](const QByteArray& data) { onMessage(socket, data, true); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        m_peers.removeIf([socket](const Peer& peer) { return peer.socket == socket || !peer.socket; });
        socket->deleteLater();
    });
    return true;
}

void TabletHub::onMessage(QWebSocket* socket, const QByteArray& utf8, bool binary)
{
    const Peer* from = nullptr;
    for (const auto& peer : m_peers) {
        if (peer.socket == socket)
            from = &peer;
    }
    if (!from)
        return;
    const QString shopId = from->shopId;
    if (from->isShop) {
        m_journal("in", shopId, QString::fromUtf8(utf8), binary);
        const QList<Peer> peers = m_peers;
        for (const auto& peer : peers) {
            if (!peer.isShop && peer.shopId == shopId && peer.socket)
                sendMessage(peer.socket, utf8, binary);
        }
    } else {
        sendToShop(shopId, utf8, binary);
    }
}

int TabletHub::dropShops()
{
    int dropped = 0;
    const QList<Peer> peers = m_peers;
    for (const auto& peer : peers) {
        if (peer.isShop && peer.socket) {
            peer.socket->abort();
            ++dropped;
        }
    }
    m_peers.removeIf([](const Peer& peer) { return peer.isShop || !peer.socket; });
    return dropped;
}

int TabletHub::closeShops()
{
    int closed = 0;
    const QList<Peer> peers = m_peers;
    for (const auto& peer : peers) {
        if (peer.isShop && peer.socket && peer.socket->state() == QAbstractSocket::ConnectedState) {
            peer.socket->close(QWebSocketProtocol::CloseCodeGoingAway);
            ++closed;
        }
    }
    return closed;
}

int TabletHub::sendToShop(const QString& shopId, const QByteArray& utf8, bool binary)
{
    int sent = 0;
    const QList<Peer> peers = m_peers;
    for (const auto& peer : peers) {
        if (peer.isShop && peer.shopId == shopId && peer.socket
            && peer.socket->state() == QAbstractSocket::ConnectedState) {
            sendMessage(peer.socket, utf8, binary);
            ++sent;
        }
    }
    // Only what actually went out to a shop program is journaled.
    if (sent > 0)
        m_journal("out", shopId, QString::fromUtf8(utf8), binary);
    return sent;
}

int TabletHub::shopConnections(const QString& shopId) const
{
    int count = 0;
    for (const auto& peer : m_peers) {
        if (peer.isShop && peer.shopId == shopId && peer.socket)
            ++count;
    }
    return count;
}

} // namespace demo
