#pragma once
// The WebSocket client of the tablet connection. The socket lives on a
// thread of its own, so the program sees plain blocking operations (connect,
// ping and wait for the answer, send, abort, close) that may be called from
// the GUI thread or a worker, and receives messages and the end of a
// connection as events queued to the GUI thread: the network side never
// waits for a handler.
//
// Waits block the calling thread on a condition variable; no event loop runs
// meanwhile, so nothing else of the program can run inside them.
//
// Server certificates are verified (system trust plus AppConfig::caFile),
// TLS 1.2 at least. While open, a heart-beat ping goes out at a fixed
// interval; a ping left unanswered too long drops the connection as an
// abnormal closure.
//
// The socket itself lives in the module punchly_websocket (tablet/WebSocketEngine),
// loaded by the first connect: starting the program maps no network library.
#include "WebSocketTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class TScWSClient {
public:
    using State = scws::State;
    using MessageKind = scws::MessageKind;
    using Settings = scws::Settings;
    // The settings the program applies to every client (from AppConfig).
    static Settings programSettings();

    using MessageHandler = std::function<void(const QByteArray& data, MessageKind kind)>;
    using DisconnectHandler = std::function<void()>;

    // Created on the GUI thread. When the last reference goes (on any thread
    // but the socket's) the socket's thread ends at once; the object is freed
    // later on the GUI thread, so a handler may drop the last reference.
    static std::shared_ptr<TScWSClient> create(const Settings& settings = programSettings());
    ~TScWSClient();
    TScWSClient(const TScWSClient&) = delete;
    TScWSClient& operator=(const TScWSClient&) = delete;

    // Set on the GUI thread; called there, queued. Messages of a close frame
    // from the server arrive with kind Close (content: the close reason),
    // before the disconnect event.
    void setOnMessage(MessageHandler handler);
    void setOnAfterDisconnect(DisconnectHandler handler);

    State state() const;
    // "sConnecting", "sOpen", "sCloseSent", "sCloseReceived", "sClosed", "sAborted".
    static QString stateName(State state);

    // Connects to `url` and blocks until the connection is open or has
    // failed (or the connect time-out passed). Any thread but the socket's.
    bool Connect(const QString& url, QString* error);
    // Sends a ping and blocks until its answer arrives, at most ioTimeoutMs.
    bool Ping(QString* error);
    // Queues one text message (UTF-8) on the open connection.
    bool SendText(const QString& text, QString* error);
    // Ends the connection at once, without a close frame.
    bool Abort(QString* error);
    // Asks the server to close (close frame, normal closure).
    bool Close(QString* error);

    struct Impl;

private:
    explicit TScWSClient(const Settings& settings);
    std::unique_ptr<Impl> d;
};
