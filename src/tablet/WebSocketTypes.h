#pragma once
// The states, message kinds and settings of a tablet WebSocket, shared by the
// client (tablet/WebSocketClient) and the module that holds its socket
// (tablet/WebSocketEngine), which must not depend on the client.
#include <QString>

namespace scws {

enum class State { Connecting, Open, CloseSent, CloseReceived, Closed, Aborted };
enum class MessageKind { Text, Binary, Close };

struct Settings {
    QString caFile; // extra CA certificate (PEM) to trust
    int ioTimeoutMs = 30000; // wait for a ping's answer or a send
    int connectTimeoutMs = 90000; // a connect gives up after this
    int heartbeatMs = 15000;
    int heartbeatTimeoutMs = 120000;
    // The WebSocket module's file; empty: beside the program, or where
    // the build put it when the program runs from the build tree.
    QString modulePath;
};

} // namespace scws
