#pragma once
// The program's connection to the customer tablet, through the service's
// WebSocket: connect attempts on a worker (tablet/ConnectWorker), the
// connection check (Timer_conn) and the watchdog of an attempt
// (Timer_reconn), the data module's client (DM()->ScWSClient) and the
// messages from the tablet, each read into a TabletRequest and handed to the
// owner, who decides what the program does. Tablet events arriving while a
// turn of the tablet channel is held (tablet/TabletGate) wait until it ends.
//
// It logs under the controller's name ("[TFm_Fake.SocketConnectRun] ..."),
// whose work it was. GUI thread only.
#include "TabletRequest.h"
#include "WebSocketClient.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class QTimer;
class TSocketConnectThread;

class TabletConnection : public QObject {
    Q_OBJECT
public:
    // Each hook, when given, replaces the connection's own work (tests of
    // other paths use them).
    struct Hooks {
        // Starts a connect attempt / drops the connection.
        std::function<void()> SocketConnectRun;
        std::function<void()> SocketDisconnect;
        // Ticks of Timer_conn and Timer_reconn.
        std::function<void()> Timer_connTimer;
        std::function<void()> Timer_reconnTimer;
    };
    // The handler of a message read: runs inside the message's turn. What it
    // throws is logged as the message's fault.
    using RequestHandler = std::function<void(const TabletRequest&)>;

    // Messages kept while a turn is held; later ones are dropped (a box
    // left open while a tablet keeps sending would otherwise keep them all).
    static constexpr int kMaxHeldMessages = 64;

    // `address` gives the address of each connect attempt. Both timers are
    // made stopped, with the intervals of the configuration.
    TabletConnection(Hooks hooks, std::function<QString()> address, QObject* parent = nullptr);
    ~TabletConnection() override;

    void setRequestHandler(RequestHandler handler) { m_onRequest = std::move(handler); }

    QTimer* Timer_reconn = nullptr; // watchdog of a connect attempt
    QTimer* Timer_conn = nullptr; // connection check
    int reconn_time = 0;
    int reconn_count = 0;
    bool isThreadRun = false;
    // The worker of the current connect attempt.
    std::shared_ptr<TSocketConnectThread> SocketConnectThread;

    // Starts an attempt unless one runs or the connection is open.
    void SocketConnectRun();
    // Gives the data module a fresh client (the old one dropped).
    void WebSocketCreate();
    void SocketDisconnect();
    // The worker's OnFinish; a finish from a worker that is no longer the
    // current one (abandoned by the watchdog) only ends that worker.
    void SocketConnectFinish(TSocketConnectThread* Sender);
    void Timer_connTimer();
    void Timer_reconnTimer();
    // A message from the tablet (through the service).
    void ScWSClientMessage(const QByteArray& Data, TScWSClient::MessageKind Kind);
    void ScWSClientAfterDisconnect();
    // Stops the connection check and the watchdog.
    void stopTimers();
    // Ends every connect worker and stops their clients (the owner going).
    void endTabletWork();

Q_SIGNALS:
    // An attempt ended with the connection open.
    void connected();
    // The client's connection ended.
    void dropped();

private:
    Hooks m_hooks;
    std::function<QString()> m_address;
    RequestHandler m_onRequest;
    // Workers whose thread may still run (the current one and abandoned ones).
    QList<std::shared_ptr<TSocketConnectThread>> m_socketWorkers;
    // Messages waiting for the end of the turn, and those dropped meanwhile.
    int m_held = 0;
    int m_dropped = 0;
};
