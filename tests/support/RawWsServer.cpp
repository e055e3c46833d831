/*
 * Hand-written WebSocket pieces: frame parsing and building, the handshake accept value, and a
 * server whose QTcpServer and event loop live on a thread of its own. The constructor blocks on
 * m_ready until that thread has a port and a running loop to point at; the destructor queues quit
 * onto that loop and joins. Each socket first answers its opening request, then appends everything
 * after it to one buffer shared by all clients, guarded by the mutex the getters also take.
 */
#include "RawWsServer.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace testsupport {

// Stops at the first incomplete header or payload, leaving trailing partial bytes out; e.g. a
// first byte 0x81 gives fin true and opcode 1, and a length byte 126 means the real length is in
// the next two bytes.
QList<WsFrame> parseWsFrames(const QByteArray& bytes)
{
    QList<WsFrame> frames;
    qsizetype pos = 0;
    while (bytes.size() - pos >= 2) {
        const auto* head = reinterpret_cast<const uchar*>(bytes.constData() + pos);
        WsFrame frame;
        frame.fin = head[0] & 0x80;
        frame.opcode = head[0] & 0x0F;
        frame.masked = head[1] & 0x80;
        quint64 length = head[1] & 0x7F;
        qsizetype at = 2;
        if (length == 126) {
            if (bytes.size() - pos < 4)
                break;
            length = qFromBigEndian<quint16>(head + 2);
            at = 4;
        } else if (length == 127) {
            if (bytes.size() - pos < 10)
                break;
            length = qFromBigEndian<quint64>(head + 2);
            at = 10;
        }
        const qsizetype maskSize = frame.masked ? 4 : 0;
        if (static_cast<quint64>(bytes.size() - pos - at - maskSize) < length)
            break;
        frame.mask = bytes.mid(pos + at, maskSize);
        frame.payload = bytes.mid(pos + at + maskSize, static_cast<qsizetype>(length));
        for (qsizetype i = 0; frame.masked && i < frame.payload.size(); ++i)
            frame.payload[i] = static_cast<char>(frame.payload[i] ^ frame.mask[i % 4]);
        frames << frame;
        pos += at + maskSize + static_cast<qsizetype>(length);
    }
    return frames;
}

// Picks the shortest length form: 200 bytes become 126 then 0x00C8, 70000 bytes become 127 then
// eight big-endian bytes; the mask bit stays clear.
QByteArray wsFrame(quint8 head, const QByteArray& payload)
{
    QByteArray frame(1, static_cast<char>(head));
    const auto size = static_cast<quint64>(payload.size());
    if (size < 126) {
        frame += static_cast<char>(size);
    } else if (size <= 0xFFFF) {
        frame += static_cast<char>(126);
        frame += QByteArray(2, '\0');
        qToBigEndian(static_cast<quint16>(size), frame.data() + 2);
    } else {
        frame += static_cast<char>(127);
        frame += QByteArray(8, '\0');
        qToBigEndian(size, frame.data() + 2);
    }
    return frame + payload;
}

QByteArray wsAccept(const QByteArray& key)
{
    // Appends the fixed string the WebSocket handshake adds to every key, then SHA-1, then Base64.
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
        .toBase64();
}

RawWsServer::RawWsServer()
    : RawWsServer(Behaviour())
{
}

RawWsServer::RawWsServer(Behaviour behaviour)
    : m_behaviour(std::move(behaviour))
{
    m_thread.reset(QThread::create([this] { serve(); }));
    m_thread->start();
    m_ready.acquire();
}

RawWsServer::~RawWsServer()
{
    // Queued so quit runs on the server thread, which owns the loop; m_loop is already set because
    // the constructor waited on m_ready.
    QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    m_thread->wait();
}

QString RawWsServer::url(const QString& pathAndQuery) const
{
    return QStringLiteral("ws://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery);
}

QByteArray RawWsServer::request() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_request;
}

QByteArray RawWsServer::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

bool RawWsServer::clientGone() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clientGone;
}

void RawWsServer::serve()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadyRead(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_clientGone = true;
            });
        }
    });
    QEventLoop loop;
    m_loop = &loop;
    m_port = server.serverPort();
    m_ready.release();
    loop.exec();
}

void RawWsServer::onReadyRead(QTcpSocket* socket)
{
    if (socket->property("open").toBool()) {
        const QByteArray data = socket->readAll();
        QByteArray all;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Bytes from every client pile into one buffer and the whole of it is reparsed each
            // time, so a close frame split across reads is still found.
            m_received += data;
            all = m_received;
        }
        if (!m_behaviour.answerClose || socket->property("closed").toBool())
            return;
        for (const WsFrame& frame : parseWsFrames(all)) {
            if (frame.opcode == 0x8) {
                // Marked first so later reads never answer a second close; 0x88 is FIN plus the
                // close opcode, and the echo keeps only the two-byte status code.
                socket->setProperty("closed", true);
                socket->write(wsFrame(0x88, frame.payload.left(2)));
                socket->disconnectFromHost();
                return;
            }
        }
        return;
    }
    // Peeks so nothing is consumed until the whole header block is in; bytes after the blank line
    // stay unread for the frame branch.
    const QByteArray head = socket->peek(64 * 1024);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    socket->read(end + 4);
    QByteArray key;
    for (const QByteArray& line : head.left(end).split('\n')) {
        if (line.toLower().startsWith("sec-websocket-key:"))
            key = line.mid(line.indexOf(':') + 1).trimmed();
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_request = head.left(end + 4);
    }
    const QByteArray answer = m_behaviour.answer
        ? m_behaviour.answer(key)
        : "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: "
            + wsAccept(key) + "\r\n\r\n";
    socket->write(answer + m_behaviour.afterOpen);
    socket->setProperty("open", true);
    if (m_behaviour.hangUp) {
        socket->disconnectFromHost();
        return;
    }
    // Frames sent right behind the request are already buffered and may bring no new readyRead, so
    // they go through the open branch now.
    if (socket->bytesAvailable() > 0)
        onReadyRead(socket);
}

} // namespace testsupport
