#pragma once
// A WebSocket server written out by hand over a QTcpServer, on a thread of
// its own (the tablet client's waits block the GUI thread). It answers the
// opening handshake as told, sends what a test gives it, frames no real
// server would send included, and keeps what the client sent. Left alone it
// completes the handshake and then ignores everything, like a server that has
// stopped answering.
#include <QByteArray>
#include <QList>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

class QEventLoop;
class QTcpSocket;

namespace testsupport {

// One WebSocket frame as it went over the wire, unmasked.
struct WsFrame {
    bool fin = false;
    quint8 opcode = 0;
    bool masked = false;
    QByteArray mask;
    QByteArray payload;
};

// The complete frames at the start of `bytes`.
QList<WsFrame> parseWsFrames(const QByteArray& bytes);
// One unmasked frame: `head` is the first byte (FIN, reserved bits, opcode);
// the length takes the shortest form.
QByteArray wsFrame(quint8 head, const QByteArray& payload);
// The Sec-WebSocket-Accept value for a client's key.
QByteArray wsAccept(const QByteArray& key);

class RawWsServer {
public:
    struct Behaviour {
        // The answer to the opening request, from the client's key; unset: a
        // correct 101.
        std::function<QByteArray(const QByteArray& key)> answer;
        // Sent in the same write as the answer.
        QByteArray afterOpen;
        // End the connection right after that write.
        bool hangUp = false;
        // Echo the client's close frame and end the connection.
        bool answerClose = false;
    };

    RawWsServer();
    explicit RawWsServer(Behaviour behaviour);
    ~RawWsServer();
    RawWsServer(const RawWsServer&) = delete;
    RawWsServer& operator=(const RawWsServer&) = delete;

    QString url(const QString& pathAndQuery = QStringLiteral("/ws/shop/")) const;
    // The last opening request (its header block).
    QByteArray request() const;
    // What clients sent after their opening requests.
    QByteArray received() const;
    // Whether a client's TCP connection has ended.
    bool clientGone() const;

private:
    void serve();
    void onReadyRead(QTcpSocket* socket);

    Behaviour m_behaviour;
    std::unique_ptr<QThread> m_thread;
    QSemaphore m_ready;
    QEventLoop* m_loop = nullptr;
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    QByteArray m_request;
    QByteArray m_received;
    bool m_clientGone = false;
};

} // namespace testsupport
