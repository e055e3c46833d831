/*
 * Relays WebSocket messages between a shop's programs and its tablets. Sockets arrive from the TLS
 * server or the plain listener. onEncrypted watches each socket until checkHandshake can read the
 * whole HTTP upgrade request; it refuses bad requests with an HTTP status or hands the socket to
 * the QWebSocketServer. onUpgraded and registerPeer then re-check the request, pair the WebSocket
 * with its transport through m_upgrading, and add a Peer to m_peers, the list that relaying,
 * counting and the idle sweep all read. start or startPlainTablets must run before any connection
 * can arrive.
 */
#include "TabletHub.h"

#include "DemoState.h"
#include "HttpListener.h"
#include "ServiceApi.h"

#include <QDateTime>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace demo {

namespace {
    // A request head that reaches this many bytes without its blank line is refused with 400; a
    // shorter incomplete one is waited for.
    constexpr qsizetype kMaxHandshake = 16 * 1024;

    qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

    // One unmasked frame from the server: FIN, opcode, length, payload.
    QByteArray frame(bool fin, quint8 opcode, QByteArrayView payload)
    {
        QByteArray out;
        out.reserve(payload.size() + 10);
        // FIN is the top bit of the first byte, with the opcode in the low bits; the mask bit
        // stays clear because server frames are unmasked.
        out += char((fin ? 0x80 : 0x00) | opcode);
        const quint64 size = quint64(payload.size());
        // Lengths under 126 fit in the second byte. Up to 65535 they take 126 plus two big-endian
        // bytes, so 300 becomes 126, 0x01, 0x2C. Anything longer takes 127 plus eight bytes, which
        // is why 10 bytes are reserved.
        if (size < 126) {
            out += char(size);
        } else if (size <= 0xFFFF) {
            out += char(126);
            out += char(size >> 8);
            out += char(size & 0xFF);
        } else {
            out += char(127);
            for (int shift = 56; shift >= 0; shift -= 8)
                out += char((size >> shift) & 0xFF);
        }
        out += payload;
        return out;
    }

    // A text message as frames of at most `maxBytes`, each cut before a
    // character's first byte: a receiver that checks every fragment as
    // UTF-8 on its own finds no character split in two.
    QByteArray textFrames(const QByteArray& utf8, qsizetype maxBytes)
    {
        QByteArray out;
        qsizetype at = 0;
        // The do-while makes an empty message still produce one final, empty text frame.
        do {
            // Example with maxBytes 3 and "ab" followed by a three-byte character (5 bytes): end
            // is 3, which points at a continuation byte, so end backs up to 2. The first frame
            // holds "ab" and the next frame holds the whole character.
            qsizetype end = std::min(at + maxBytes, utf8.size());
            // UTF-8 continuation bytes are 10xxxxxx; a character has at most three.
            for (int back = 0; end < utf8.size() && back < 3 && (quint8(utf8[end]) & 0xC0) == 0x80; ++back)
                --end;
            // The first frame is text (0x1) and later ones are continuations (0x0); only the frame
            // that reaches the end carries FIN.
            out += frame(end == utf8.size(), at == 0 ? 0x1 : 0x0, QByteArrayView(utf8).sliced(at, end - at));
            at = end;
        } while (at < utf8.size());
        return out;
    }
} // namespace

TabletHub::TabletHub(const JwtSigner& signer, const DemoState& state, JournalFn journal,
    const ConnectionLimits& limits, int maxTabletsPerShop, QObject* parent)
    : QObject(parent)
    , m_signer(signer)
    , m_state(state)
    , m_journal(std::move(journal))
    , m_limits(limits)
    , m_maxTablets(maxTabletsPerShop)
    , m_tlsPool(new ConnectionPool(limits.maxConnections, this))
    , m_plainPool(new ConnectionPool(limits.maxConnections, this))
    , m_sweep(new QTimer(this))
{
    // The sweep runs at a quarter of the idle timeout, clamped to 50–5000 ms: 30000 gives 5000 and
    // 100 gives 50.
    m_sweep->setInterval(std::clamp(limits.idleTimeoutMs / 4, 50, 5000));
    connect(m_sweep, &QTimer::timeout, this, &TabletHub::sweep);
    m_sweep->start();
    // The TLS layer is ours; the upgrader only speaks the WebSocket protocol
    // over the already encrypted socket.
    m_upgrader = new QWebSocketServer(QStringLiteral("punchly-demo"), QWebSocketServer::NonSecureMode, this);
    connect(m_upgrader, &QWebSocketServer::newConnection, this, &TabletHub::onUpgraded);
}

TabletHub::~TabletHub()
{
    // QPointer entries are null for sockets already deleted, so only live ones are aborted.
    for (const auto& peer : m_peers) {
        if (peer.socket)
            peer.socket->abort();
    }
}

