#pragma once
// The client side of a WebSocket (RFC 6455) over Qt Network alone, for builds
// whose Qt has no Qt WebSockets. It offers the part of QWebSocket's interface
// that the tablet module uses (tablet/WebSocketEngine.cpp), with the same meaning,
// so that the module swaps one for the other by a type alias.
//
// ws:// and wss:// (QSslSocket with the configuration set); no extensions,
// no subprotocols, no proxy negotiation. Everything the server sends is
// bounded: the handshake's header block, each frame and each message (the
// maximum sizes). A server that breaks the protocol gets a close frame with
// the fitting code (1002 protocol error, 1007 invalid text, 1009 too big),
// error() and errorString() tell why, and the connection is dropped without
// waiting for its answer; aboutToClose() is raised only for a close
// handshake (close(), or a close frame from the server).
//
// Lives on one thread (the one it was moved to); not thread-safe.
#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

class QNetworkRequest;
class QSslSocket;
class QTimer;

class TabletWebSocket : public QObject {
    Q_OBJECT
public:
    explicit TabletWebSocket(QObject* parent = nullptr);
    ~TabletWebSocket() override;
    TabletWebSocket(const TabletWebSocket&) = delete;
    TabletWebSocket& operator=(const TabletWebSocket&) = delete;

    // A message (all its fragments) or a single frame whose payload would
    // pass these is refused with close code 1009.
    void setMaxAllowedIncomingMessageSize(quint64 bytes) { m_maxMessage = bytes; }
    void setMaxAllowedIncomingFrameSize(quint64 bytes) { m_maxFrame = bytes; }
    quint64 maxAllowedIncomingMessageSize() const { return m_maxMessage; }
    quint64 maxAllowedIncomingFrameSize() const { return m_maxFrame; }
    // Used by the next open() of a wss:// address.
    void setSslConfiguration(const QSslConfiguration& configuration) { m_ssl = configuration; }

    // Connects to the request's ws:// or wss:// URL and performs the opening
    // handshake; its raw headers go along. connected() when it succeeded,
    // error() and the unconnected state when not. Ignored unless unconnected.
    void open(const QNetworkRequest& request);

    QAbstractSocket::SocketState state() const { return m_state; }
    QAbstractSocket::SocketError error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    // The close frame's reason: the server's when it closed, else ours.
    quint16 closeCode() const { return m_closeCode; }
    QString closeReason() const { return m_closeReason; }

    // A ping frame (payload cut to 125 bytes); pong() brings the answer.
    void ping(const QByteArray& payload = QByteArray());
    // One text frame; the payload's size in bytes, 0 when not connected.
    qint64 sendTextMessage(const QString& message);
    // Drops the connection at once, without a close frame.
    void abort();
    // Close frame 1000; the connection ends when the server's close frame
    // arrives or after a few seconds without it.
    void close();

Q_SIGNALS:
    void connected();
    void stateChanged(QAbstractSocket::SocketState state);
    void error(QAbstractSocket::SocketError error);
    void sslErrors(const QList<QSslError>& errors);
    void aboutToClose();
    void pong(quint64 elapsedMs, const QByteArray& payload);
    void textMessageReceived(const QString& message);
    void binaryMessageReceived(const QByteArray& message);

private:
    enum class Opcode : quint8 {
        Continuation = 0x0,
        Text = 0x1,
        Binary = 0x2,
        Close = 0x8,
        Ping = 0x9,
        Pong = 0xA
    };

    void setState(QAbstractSocket::SocketState state);
    void onReadyRead();
    // True when the handshake is done and frames may follow.
    bool readHandshake();
    void readFrames();
    // False when the frame failed the connection.
    bool handleFrame(bool fin, Opcode opcode, const QByteArray& payload);
    bool handleClose(const QByteArray& payload);
    bool sendFrame(Opcode opcode, const QByteArray& payload);
    // Sends a close frame and waits (bounded) for the server's.
    void startClose(quint16 code, const QString& reason);
    // Reports `message` and drops the connection; after the handshake a
    // close frame with `closeCode` goes first.
    void fail(QAbstractSocket::SocketError code, const QString& message, quint16 closeCode = 0);
    void onTcpError(QAbstractSocket::SocketError code);
    void onTcpUnconnected();
    void finish();

    QSslSocket* m_tcp = nullptr;
    QTimer* m_closeTimer = nullptr;
    QSslConfiguration m_ssl = QSslConfiguration::defaultConfiguration();
    quint64 m_maxMessage = 16 * 1024 * 1024;
    quint64 m_maxFrame = 16 * 1024 * 1024;

    QAbstractSocket::SocketState m_state = QAbstractSocket::UnconnectedState;
    QAbstractSocket::SocketError m_error = QAbstractSocket::UnknownSocketError;
    QString m_errorString;
    quint16 m_closeCode = 0;
    QString m_closeReason;

    bool m_secure = false; // wss://: the handshake waits for TLS
    QByteArray m_handshake; // the opening request, sent once connected
    QByteArray m_expectedAccept;
    QByteArray m_buffer; // received, not yet handled
    bool m_ending = false; // the connection is being dropped on purpose
    bool m_closeSent = false;
    // A fragmented message being gathered.
    bool m_inMessage = false;
    Opcode m_messageOpcode = Opcode::Text;
    QByteArray m_message;
    QElapsedTimer m_sincePing;
};
