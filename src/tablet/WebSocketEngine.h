#pragma once
// The WebSocket side of the tablet client, shared by the program
// (tablet/WebSocketClient) and the module punchly_websocket that implements it.
// The module links Qt Network and Qt WebSockets so that the program does not:
// they are mapped when the tablet first connects, not at every start. It
// links nothing of the program's own libraries, whose static state (log,
// settings, configuration) would otherwise exist twice.
#include "WebSocketTypes.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TScWSEngine {
public:
    // Called on the socket's thread, in the order things happened; they must
    // not block (the client queues them to the GUI thread).
    struct Events {
        std::function<void(const QByteArray& data, scws::MessageKind kind)> message;
        std::function<void()> disconnected;
    };

    virtual ~TScWSEngine() = default;
    virtual scws::State state() const = 0;
    virtual bool Connect(const QString& url, QString* error) = 0;
    virtual bool Ping(QString* error) = 0;
    virtual bool SendText(const QString& text, QString* error) = 0;
    virtual void Abort() = 0;
    virtual void Close() = 0;
    // Ends the socket's thread (any thread but that one); idempotent. No
    // event is raised after it returns.
    virtual void shutdown() = 0;
};

inline QString scwsStateName(scws::State state)
{
    switch (state) {
    case scws::State::Connecting:
        return QStringLiteral("sConnecting");
    case scws::State::Open:
        return QStringLiteral("sOpen");
    case scws::State::CloseSent:
        return QStringLiteral("sCloseSent");
    case scws::State::CloseReceived:
        return QStringLiteral("sCloseReceived");
    case scws::State::Closed:
        return QStringLiteral("sClosed");
    case scws::State::Aborted:
        return QStringLiteral("sAborted");
    }
    return QStringLiteral("sClosed");
}

// Raised whenever TScWSEngine, its Events or the client's Settings, State or
// MessageKind change: a module built from other sources is refused.
constexpr int kScWSEngineInterface = 1;

// The module's two exports.
#define PUNCHLY_SCWS_INTERFACE_SYMBOL "punchlyScWSEngineInterface"
#define PUNCHLY_SCWS_CREATE_SYMBOL "punchlyScWSEngineCreate"
extern "C" {
using ScWSEngineInterfaceFn = int (*)();
using ScWSEngineCreateFn
    = TScWSEngine* (*)(const scws::Settings* settings, const TScWSEngine::Events* events);
}