// Returns the bound port, which is the real one when `port` is 0. On failure it returns 0 and
// fills `error`.
quint16 TabletHub::start(
    const QHostAddress& address, quint16 port, const QSslConfiguration& ssl, QString* error)
{
    m_server = new TlsServer(ssl, m_tlsPool, m_limits.headerTimeoutMs, this);
    m_server->setListenBacklogSize(1024);
    m_server->setMaxPendingConnections(1024);
    // One signal may stand for several queued connections, so all of them are drained.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (m_server->hasPendingConnections())
            onEncrypted(m_server->nextPendingConnection(), m_tlsPool);
    });
    if (!m_server->listen(address, port)) {
        *error = m_server->errorString();
        return 0;
    }
    return m_server->serverPort();
}

void TabletHub::onEncrypted(QTcpSocket* socket, ConnectionPool* pool)
{
    // Each read marks the socket active in its pool and re-checks the head, since it may arrive in
    // pieces.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, pool] {
        pool->touch(socket);
        checkHandshake(socket);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A client that never completes its request does not keep the socket.
    QTimer::singleShot(m_limits.headerTimeoutMs, socket, [socket] {
        if (!socket->property("upgraded").toBool())
            socket->abort();
    });
    // Bytes that arrived before these connections were made would raise no new readyRead.
    if (socket->bytesAvailable() > 0)
        checkHandshake(socket);
}

