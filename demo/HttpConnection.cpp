// One connection of an HTTP listener, and the listener that makes them.
#include "HttpListener.h"

#include <QHash>
#include <QTimer>

namespace demo {

// One connection of a listener, one request at a time.
class HttpConnection : public QObject {
public:
    HttpConnection(HttpListener* listener, QTcpSocket* socket)
        : QObject(socket)
        , m_listener(listener)
        , m_socket(socket)
        , m_reader(HttpListener::kMaxBodyBytes)
    {
        // While a request is answered the rest waits in the socket, and the
        // socket stops reading from the network when this much is waiting.
        socket->setReadBufferSize(kReadChunk);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { onTimeout(); });
        connect(socket, &QIODevice::readyRead, this, [this] { onReadyRead(); });
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        waitForRequest(m_listener->m_limits.headerTimeoutMs);
        if (socket->bytesAvailable() > 0)
            onReadyRead();
    }

    void send(const HttpReply& reply)
    {
        if (m_state != State::Busy)
            return;
        const bool closeAfter = m_closeAfter;
        m_socket->write(replyBytes(reply, closeAfter));
        if (closeAfter) {
            m_state = State::Closed;
            m_socket->disconnectFromHost();
            return;
        }
        waitForRequest(m_listener->m_limits.idleTimeoutMs);
        // Whatever the client sent meanwhile (a pipelined request) is read now.
        QTimer::singleShot(0, this, [this] { pump(); });
    }

    void hold(int ms)
    {
        if (m_state != State::Busy)
            return;
        m_state = State::Closed;
        QPointer<QTcpSocket> socket = m_socket;
        QTimer::singleShot(ms, this, [socket] {
            if (socket)
                socket->abort();
        });
    }

private:
    enum class State { Reading, Busy, Draining, Closed };
    static constexpr qsizetype kReadChunk = 64 * 1024;

    // Between requests: the connection may be closed to make room, and it
    // has `ms` to start (and finish the header of) the next request.
    void waitForRequest(int ms)
    {
        m_state = State::Reading;
        m_listener->m_pool->setDroppable(m_socket, true);
        m_timer.start(ms);
    }

    void onReadyRead()
    {
        m_listener->m_pool->touch(m_socket);
        if (m_state == State::Draining) {
            m_socket->readAll(); // what the client still sends is dropped unread
            return;
        }
        pump();
    }

    void pump()
    {
        while (m_state == State::Reading) {
            if (m_pending.isEmpty()) {
                if (m_socket->bytesAvailable() <= 0)
                    return;
                m_pending = m_socket->read(kReadChunk);
            }
            const bool wasStarted = m_reader.started();
            const bool hadHead = m_reader.headComplete();
            m_pending.remove(0, m_reader.feed(m_pending));
            if (!wasStarted && m_reader.started())
                m_timer.start(m_listener->m_limits.headerTimeoutMs);
            if (!hadHead && m_reader.headComplete()) {
                // A body in progress keeps its connection; silence ends it.
                m_listener->m_pool->setDroppable(m_socket, false);
                m_timer.start(m_listener->m_limits.idleTimeoutMs);
            } else if (m_reader.headComplete()) {
                m_timer.start(m_listener->m_limits.idleTimeoutMs);
            }
            switch (m_reader.status()) {
            case RequestReader::Status::NeedMore:
                if (m_reader.takeContinue())
                    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                break;
            case RequestReader::Status::Refused:
                refuse(m_reader.refusal());
                return;
            case RequestReader::Status::Complete:
                dispatch();
                break;
            }
        }
    }

    void dispatch()
    {
        HttpRequest request = m_reader.take();
        request.remote = m_socket->peerAddress();
        m_closeAfter = request.closeAfter;
        m_state = State::Busy;
        m_timer.stop();
        m_listener->m_pool->setDroppable(m_socket, false);
        m_listener->m_handler(request, ReplyHandle(this));
    }

    void onTimeout()
    {
        if (m_state == State::Draining) {
            m_state = State::Closed;
            m_socket->disconnectFromHost();
        } else if (m_state == State::Reading && !m_reader.started() && m_pending.isEmpty()) {
            // Nothing of a request: the connection just ends.
            m_state = State::Closed;
            m_socket->disconnectFromHost();
        } else if (m_state == State::Reading) {
            refuse(408);
        }
    }

    // Answers and ends the connection. Closing at once with the client
    // still sending would reset the connection and it might never read the
    // answer: what still arrives is read and dropped for a moment first.
    void refuse(int status)
    {
        static const QHash<int, QString> texts = {
            { 400, QStringLiteral("요청 형식이 올바르지 않습니다.") },
            { 408, QStringLiteral("요청이 제시간에 도착하지 않았습니다.") },
            { 413, QStringLiteral("요청 본문이 너무 큽니다.") },
            { 431, QStringLiteral("요청 헤더가 너무 깁니다.") },
            { 501, QStringLiteral("지원하지 않는 전송 방식입니다.") },
        };
        m_state = State::Draining;
        m_pending.clear();
        m_reader = RequestReader(HttpListener::kMaxBodyBytes);
        m_socket->write(replyBytes(refusalReply(status, texts.value(status)), true));
        m_socket->readAll();
        m_listener->m_pool->setDroppable(m_socket, true);
        m_timer.start(kDrainMs);
    }

    static constexpr int kDrainMs = 2000;

    HttpListener* m_listener;
    QTcpSocket* m_socket;
    RequestReader m_reader;
    QByteArray m_pending; // read from the socket, not yet taken by the reader
    QTimer m_timer;
    State m_state = State::Reading;
    bool m_closeAfter = false;
};

ReplyHandle::ReplyHandle(HttpConnection* connection)
    : m_connection(connection)
{
}

void ReplyHandle::send(const HttpReply& reply) const
{
    if (m_connection)
        m_connection->send(reply);
}

void ReplyHandle::hold(int ms) const
{
    if (m_connection)
        m_connection->hold(ms);
}

// ---------------------------------------------------------------------------
// HttpListener

HttpListener::HttpListener(Handler handler, const ConnectionLimits& limits, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_limits(limits)
    , m_pool(new ConnectionPool(limits.maxConnections, this))
{
}

quint16 HttpListener::start(
    const QHostAddress& address, quint16 port, const QSslConfiguration* ssl, QString* error)
{
    if (ssl) {
        m_server = new TlsServer(*ssl, m_pool, m_limits.headerTimeoutMs, this);
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (m_server->hasPendingConnections())
                serve(m_server->nextPendingConnection());
        });
    } else {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (m_server->hasPendingConnections()) {
                QTcpSocket* socket = m_server->nextPendingConnection();
                if (m_pool->admit(socket))
                    serve(socket);
                else
                    m_pool->turnAway(socket);
            }
        });
    }
    // Room for bursts of simultaneous clients (the default backlog is 50).
    m_server->setListenBacklogSize(1024);
    m_server->setMaxPendingConnections(1024);
    if (!m_server->listen(address, port)) {
        if (error)
            *error = m_server->errorString();
        return 0;
    }
    return m_server->serverPort();
}

void HttpListener::serve(QTcpSocket* socket)
{
    if (!socket)
        return;
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->deleteLater();
        return;
    }
    new HttpConnection(this, socket);
}

} // namespace demo
