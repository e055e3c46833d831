#pragma once
// The data module: the program's non-visual components that outlive every
// view. It holds the WebSocket client of the tablet connection.
#include "WebSocketClient.h"

#include <QObject>
#include <memory>

class TDM : public QObject {
    Q_OBJECT
public:
    // The program creates one, before the controller. It starts with a
    // client that has never connected; the first connect attempt replaces it.
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // The data module of the program; null before it is created.
    static TDM* instance();

    // The client in use, or none (GUI thread only). A worker that connects a
    // client holds its own reference, so replacing it here never releases a
    // client that is still connecting.
    std::shared_ptr<TScWSClient> ScWSClient;

    // The name of the client's state, empty without a client. On an open
    // connection it also pings the server and waits for the answer (at most
    // the read/write time-out); the name returned is the one read before the
    // ping, whatever the ping's outcome. Never throws.
    QString GetSocketState();
    // The state name without the ping; empty without a client.
    QString SocketStateName() const;
};

// Shorthand for TDM::instance().
inline TDM* DM() { return TDM::instance(); }
