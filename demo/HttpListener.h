#pragma once
// One HTTP/1.1 listener (plain or TLS) on top of QAbstractHttpServer, which
// parses requests (Content-Length and chunked bodies, keep-alive). Replies are
// written by us so that a reply can be delayed or withheld (fault injection).
#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QUrlQuery>
#include <functional>

namespace demo {

struct HttpRequest {
    QByteArray method; // "GET", "POST", ...
    QString path; // decoded path, no query
    QByteArray rawQuery; // as sent, without "?"
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;
    QHostAddress remote;

    QByteArray header(const QByteArray& lowerName) const;
    // The value of a query item, percent-decoded as UTF-8.
    QString queryValue(const QString& name) const;
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
};

// Answers one request, now or later. Copies share the connection; a reply
// for a connection that has gone away is dropped.
class ReplyHandle {
public:
    explicit ReplyHandle(QTcpSocket* socket, bool closeAfter);
    void send(const HttpReply& reply) const;
    // No reply at all; the connection is closed after `ms`.
    void hold(int ms) const;

private:
    QPointer<QTcpSocket> m_socket;
    bool m_closeAfter;
};

class HttpListener : public QAbstractHttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, const ReplyHandle&)>;

    // Larger bodies are answered 413 and the connection closed; the handler
    // never sees them (the service keeps request bodies in its journal).
    static constexpr qsizetype kMaxBodyBytes = 1024 * 1024;

    explicit HttpListener(Handler handler, QObject* parent = nullptr);
    // TLS when `ssl` is given. Port 0 picks a free port. Returns the port, 0
    // on failure.
    quint16 start(const QHostAddress& address, quint16 port, const QSslConfiguration* ssl = nullptr,
        QString* error = nullptr);

    // Refuses a request whose Content-Length is over kMaxBodyBytes as soon as
    // its header has arrived, before any of its body is buffered; installed
    // on every connection before the HTTP parser sees it.
    void guardBodySize(QTcpSocket* socket);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void refuseOversized(QTcpSocket* socket);

    Handler m_handler;
};

QByteArray reasonPhrase(int status);
// The reply as sent on the connection (status line, headers, body).
QByteArray replyBytes(const HttpReply& reply, bool closeAfter);

} // namespace demo
