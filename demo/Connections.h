#pragma once
// The connections of a listener: how many it holds and how long they may
// wait (shared by the HTTP listeners and the WebSocket ones), and the TLS
// listener that lets a pool see a connection from its first moment.
#include <QObject>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <vector>

namespace demo {

// What one listener allows. Every listener of the service (HTTP, HTTPS and
// both WebSocket ones) has its own set.
struct ConnectionLimits {
    // Connections held at once.
    int maxConnections = 256;
    // A request header must be complete this long after its first byte (or
    // after the connection opened).
    int headerTimeoutMs = 10000;
    // A connection that sends nothing this long while the service waits for
    // it (in a body, or between requests) is closed. WebSocket peers are
    // pinged after this much quiet and closed after twice as much.
    int idleTimeoutMs = 30000;
};

// The connections of one listener. Past the limit a new connection makes
// room by closing the one that has been quiet longest among those that may
// go (nothing of theirs is being answered or relayed), or is refused when
// none may.
class ConnectionPool : public QObject {
public:
    explicit ConnectionPool(int maxConnections, QObject* parent = nullptr);
    // False when the listener is full and nothing can make room: the caller
    // refuses `socket`. The pool forgets a socket when it disconnects.
    bool admit(QTcpSocket* socket);
    // Whether the socket may be closed to make room; also counts as activity.
    void setDroppable(QTcpSocket* socket, bool droppable);
    // Bytes arrived: the socket is no longer the quietest.
    void touch(QTcpSocket* socket);
    // Answers 503 to a socket that admit() refused, then closes it.
    void turnAway(QTcpSocket* socket);
    int size() const { return int(m_entries.size()); }

private:
    static constexpr int kMaxTurnedAway = 64;
    static constexpr int kTurnAwayMs = 500;

    struct Entry {
        QTcpSocket* socket;
        qint64 quietSince;
        bool droppable;
    };
    Entry* find(QTcpSocket* socket);
    void forget(QTcpSocket* socket);

    int m_max;
    std::vector<Entry> m_entries;
    int m_turningAway = 0;
};

// A TLS listener whose connections count in `pool` from the moment they
// are accepted. (QSslServer shows a connection only once its first TLS
// bytes arrive, and stops accepting while 1024 silent ones wait.) A
// connection that has not finished its TLS handshake after
// `handshakeTimeoutMs` is closed; finished ones are pending connections.
class TlsServer : public QTcpServer {
public:
    TlsServer(const QSslConfiguration& ssl, ConnectionPool* pool, int handshakeTimeoutMs, QObject* parent);

protected:
    void incomingConnection(qintptr handle) override;

private:
    QSslConfiguration m_ssl;
    ConnectionPool* m_pool;
    int m_handshakeTimeoutMs;
};

} // namespace demo
