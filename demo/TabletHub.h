#pragma once
// The WebSocket side of the service: shop programs connect to
// "/ws/shop/?type=shop&token=..." and tablets of the same shop to
// "/ws/tablet/?type=tablet&token=..."; what one side sends reaches the other.
// Messages keep their kind (text or binary) on the way through. The handshake
// is checked before the upgrade, so a bad token is refused with an HTTP status
// instead of an opened-then-closed socket.
#include "Jwt.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <functional>

namespace demo {

class DemoState;

class TabletHub : public QObject {
public:
    // dir "in": from a shop program; "out": to a shop program. `text` is the
    // message decoded as UTF-8; `binary` tells a binary message.
    using JournalFn
        = std::function<void(const char* dir, const QString& shopId, const QString& text, bool binary)>;
    // Larger messages close the connection (close code 1009): the service
    // keeps what it relays in its journal.
    static constexpr quint64 kMaxMessageBytes = 1024 * 1024;

    TabletHub(const JwtSigner& signer, const DemoState& state, JournalFn journal, QObject* parent = nullptr);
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
    // A plain (ws://) listener for tablets only: the customer page in a
    // browser, which does not trust the demo certificate. Program
    // connections are refused there (403). Returns the port, 0 on failure.
    quint16 startPlainTablets(const QHostAddress& address, quint16 port, QString* error);

private:
    struct Peer {
        QPointer<QWebSocket> socket;
        QString shopId;
        bool isShop = false;
    };
    enum class Role { None, Shop, Tablet };

    void onEncrypted(QTcpSocket* socket);
    void checkHandshake(QTcpSocket* socket);
    void refuse(QTcpSocket* socket, int status, const QString& msg);
    void onUpgraded();
    // Checks the address and token of an upgraded socket and relays for it;
    // false (socket closed) when it may not connect.
    bool registerPeer(QWebSocket* socket);
    void onMessage(QWebSocket* socket, const QByteArray& utf8, bool binary);
    Role roleOf(const QString& path, const QString& type) const;

    const JwtSigner& m_signer;
    const DemoState& m_state;
    JournalFn m_journal;
    QSslServer* m_server = nullptr;
    QTcpServer* m_plain = nullptr;
    QWebSocketServer* m_upgrader = nullptr;
    QList<Peer> m_peers;
    bool m_refuseShops = false;
};

} // namespace demo