TabletHub::Role TabletHub::roleOf(const QString& path, const QString& type) const
{
    // The path may come with or without its trailing slash, but the type must match the path:
    // "/ws/shop?type=tablet" gives None and so 404.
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
    // Lines are split on '\n' and trimmed, which drops the '\r' of each CRLF.
    const QList<QByteArray> lines = head.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    bool upgrade = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Header names and values are compared case-insensitively, so "Upgrade: WebSocket" passes;
        // a value that lists more than one protocol does not.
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
    // The token is checked against the current time; registerPeer checks it again after the
    // upgrade.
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
    if (role == Role::Shop && token.scope == TokenScope::Tablet) {
        refuse(socket, 403, QStringLiteral("태블릿 인증 정보로는 매장 연결을 할 수 없습니다."));
        return;
    }
    // Tablet counts are checked here and again in registerPeer.
    if (role == Role::Tablet && tabletConnections(token.shopId) >= m_maxTablets) {
        refuse(socket, 429,
            QStringLiteral("이 매장에 연결된 태블릿이 너무 많습니다. (최대 %1대)").arg(m_maxTablets));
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
    // Our handlers and the auto-delete are removed so the upgrader alone reads and owns the
    // socket. The header-timeout lambda stays, but "upgraded" makes it a no-op.
    disconnect(socket, nullptr, this, nullptr);
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->setProperty("upgraded", true);
    // An open WebSocket is never closed to make room for a newcomer.
    (socket->property("plain").toBool() ? m_plainPool : m_tlsPool)->setDroppable(socket, false);
    // Entries whose sockets were destroyed are pruned before the new one is added.
    m_upgrading.removeAll(nullptr);
    m_upgrading.append(socket);
    // The request is still unread, because it was only peeked, so the upgrader parses it itself.
    m_upgrader->handleConnection(socket);
}

void TabletHub::refuse(QTcpSocket* socket, int status, const QString& msg)
{
    // This stops further handshake checks; the socket's own deleteLater on disconnect stays
    // connected.
    disconnect(socket, nullptr, this, nullptr);
    socket->write(replyBytes(refusalReply(status, msg), true));
    // A graceful disconnect, unlike abort, lets the refusal reply be sent first.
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
            // The "plain" mark picks the pool and makes checkHandshake refuse shop connections
            // with 403.
            socket->setProperty("plain", true);
            // Sockets the pool cannot admit are turned away and never reach the handshake check.
            if (m_plainPool->admit(socket))
                onEncrypted(socket, m_plainPool);
            else
                m_plainPool->turnAway(socket);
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
    // Reparenting ties the WebSocket's lifetime to the hub.
    socket->setParent(this);
    const QUrl url = socket->requestUrl();
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    const TokenInfo token
        = m_signer.verify(query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8(),
            QDateTime::currentSecsSinceEpoch());
    const Role role = roleOf(url.path(), query.queryItemValue(QStringLiteral("type")));
    QPointer<QTcpSocket> transport;
    // The transport is found by peer address and port; if several entries match, the last one
    // wins.
    for (const auto& candidate : std::as_const(m_upgrading)) {
        if (candidate && candidate->peerPort() == socket->peerPort()
            && candidate->peerAddress() == socket->peerAddress())
            transport = candidate;
    }
    // Removing a null transport also clears entries whose sockets were destroyed.
    m_upgrading.removeAll(transport);
    if (role == Role::None || token.check != TokenCheck::Valid || !m_state.hasShop(token.shopId)
        || !transport) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        socket->deleteLater();
        return false;
    }
    // Several tablets may pass the handshake before the first is counted.
    if (role == Role::Tablet && tabletConnections(token.shopId) >= m_maxTablets) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
            QStringLiteral("too many tablets for shop %1 (at most %2)").arg(token.shopId).arg(m_maxTablets));
        socket->deleteLater();
        return false;
    }
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    // heardAt starts at registration, so the first idle ping comes one timeout later.
    m_peers.append({ socket, transport, token.shopId, role == Role::Shop, nowMs(), false });
    connect(socket, &QWebSocket::textMessageReceived, this,
        [this, socket](const QString& text) { onMessage(socket, text.toUtf8(), false); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
        [this, socket](const QByteArray& data) { onMessage(socket, data, true); });
    // Any frame or an answered ping shows the peer is there.
    connect(socket, &QWebSocket::textFrameReceived, this, [this, socket] { heard(socket); });
    connect(socket, &QWebSocket::binaryFrameReceived, this, [this, socket] { heard(socket); });
    connect(socket, &QWebSocket::pong, this, [this, socket] { heard(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        // Peers whose sockets are already gone are pruned in the same pass.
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
    // Messages from a socket no longer in m_peers are ignored.
    if (!from)
        return;
    const QString shopId = from->shopId;
    if (from->isShop) {
        // A shop message is journaled once as "in", however many tablets it reaches, even none.
        m_journal("in", shopId, utf8, binary);
        // The loop walks a copy, since a send may end in a disconnect that edits m_peers.
        const QList<Peer> peers = m_peers;
        for (const auto& peer : peers) {
            if (!peer.isShop && peer.shopId == shopId && peer.socket)
                deliver(peer, utf8, binary);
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
            // Abort emits disconnected, which removes the peer from m_peers; hence the copy.
            peer.socket->abort();
            ++dropped;
        }
    }
    // This clears whatever the disconnect handlers did not remove.
    m_peers.removeIf([](const Peer& peer) { return peer.isShop || !peer.socket; });
    return dropped;
}

int TabletHub::closeShops()
{
    int closed = 0;
    const QList<Peer> peers = m_peers;
    for (const auto& peer : peers) {
        // Closing is asynchronous: peers stay listed until their disconnected signal arrives.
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
            deliver(peer, utf8, binary);
            ++sent;
        }
    }
    // Only what actually went out to a shop program is journaled.
    if (sent > 0)
        m_journal("out", shopId, utf8, binary);
    // 0 means no open shop connection was reached and nothing was journaled.
    return sent;
}

void TabletHub::deliver(const Peer& peer, const QByteArray& utf8, bool binary)
{
    if (binary) {
        // Binary messages go on byte for byte, even when they are not UTF-8.
        peer.socket->sendBinaryMessage(utf8);
    } else if (utf8.size() <= kFragmentBytes) {
        // Texts up to kFragmentBytes go out as one QWebSocket message.
        peer.socket->sendTextMessage(QString::fromUtf8(utf8));
    } else if (peer.transport && peer.socket->state() == QAbstractSocket::ConnectedState) {
        // QWebSocket would cut a long text at a fixed byte count, through a
        // character; its frames are written here instead.
        peer.transport->write(textFrames(utf8, kFragmentBytes));
    }
}

void TabletHub::heard(QWebSocket* socket)
{
    for (auto& peer : m_peers) {
        if (peer.socket == socket) {
            peer.heardAt = nowMs();
            // Clearing pinged lets the next quiet spell send a new ping.
            peer.pinged = false;
        }
    }
}

void TabletHub::sweep()
{
    const qint64 now = nowMs();
    QList<QPointer<QWebSocket>> silent;
    for (auto& peer : m_peers) {
        if (!peer.socket)
            continue;
        const qint64 quiet = now - peer.heardAt;
        // With an idle timeout of 10000 ms, a peer quiet for 10000 ms is pinged once and one quiet
        // for 20000 ms is aborted; any frame or pong in between resets it through heard.
        if (quiet >= 2 * qint64(m_limits.idleTimeoutMs)) {
            silent.append(peer.socket);
        } else if (quiet >= m_limits.idleTimeoutMs && !peer.pinged) {
            peer.pinged = true;
            peer.socket->ping(QByteArrayLiteral("punchly-demo"));
        }
    }
    // Aborting removes the peer from the list: not while walking it.
    for (const auto& socket : silent) {
        if (socket)
            socket->abort();
    }
}

int TabletHub::connections(const QString& shopId, bool shops) const
{
    // Only entries with a live socket and an exactly equal shop id are counted.
    return int(std::count_if(m_peers.begin(), m_peers.end(),
        [&](const Peer& peer) { return peer.isShop == shops && peer.shopId == shopId && peer.socket; }));
}

int TabletHub::tabletConnections(const QString& shopId) const { return connections(shopId, false); }

int TabletHub::shopConnections(const QString& shopId) const { return connections(shopId, true); }

} // namespace demo
