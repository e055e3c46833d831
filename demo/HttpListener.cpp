#include "HttpListener.h"

#include <QHttpServerRequest>
#include <QSslServer>
#include <QTimer>
#include <QUrl>

namespace demo {

QByteArray HttpRequest::header(const QByteArray& lowerName) const
{
    for (const auto& h : headers) {
        if (h.first == lowerName)
            return h.second;
    }
    return {};
}

QString HttpRequest::queryValue(const QString& name) const
{
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

ReplyHandle::ReplyHandle(QTcpSocket* socket, bool closeAfter)
    : m_socket(socket)
    , m_closeAfter(closeAfter)
{
}

QByteArray replyBytes(const HttpReply& reply, bool closeAfter)
{
    QByteArray out
        = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& h : reply.extraHeaders)
        out += h.first + ": " + h.second + "\r\n";
    out += closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    out += reply.body;
    return out;
}

void ReplyHandle::send(const HttpReply& reply) const
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(replyBytes(reply, m_closeAfter));
    if (m_closeAfter)
        m_socket->disconnectFromHost();
}

void ReplyHandle::hold(int ms) const
{
    QPointer<QTcpSocket> socket = m_socket;
    QTimer::singleShot(ms, socket.data(), [socket] {
        if (socket)
            socket->abort();
    });
}

namespace {

    const HttpReply kTooLarge { 413, "application/json; charset=utf-8",
        R"({"result":false,"msg":"요청 본문이 너무 큽니다."})", {} };
    // Per connection: the header of the current request as far as it has
    // arrived, whether it has been checked, and a refused connection.
    const char* const kHeadProperty = "punchlyRequestHead";
    const char* const kCheckedProperty = "punchlyRequestChecked";
    const char* const kRefusedProperty = "punchlyRefused";
    constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    // The Content-Length of a complete request header; -1 when it has none
    // or it is not a number.
    qint64 contentLength(const QByteArray& head)
    {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0 || line.left(colon).trimmed().toLower() != "content-length")
                continue;
            bool ok = false;
            const qint64 value = line.mid(colon + 1).trimmed().toLongLong(&ok);
            return ok ? value : -1;
        }
        return -1;
    }

    // A plain listener that lets the body guard see each connection before
    // the HTTP parser does.
    class GuardedTcpServer : public QTcpServer {
    public:
        GuardedTcpServer(HttpListener* listener)
            : QTcpServer(listener)
            , m_listener(listener)
        {
        }

    protected:
        void incomingConnection(qintptr handle) override
        {
            auto* socket = new QTcpSocket(this);
            if (!socket->setSocketDescriptor(handle)) {
                delete socket;
                return;
            }
            m_listener->guardBodySize(socket);
            addPendingConnection(socket);
        }

    private:
        HttpListener* m_listener;
    };

} // namespace

void HttpListener::guardBodySize(QTcpSocket* socket)
{
    // Connected before the parser's own slot, so this runs first on every read.
    connect(socket, &QIODevice::readyRead, this, [this, socket] {
        if (socket->property(kRefusedProperty).toBool()) {
            socket->readAll(); // what the client still sends is dropped unread
            return;
        }
        if (socket->property(kCheckedProperty).toBool())
            return;
        QByteArray head = socket->property(kHeadProperty).toByteArray();
        head += socket->peek(kMaxHeadBytes - head.size());
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0 && head.size() < kMaxHeadBytes) {
            socket->setProperty(kHeadProperty, head);
            return;
        }
        socket->setProperty(kHeadProperty, QByteArray());
        socket->setProperty(kCheckedProperty, true);
        if (contentLength(head.left(end)) > kMaxBodyBytes)
            refuseOversized(socket);
    });
}

void HttpListener::refuseOversized(QTcpSocket* socket)
{
    socket->setProperty(kRefusedProperty, true);
    socket->readAll();
    socket->write(replyBytes(kTooLarge, true));
    // Closing at once with the body still arriving would reset the
    // connection and the client might never read the answer: the rest is
    // read and dropped for a moment first.
    QPointer<QTcpSocket> guarded = socket;
    QTimer::singleShot(2000, this, [guarded] {
        if (guarded)
            guarded->disconnectFromHost();
    });
}

HttpListener::HttpListener(Handler handler, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_handler(std::move(handler))
{
}

quint16 HttpListener::start(
    const QHostAddress& address, quint16 port, const QSslConfiguration* ssl, QString* error)
{
    QTcpServer* server = nullptr;
    if (ssl) {
        auto* sslServer = new QSslServer(this);
        sslServer->setSslConfiguration(*ssl);
        // A burst of clients on a busy machine may wait a while for its TLS turn.
        sslServer->setHandshakeTimeout(30000);
        connect(sslServer, &QSslServer::startedEncryptionHandshake, this,
            [this](QSslSocket* socket) { guardBodySize(socket); });
        server = sslServer;
    } else {
        server = new GuardedTcpServer(this);
    }
    // Room for bursts of simultaneous clients (the default backlog is 50).
    server->setListenBacklogSize(1024);
    server->setMaxPendingConnections(1024);
    if (!server->listen(address, port)) {
        if (error)
            *error = server->errorString();
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

bool HttpListener::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // The next request on this connection has its header checked again.
    socket->setProperty(kCheckedProperty, false);
    if (socket->property(kRefusedProperty).toBool())
        return true;
    // A chunked body has no length to check in advance.
    if (request.body().size() > kMaxBodyBytes) {
        ReplyHandle(socket, true).send(kTooLarge);
        return true;
    }
    HttpRequest r;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get:
        r.method = "GET";
        break;
    case QHttpServerRequest::Method::Put:
        r.method = "PUT";
        break;
    case QHttpServerRequest::Method::Delete:
        r.method = "DELETE";
        break;
    case QHttpServerRequest::Method::Post:
        r.method = "POST";
        break;
    case QHttpServerRequest::Method::Head:
        r.method = "HEAD";
        break;
    case QHttpServerRequest::Method::Options:
        r.method = "OPTIONS";
        break;
    case QHttpServerRequest::Method::Patch:
        r.method = "PATCH";
        break;
    default:
        r.method = "OTHER";
        break;
    }
    const QUrl url = request.url();
    r.path = url.path(QUrl::FullyDecoded);
    r.rawQuery = url.query(QUrl::FullyEncoded).toLatin1();
    r.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    bool closeAfter = false;
    for (const auto& h : request.headers()) {
        const QByteArray name = h.first.toLower();
        r.headers.append({ name, h.second });
        if (name == "connection" && h.second.toLower().contains("close"))
            closeAfter = true;
    }
    r.body = request.body();
    r.remote = request.remoteAddress();
    m_handler(r, ReplyHandle(socket, closeAfter));
    return true;
}

void HttpListener::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    ReplyHandle(socket, false)
        .send({ 404, "application/json; charset=utf-8", R"({"result":false,"msg":"Not Found"})", {} });
}

} // namespace demo
