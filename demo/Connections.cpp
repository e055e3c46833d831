#include "Connections.h"

#include "HttpListener.h"

#include <QDateTime>
#include <QSslSocket>
#include <QTimer>
#include <algorithm>

namespace demo {

namespace {

    qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

} // namespace

ConnectionPool::ConnectionPool(int maxConnections, QObject* parent)
    : QObject(parent)
    , m_max(std::max(1, maxConnections))
{
}

ConnectionPool::Entry* ConnectionPool::find(QTcpSocket* socket)
{
    for (Entry& entry : m_entries) {
        if (entry.socket == socket)
            return &entry;
    }
    return nullptr;
}

void ConnectionPool::forget(QTcpSocket* socket)
{
    std::erase_if(m_entries, [socket](const Entry& entry) { return entry.socket == socket; });
}

bool ConnectionPool::admit(QTcpSocket* socket)
{
    if (int(m_entries.size()) >= m_max) {
        auto quietest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->droppable && (quietest == m_entries.end() || it->quietSince < quietest->quietSince))
                quietest = it;
        }
        if (quietest == m_entries.end())
            return false;
        QTcpSocket* dropped = quietest->socket;
        m_entries.erase(quietest);
        dropped->abort();
    }
    m_entries.push_back({ socket, nowMs(), true });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { forget(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    return true;
}

void ConnectionPool::turnAway(QTcpSocket* socket)
{
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // Answered only while few are being turned away: each answer keeps its
    // socket for a moment, and a flood must not hold a socket per attempt.
    if (m_turningAway >= kMaxTurnedAway) {
        socket->abort();
        return;
    }
    ++m_turningAway;
    connect(socket, &QObject::destroyed, this, [this] { --m_turningAway; });
    socket->write(replyBytes(
        refusalReply(503, QStringLiteral("연결이 너무 많습니다. 잠시 후 다시 시도하세요.")), true));
    // Closing with the request unread would reset the connection, and the
    // client might never read the answer: its request is read and dropped
    // for a moment first.
    connect(socket, &QIODevice::readyRead, socket, [socket] { socket->readAll(); });
    QTimer::singleShot(kTurnAwayMs, socket, [socket] { socket->disconnectFromHost(); });
}

void ConnectionPool::setDroppable(QTcpSocket* socket, bool droppable)
{
    if (Entry* entry = find(socket)) {
        entry->droppable = droppable;
        entry->quietSince = nowMs();
    }
}

void ConnectionPool::touch(QTcpSocket* socket)
{
    if (Entry* entry = find(socket))
        entry->quietSince = nowMs();
}

// ---------------------------------------------------------------------------
// TlsServer

TlsServer::TlsServer(
    const QSslConfiguration& ssl, ConnectionPool* pool, int handshakeTimeoutMs, QObject* parent)
    : QTcpServer(parent)
    , m_ssl(ssl)
    , m_pool(pool)
    , m_handshakeTimeoutMs(handshakeTimeoutMs)
{
}

void TlsServer::incomingConnection(qintptr handle)
{
    auto* socket = new QSslSocket(this);
    socket->setSslConfiguration(m_ssl);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // Refused before any TLS: there is no way yet to say why.
    if (!m_pool->admit(socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Until it is handed on, a socket that ends or fails is this server's to delete.
    const auto drop = [socket] {
        if (!socket->isEncrypted()) {
            socket->abort();
            socket->deleteLater();
        }
    };
    connect(socket, &QAbstractSocket::disconnected, this, drop);
    connect(socket, &QAbstractSocket::errorOccurred, this, drop);
    QTimer::singleShot(m_handshakeTimeoutMs, socket, drop);
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        disconnect(socket, nullptr, this, nullptr);
        addPendingConnection(socket);
    });
    socket->startServerEncryption();
}

} // namespace demo
