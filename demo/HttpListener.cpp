/*
 * Parses HTTP/1.x requests as bytes arrive and formats replies. The connection calls
 * RequestReader::feed with whatever it has read. The reader collects the header up to its blank
 * line, and parseHead checks it and chooses how the body is framed: Content-Length, chunked, or
 * none. The body stages then run until Done and the status turns Complete. take() hands the
 * request out and resets the reader for the next request on the same connection. A refusal instead
 * leaves an HTTP status for the connection to answer with.
 */
#include "HttpListener.h"

#include <QUrl>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace demo {

// parseHead stores every name lowercased, so `lowerName` must be lowercase too. A repeated header
// yields its first value, and an absent one yields an empty array.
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

// Codes not listed still get a reason phrase, so the status line keeps its three parts.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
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
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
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

// Content-Length is always taken from the body, e.g. body "{}" gives "Content-Length: 2". The
// Connection header tells the client whether the socket stays open after this reply.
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

// The body is {"result":false,"msg":...}, with its keys in that order because the object is an
// ordered_json.
HttpReply refusalReply(int status, const QString& msg)
{
    nlohmann::ordered_json body;
    body["result"] = false;
    body["msg"] = msg.toStdString();
    return { status, "application/json; charset=utf-8", QByteArray::fromStdString(body.dump()), {} };
}

namespace {

    // Any method outside the list becomes "OTHER", so later code compares against a small fixed
    // set.
    QByteArray methodName(const QByteArray& method)
    {
        static const QByteArray known[] = { "GET", "PUT", "DELETE", "POST", "HEAD", "OPTIONS", "PATCH" };
        for (const QByteArray& name : known) {
            if (method == name)
                return name;
        }
        return "OTHER";
    }

    // Allows letters, digits and the listed symbols only; an empty text is not a token.
    bool isToken(QByteArrayView text)
    {
        if (text.isEmpty())
            return false;
        for (char c : text) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
            if (!ok)
                return false;
        }
        return true;
    }

    // A chunk size: hex digits, optionally followed by ";extension".
    bool chunkSize(QByteArray line, qint64* size)
    {
        const qsizetype semicolon = line.indexOf(';');
        if (semicolon >= 0)
            line.truncate(semicolon);
        line = line.trimmed();
        // At most 15 hex digits (60 bits) keeps the value inside qint64. For example, "1a;ext=x"
        // is cut to "1a" and gives 26.
        if (line.isEmpty() || line.size() > 15)
            return false;
        bool ok = false;
        *size = line.toLongLong(&ok, 16);
        // toLongLong would accept a leading sign, which chunk-size syntax does not allow.
        return ok && *size >= 0 && !line.startsWith('+') && !line.startsWith('-');
    }

} // namespace

// ---------------------------------------------------------------------------
// RequestReader

RequestReader::RequestReader(qsizetype maxBodyBytes)
    : m_maxBody(maxBodyBytes)
{
}

// Drops the buffered header and body, so a refused reader holds no partial request.
void RequestReader::refuse(int status)
{
    m_status = Status::Refused;
    m_refusal = status;
    m_head.clear();
    m_request.body.clear();
}

// Answers true once per request, so the connection writes at most one "100 Continue".
bool RequestReader::takeContinue()
{
    const bool ask = m_continue;
    m_continue = false;
    return ask;
}

// Counts chunk-size and trailer lines against the header limit, so endless framing lines are
// refused with 431. A line without its newline yet is kept in m_line, and false asks for more
// data.
bool RequestReader::takeLine(QByteArrayView data, qsizetype* used)
{
    const qsizetype newline = data.indexOf('\n');
    const qsizetype take = newline < 0 ? data.size() : newline + 1;
    m_framingBytes += take;
    if (m_framingBytes > kMaxHeadBytes) {
        refuse(431);
        *used += take;
        return false;
    }
    m_line += data.first(take);
    *used += take;
    if (newline < 0)
        return false;
    // Strips either CRLF or a bare LF.
    m_line.chop(m_line.endsWith("\r\n") ? 2 : 1);
    return true;
}

