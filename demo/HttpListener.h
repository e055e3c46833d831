#pragma once
// One HTTP/1.1 listener (plain or TLS) with its own request reader, so that
// every limit holds before anything is buffered past it: the size and the
// time of a request header, the size of a body (Content-Length and chunked
// alike), how long a connection may stay silent and how many connections the
// listener holds at once. Replies are written by us so that a reply can be
// delayed or withheld (fault injection).
#include "Connections.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>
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
    bool closeAfter = false; // the client asked for the connection to end with this request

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

// Reads HTTP/1.1 requests from bytes as they arrive. A request over a limit
// is refused as soon as that shows: a header over kMaxHeadBytes, a
// Content-Length over the body limit (before any of the body), a chunked
// body whose running total would pass it (before that chunk's data).
class RequestReader {
public:
    enum class Status { NeedMore, Complete, Refused };
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    explicit RequestReader(qsizetype maxBodyBytes);
    // Reads what belongs to the current request; returns how many bytes of
    // `data` it took (the rest starts the next request). Takes nothing once
    // the request is complete or refused.
    qsizetype feed(QByteArrayView data);
    Status status() const { return m_status; }
    // The HTTP status of a refusal (400, 413, 431 or 501).
    int refusal() const { return m_refusal; }
    // Some of the current request has arrived.
    bool started() const { return m_started; }
    bool headComplete() const { return m_stage != Stage::Head; }
    // True once, when the header asked for "100 Continue" before its body.
    bool takeContinue();
    // The complete request; the reader starts on the next one.
    HttpRequest take();

private:
    enum class Stage { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };
    void refuse(int status);
    void parseHead();
    // Collects a line of the chunked framing; true when it is complete.
    bool takeLine(QByteArrayView data, qsizetype* used);

    qsizetype m_maxBody;
    Status m_status = Status::NeedMore;
    Stage m_stage = Stage::Head;
    int m_refusal = 0;
    bool m_started = false;
    bool m_continue = false;
    QByteArray m_head;
    QByteArray m_line;
    qsizetype m_framingBytes = 0; // chunk-size lines and trailers, within kMaxHeadBytes
    qint64 m_remaining = 0;
    HttpRequest m_request;
};

class HttpConnection;

// Answers one request, now or later. Copies share the connection; a reply
// for a connection that has gone away is dropped.
class ReplyHandle {
public:
    explicit ReplyHandle(HttpConnection* connection);
    void send(const HttpReply& reply) const;
    // No reply at all; the connection is closed after `ms`.
    void hold(int ms) const;

private:
    QPointer<HttpConnection> m_connection;
};

class HttpListener : public QObject {
public:
    using Handler = std::function<void(const HttpRequest&, const ReplyHandle&)>;

    // Larger bodies are answered 413 and the connection closed; the handler
    // never sees them.
    static constexpr qsizetype kMaxBodyBytes = 1024 * 1024;

    HttpListener(Handler handler, const ConnectionLimits& limits, QObject* parent = nullptr);
    // TLS when `ssl` is given. Port 0 picks a free port. Returns the port, 0
    // on failure.
    quint16 start(const QHostAddress& address, quint16 port, const QSslConfiguration* ssl = nullptr,
        QString* error = nullptr);
    int connections() const { return m_pool->size(); }

private:
    friend class HttpConnection;
    void serve(QTcpSocket* socket);

    Handler m_handler;
    ConnectionLimits m_limits;
    ConnectionPool* m_pool;
    QTcpServer* m_server = nullptr;
};

QByteArray reasonPhrase(int status);
// The reply as sent on the connection (status line, headers, body).
QByteArray replyBytes(const HttpReply& reply, bool closeAfter);
// A JSON reply {"result":false,"msg":...}.
HttpReply refusalReply(int status, const QString& msg);

} // namespace demo
