#pragma once
// The WebSocket side of the service: shop programs connect to
// "/ws/shop/?type=shop&token=..." and tablets of the same shop to
// "/ws/tablet/?type=tablet&token=..."; what one side sends reaches the other.
// Messages keep their kind (text or binary) on the way through. The handshake
// is checked before the upgrade, so a bad token is refused with an HTTP status
// instead of an opened-then-closed socket.
#include "HttpListener.h"
#include "Jwt.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>

namespace demo {

class DemoState;

class TabletHub : public QObject {
public:
    // dir "in": from a shop program; "out": to a shop program. `message` is
    // the message as relayed; `binary` tells a binary message.
    using JournalFn
        = std::function<void(const char* dir, const QString& shopId, const QByteArray& message, bool binary)>;
    // Larger messages close the connection (close code 1009).
    static constexpr quint64 kMaxMessageBytes = 1024 * 1024;
    // Text messages go out in fragments of at most this many bytes, cut
    // between characters.
    static constexpr qsizetype kFragmentBytes = 512 * 1024;

    TabletHub(const JwtSigner& signer, const DemoState& state, JournalFn journal,
        const ConnectionLimits& limits, int maxTabletsPerShop, QObject* parent = nullptr);
    ~TabletHub() override;

    quint16 start(const QHostAddress& address, quint16 port, const QSslConfiguration& ssl, QString* error);
    void setRefuseShops(bool refuse) { m_refuseShops = refuse; }
    bool refusesShops() const { return m_refuseShops; }
    // Aborts every shop connection; returns how many there were.
    int dropShops();
    // Closes every shop connection with a close frame ("going away"), as a
    // service going down in order would; returns how many there were.
    int closeShops();
    // Sends the message (UTF-8) to the shop's program connections as its
    // tablet would, as a text or a binary message.
    int sendToShop(const QString& shopId, const QByteArray& utf8, bool binary = false);
    int shopConnections(const QString& shopId) const;
    int tabletConnections(const QString& shopId) const;
    // A plain (ws://) listener for tablets only: the customer page in a
    // browser, which does not trust the demo certificate. Program
    // connections are refused there (403). Returns the port, 0 on failure.
    quint16 startPlainTablets(const QHostAddress& address, quint16 port, QString* error);

private:
    struct Peer {
        QPointer<QWebSocket> socket;
        QPointer<QTcpSocket> transport; // what the WebSocket runs on
        QString shopId;
        bool isShop = false;
        qint64 heardAt = 0; // the last frame or pong from the peer
        bool pinged = false;
    };
    enum class Role { None, Shop, Tablet };

    void onEncrypted(QTcpSocket* socket, ConnectionPool* pool);
    void checkHandshake(QTcpSocket* socket);
    void refuse(QTcpSocket* socket, int status, const QString& msg);
    void onUpgraded();
    // Checks the address and token of an upgraded socket and relays for it;
    // false (socket closed) when it may not connect.
    bool registerPeer(QWebSocket* socket);
    void onMessage(QWebSocket* socket, const QByteArray& utf8, bool binary);
    // Sends to one peer, keeping the message's kind.
    void deliver(const Peer& peer, const QByteArray& utf8, bool binary);
    void heard(QWebSocket* socket);
    // Pings quiet peers and closes those that stay silent.
    void sweep();
    Role roleOf(const QString& path, const QString& type) const;
    // Open connections of the shop's programs (`shops`) or of its tablets.
    int connections(const QString& shopId, bool shops) const;

    const JwtSigner& m_signer;
    const DemoState& m_state;
    JournalFn m_journal;
    TlsServer* m_server = nullptr;
    QTcpServer* m_plain = nullptr;
    QWebSocketServer* m_upgrader = nullptr;
    ConnectionLimits m_limits;
    int m_maxTablets;
    ConnectionPool* m_tlsPool;
    ConnectionPool* m_plainPool;
    QTimer* m_sweep;
    // Sockets handed to the upgrader, to find under their WebSocket.
    QList<QPointer<QTcpSocket>> m_upgrading;
    QList<Peer> m_peers;
    bool m_refuseShops = false;
};

} // namespace demo
