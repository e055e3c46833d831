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

void ReplyHandle::send(const HttpReply& reply) const
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray out
        = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto& h : reply.extraHeaders)
        out += h.first + ": " + h.second + "\r\n";
    out += m_closeAfter ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    out += reply.body;
    m_socket->write(out);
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
        server = sslServer;
    } else {
        server = new QTcpServer(this);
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
    if (request.body().size() > kMaxBodyBytes) {
        ReplyHandle(socket, true)
            .send({ 413, "application/json; charset=utf-8",
                R"({"result":false,"msg":"요청 본문이 너무 큽니다."})", {} });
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