// Returns how many bytes were consumed. Bytes after a complete or refused request are left to the
// caller, e.g. a pipelined next request.
qsizetype RequestReader::feed(QByteArrayView data)
{
    qsizetype used = 0;
    while (used < data.size() && m_status == Status::NeedMore) {
        const QByteArrayView rest = data.sliced(used);
        switch (m_stage) {
        case Stage::Head: {
            // Blank lines before a request are allowed and skipped.
            if (m_head.isEmpty() && (rest.front() == '\r' || rest.front() == '\n')) {
                ++used;
                break;
            }
            m_started = true;
            // Room is one byte past the limit, so a header that only just exceeds it is still
            // detected as too long.
            const qsizetype room = kMaxHeadBytes + 1 - m_head.size();
            // The search restarts three bytes back, so a terminator split across feeds, such as
            // "\r\n\r" then "\n", is still found.
            const qsizetype from = std::max<qsizetype>(0, m_head.size() - 3);
            m_head += rest.first(std::min(room, rest.size()));
            qsizetype end = -1;
            for (qsizetype i = m_head.indexOf('\n', from); i >= 0; i = m_head.indexOf('\n', i + 1)) {
                if (i + 1 < m_head.size() && m_head[i + 1] == '\n') {
                    end = i + 2;
                    break;
                }
                if (i + 2 < m_head.size() && m_head[i + 1] == '\r' && m_head[i + 2] == '\n') {
                    end = i + 3;
                    break;
                }
            }
            if (end < 0) {
                used += std::min(room, rest.size());
                if (m_head.size() > kMaxHeadBytes)
                    refuse(431);
                break;
            }
            // Bytes copied past the terminator are handed back by not counting them as used; the
            // next loop turn feeds them to the body stages.
            const qsizetype extra = m_head.size() - end;
            used += std::min(room, rest.size()) - extra;
            m_head.truncate(end);
            parseHead();
            break;
        }
        case Stage::Body:
        case Stage::ChunkData: {
            // m_remaining can exceed what has arrived, so only the available part is taken now.
            const qsizetype take = qsizetype(std::min<qint64>(m_remaining, rest.size()));
            m_request.body += rest.first(take);
            used += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_stage = m_stage == Stage::Body ? Stage::Done : Stage::ChunkEnd;
            break;
        }
        case Stage::ChunkSize: {
            if (!takeLine(rest, &used))
                break;
            qint64 size = 0;
            if (!chunkSize(m_line, &size)) {
                refuse(400);
                break;
            }
            m_line.clear();
            // The running total is checked against the chunk's announced size,
            // so a body over the limit is refused before that chunk arrives.
            if (size > m_maxBody - m_request.body.size()) {
                refuse(413);
                break;
            }
            m_remaining = size;
            // A zero-size chunk ends the data, and the trailer section follows.
            m_stage = size == 0 ? Stage::Trailer : Stage::ChunkData;
            break;
        }
        case Stage::ChunkEnd:
            if (!takeLine(rest, &used))
                break;
            // Chunk data must be followed by an empty line; anything else is malformed.
            if (!m_line.isEmpty()) {
                refuse(400);
                break;
            }
            m_stage = Stage::ChunkSize;
            break;
        case Stage::Trailer:
            // Trailer fields are read and dropped; a blank line ends the body.
            if (!takeLine(rest, &used))
                break;
            if (m_line.isEmpty())
                m_stage = Stage::Done;
            m_line.clear();
            break;
        case Stage::Done:
            break;
        }
        if (m_stage == Stage::Done && m_status == Status::NeedMore)
            m_status = Status::Complete;
    }
    // A request without a body is complete as soon as its header is.
    if (m_stage == Stage::Done && m_status == Status::NeedMore)
        m_status = Status::Complete;
    return used;
}

void RequestReader::parseHead()
{
    QList<QByteArray> lines = m_head.split('\n');
    m_head.clear();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // The request line needs exactly three parts. A doubled space makes an empty part and a
    // different count, so it is refused.
    const QList<QByteArray> requestLine = lines.value(0).split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || requestLine[1].isEmpty()) {
        refuse(400);
        return;
    }
    const QByteArray& version = requestLine[2];
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        refuse(400);
        return;
    }
    HttpRequest& r = m_request;
    r.method = methodName(requestLine[0]);
    const QByteArray& target = requestLine[1];
    // An origin-form target such as "/a?b=1" is given a dummy base so QUrl can parse it; an
    // absolute-form target is parsed as it is.
    const QUrl url = target.startsWith('/') ? QUrl::fromEncoded("http://localhost" + target, QUrl::StrictMode)
                                            : QUrl::fromEncoded(target, QUrl::StrictMode);
    if (!url.isValid()) {
        refuse(400);
        return;
    }
    r.path = url.path(QUrl::FullyDecoded);
    r.rawQuery = url.query(QUrl::FullyEncoded).toLatin1();
    r.query = QUrlQuery(url.query(QUrl::FullyEncoded));

    qint64 contentLength = -1;
    bool chunked = false;
    bool keepAlive = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // No blank before the colon and no folded lines: both are ways to
        // make two readers disagree about a header.
        if (colon <= 0 || !isToken(QByteArrayView(line).first(colon))) {
            refuse(400);
            return;
        }
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        r.headers.append({ name, value });
        if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            // A repeated Content-Length is accepted only with the same value. A leading "+" is
            // refused even though toLongLong accepts it.
            if (!ok || length < 0 || value.startsWith('+')
                || (contentLength >= 0 && contentLength != length)) {
                refuse(400);
                return;
            }
            contentLength = length;
        } else if (name == "transfer-encoding") {
            const QList<QByteArray> codings = value.toLower().split(',');
            // Chunked must be the last coding and appear only once; other codings are not
            // supported, hence 501.
            if (codings.last().trimmed() != "chunked" || chunked) {
                refuse(501);
                return;
            }
            chunked = true;
        } else if (name == "connection") {
            const QByteArray options = value.toLower();
            // Once any Connection header asks for close, later headers cannot undo it.
            r.closeAfter = r.closeAfter || options.contains("close");
            keepAlive = options.contains("keep-alive");
        } else if (name == "expect" && value.toLower() == "100-continue") {
            // HTTP/1.0 clients never get the interim 100 reply.
            m_continue = version == "HTTP/1.1";
        }
    }
    // HTTP/1.0 closes by default unless keep-alive was asked for.
    if (version == "HTTP/1.0" && !keepAlive)
        r.closeAfter = true;
    // Refused when two framings conflict, or when chunked is used in HTTP/1.0, where it does not
    // exist.
    if (chunked && (contentLength >= 0 || version == "HTTP/1.0")) {
        refuse(400);
        return;
    }
    if (contentLength > m_maxBody) {
        refuse(413);
        return;
    }
    if (chunked) {
        m_stage = Stage::ChunkSize;
    } else if (contentLength > 0) {
        m_remaining = contentLength;
        m_stage = Stage::Body;
    } else {
        m_stage = Stage::Done;
        // With no body to wait for, a pending 100-continue request is dropped.
        m_continue = false;
    }
}

HttpRequest RequestReader::take()
{
    HttpRequest request = std::move(m_request);
    // The body limit is kept across the reset; everything else starts fresh for the next request.
    const qsizetype maxBody = m_maxBody;
    *this = RequestReader(maxBody);
    return request;
}

} // namespace demo
