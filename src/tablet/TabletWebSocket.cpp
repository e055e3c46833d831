/*
 * A client side of the WebSocket protocol runs over a QSslSocket, for ws and wss addresses. open()
 * builds the HTTP upgrade request, which is written once the TCP or TLS link is up. onReadyRead
 * first checks the 101 answer in readHandshake; then readFrames cuts the buffer into frames, and
 * handleFrame joins fragments into messages, answers pings and passes close frames to handleClose.
 * Every protocol or socket fault goes through fail, which either starts a close handshake or
 * aborts. finish clears the buffers and sets the state back to unconnected, and m_ending marks a
 * connection that is already going, so later faults and reads are ignored.
 */
#include "TabletWebSocket.h"

#include <QCryptographicHash>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTimer>
#include <QtEndian>

#include <utility>

namespace {

// A 101 answer is a few hundred bytes; a server that sends this much without
// ending its header block is not a WebSocket server.
constexpr qsizetype kMaxHandshakeBytes = 16 * 1024;
// How long a close handshake may take before the connection is dropped.
constexpr int kCloseTimeoutMs = 3000;
// This is the payload limit of a control frame: longer pings, pongs and close frames are refused
// on reading and cut on sending.
constexpr int kMaxControlPayload = 125;
// No pong is queued while this much waits to be sent: a server that pings
// without reading would otherwise grow the write buffer without end (a ping
// may go unanswered when a later one is).
constexpr qint64 kMaxPongBacklog = 1024 * 1024;

// These are close codes sent to the server: 1000 is a normal end, 1002 answers a malformed frame,
// 1007 a text or reason that is not UTF-8, and 1009 a frame or message over the limits. 1005 is
// only used internally, for a close frame without a code.
constexpr quint16 kNormalClosure = 1000;
constexpr quint16 kProtocolError = 1002;
constexpr quint16 kNoStatus = 1005; // a close frame without a code
constexpr quint16 kInvalidPayload = 1007;
constexpr quint16 kTooBig = 1009;

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut short.
bool isValidUtf8(const QByteArray& bytes)
{
    // The bytes are walked once: each lead byte fixes how many continuation bytes follow and the
    // range of the first one, and the later ones must lie from 0x80 to 0xBF.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80)
            continue;
        int more = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF; // range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            // Example: E0 80 80 fails because its first continuation byte is below A0, and ED A0
            // 80, a surrogate, fails because A0 is above 9F.
            if (lead == 0xE0)
                low = 0xA0; // overlong
            else if (lead == 0xED)
                high = 0x9F; // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            if (lead == 0xF0)
                low = 0x90; // overlong
            else if (lead == 0xF4)
                high = 0x8F; // past U+10FFFF
        } else {
            // This refuses lone continuation bytes (0x80 to 0xBF), the overlong leads C0 and C1,
            // and leads above F4.
            return false;
        }
        // This also catches a sequence cut short at the end of the buffer.
        if (end - p < more || *p < low || *p > high)
            return false;
        // p already points at the checked first continuation byte; the pre-increment checks the
        // other more-1 bytes and leaves p on the next lead.
        for (const auto* last = p + more; ++p < last;) {
            if (*p < 0x80 || *p > 0xBF)
                return false;
        }
    }
    return true;
}

// Codes a close frame may carry (1004-1006 and 1015 are never sent).
bool isSendableCloseCode(quint16 code)
{
    // handleClose refuses a received close frame whose code is outside these ranges, for example
    // 1005 or 2000.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

QByteArray closePayload(quint16 code, const QString& reason)
{
    // The two-byte big-endian code comes first. Example: a 130-byte reason keeps 123 bytes, and if
    // byte 123 is a continuation byte, keep moves back to that character's lead byte, so the whole
    // character is dropped.
    QByteArray payload(2, '\0');
    qToBigEndian(code, payload.data());
    QByteArray text = reason.toUtf8();
    // Within a control frame's 125 bytes, not cutting a character in two.
    qsizetype keep = qMin<qsizetype>(text.size(), kMaxControlPayload - 2);
    while (keep < text.size() && keep > 0 && (static_cast<unsigned char>(text.at(keep)) & 0xC0) == 0x80)
        --keep;
    return payload + text.left(keep);
}

// The header lines of the request that open() writes itself.
bool isHandshakeHeader(const QByteArray& name)
{
    // The comparison is case-insensitive, as for HTTP header names, so a caller's header with one
    // of these names never doubles a line open() writes.
    const QByteArray lower = name.toLower();
    return lower == "host" || lower == "upgrade" || lower == "connection" || lower == "sec-websocket-key"
        || lower == "sec-websocket-version" || lower == "sec-websocket-extensions";
}

bool isSafeHeaderText(const QByteArray& text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

} // namespace

TabletWebSocket::TabletWebSocket(QObject* parent)
    : QObject(parent)
    , m_tcp(new QSslSocket(this))
    , m_closeTimer(new QTimer(this))
{
    // The close timer bounds a close handshake: on timeout the socket is aborted and finish()
    // runs, whether or not the server answered.
    m_closeTimer->setSingleShot(true);
    m_closeTimer->setInterval(kCloseTimeoutMs);
    connect(m_closeTimer, &QTimer::timeout, this, [this] {
        m_ending = true;
        m_tcp->abort();
        finish();
    });
    // The request is written only while still connecting, so a connected or encrypted signal after
    // an abort writes nothing.
    const auto sendHandshake = [this] {
        if (m_state == QAbstractSocket::ConnectingState)
            m_tcp->write(m_handshake);
    };
    // For wss, the request must wait for the TLS handshake, so only the encrypted signal sends it.
    connect(m_tcp, &QSslSocket::connected, this, [this, sendHandshake] {
        if (!m_secure)
            sendHandshake();
    });
    connect(m_tcp, &QSslSocket::encrypted, this, sendHandshake);
    connect(m_tcp, &QSslSocket::sslErrors, this, &TabletWebSocket::sslErrors);
    connect(m_tcp, &QSslSocket::readyRead, this, &TabletWebSocket::onReadyRead);
    connect(m_tcp, &QSslSocket::errorOccurred, this, &TabletWebSocket::onTcpError);
    // Every way the socket ends, by error, close or abort, reaches onTcpUnconnected through this
    // state change.
    connect(m_tcp, &QSslSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onTcpUnconnected();
    });
}

TabletWebSocket::~TabletWebSocket()
{
    // No signal from a half-destroyed object.
    QObject::disconnect(m_tcp, nullptr, this, nullptr);
    m_tcp->abort();
}

void TabletWebSocket::setState(QAbstractSocket::SocketState state)
{
    // stateChanged is emitted only on an actual change.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void TabletWebSocket::open(const QNetworkRequest& request)
{
    // A call while connecting, connected or closing is ignored, so the connection must end first.
    if (m_state != QAbstractSocket::UnconnectedState)
        return;
    // The error and close details are reset here rather than in finish, so they stay readable
    // after a connection ends.
    m_error = QAbstractSocket::UnknownSocketError;
    m_errorString.clear();
    m_closeCode = 0;
    m_closeReason.clear();
    m_buffer.clear();
    m_message.clear();
    m_inMessage = m_ending = m_closeSent = false;
    // The state turns to connecting before the address is checked, because fail() does nothing
    // when unconnected. A bad address therefore still emits error and ends through finish.
    setState(QAbstractSocket::ConnectingState);

    const QUrl url = request.url();
    const QString scheme = url.scheme().toLower();
    m_secure = scheme == QStringLiteral("wss");
    if (!url.isValid() || url.host().isEmpty() || (!m_secure && scheme != QStringLiteral("ws"))) {
        fail(QAbstractSocket::ConnectionRefusedError,
            QStringLiteral("not a WebSocket address: %1").arg(url.toDisplayString()));
        return;
    }
    const int defaultPort = m_secure ? 443 : 80;
    const quint16 port = static_cast<quint16>(url.port(defaultPort));

    // Example: a wss address with port 8443, path /ws and query a=1 gives the Host value host:8443
    // and the target /ws?a=1. With port 443, Host carries no port.
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']'; // IPv6 literal
    if (port != defaultPort)
        host += ':' + QByteArray::number(port);
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();

    // Sixteen random bytes give the 24-character base64 Sec-WebSocket-Key.
    quint32 nonce[4];
    QRandomGenerator::system()->fillRange(nonce);
    const QByteArray key = QByteArray(reinterpret_cast<const char*>(nonce), sizeof nonce).toBase64();
    // This is the answer the server must give: base64 of the SHA-1 of the key joined with the
    // protocol's fixed suffix. readHandshake compares it byte for byte.
    m_expectedAccept
        = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
              .toBase64();

    m_handshake = "GET " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key
        + "\r\nSec-WebSocket-Version: 13\r\n";
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        // A line break in a header would let it write lines of its own.
        if (isHandshakeHeader(name) || name.contains(':') || !isSafeHeaderText(name)
            || !isSafeHeaderText(value))
            continue;
        m_handshake += name + ": " + value + "\r\n";
    }
    // The blank line ends the request.
    m_handshake += "\r\n";

    // The request is sent later, from the connected or encrypted handler.
    if (m_secure) {
        m_tcp->setSslConfiguration(m_ssl);
        m_tcp->connectToHostEncrypted(url.host(), port);
    } else {
        m_tcp->connectToHost(url.host(), port);
    }
}

void TabletWebSocket::onReadyRead()
{
    // The socket is always read empty, so bytes arriving after the end are dropped rather than
    // left queued.
    const QByteArray data = m_tcp->readAll();
    if (m_ending
        || (m_state != QAbstractSocket::ConnectingState && m_state != QAbstractSocket::ConnectedState
            && m_state != QAbstractSocket::ClosingState))
        return;
    m_buffer += data;
    // Bytes already past the handshake's blank line stay in m_buffer for readFrames.
    if (m_state == QAbstractSocket::ConnectingState && !readHandshake())
        return;
    readFrames();
}

bool TabletWebSocket::readHandshake()
{
    // The answer is taken once its blank line arrives. Until then it waits, unless the header
    // block or the buffer passes 16 KiB.
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0 || end > kMaxHandshakeBytes) {
        if (end > kMaxHandshakeBytes || m_buffer.size() > kMaxHandshakeBytes)
            fail(QAbstractSocket::ConnectionRefusedError,
                QStringLiteral("WebSocket handshake: answer too long"));
        return false;
    }
    // Lines are split on LF, and the CR left at each end goes with trimmed().
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    m_buffer.remove(0, end + 4); // frames may follow at once

    const QByteArray status = lines.first().trimmed();
    const QList<QByteArray> statusParts = status.split(' ');
    // Example: "HTTP/1.1 101 Switching Protocols" passes, while "HTTP/1.1 200 OK" is refused with
    // at most 200 characters of it in the error text.
    if (statusParts.size() < 2 || !statusParts.at(0).startsWith("HTTP/1.") || statusParts.at(1) != "101") {
        fail(QAbstractSocket::ConnectionRefusedError,
            QStringLiteral("WebSocket handshake refused: %1").arg(QString::fromLatin1(status.left(200))));
        return false;
    }
    bool upgrade = false;
    bool connection = false;
    QByteArray accept;
    QByteArray unrequested; // an extension or subprotocol we did not offer
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "upgrade") {
            // If Upgrade comes twice, the last one decides.
            upgrade = value.toLower() == "websocket";
        } else if (name == "connection") {
            // Connection may list tokens, so "keep-alive, Upgrade" counts as an upgrade.
            for (const QByteArray& token : value.split(','))
                connection = connection || token.trimmed().toLower() == "upgrade";
        } else if (name == "sec-websocket-accept") {
            accept = value;
        } else if ((name == "sec-websocket-extensions" || name == "sec-websocket-protocol")
            && !value.isEmpty()) {
            // The request offers neither, so any non-empty value fails the handshake below.
            unrequested = name;
        }
    }
    QString problem;
    if (!upgrade || !connection)
        problem = QStringLiteral("no upgrade to websocket");
    else if (accept != m_expectedAccept)
        problem = QStringLiteral("wrong Sec-WebSocket-Accept");
    else if (!unrequested.isEmpty())
        problem = QStringLiteral("unrequested %1").arg(QString::fromLatin1(unrequested));
    if (!problem.isEmpty()) {
        fail(QAbstractSocket::ConnectionRefusedError, QStringLiteral("WebSocket handshake: ") + problem);
        return false;
    }
    // The state turns connected before connected() is emitted, so handlers may send at once.
    m_handshake.clear();
    setState(QAbstractSocket::ConnectedState);
    Q_EMIT connected();
    return m_state == QAbstractSocket::ConnectedState; // a handler may have ended it
}

void TabletWebSocket::readFrames()
{
    // Frames are parsed in place from offset pos, and m_buffer is trimmed once at the end rather
    // than after each frame.
    qsizetype pos = 0; // consumed from m_buffer
    const auto live = [this] {
        return !m_ending
            && (m_state == QAbstractSocket::ConnectedState || m_state == QAbstractSocket::ClosingState);
    };
    while (live()) {
        const qsizetype available = m_buffer.size() - pos;
        if (available < 2)
            break;
        const auto* head = reinterpret_cast<const uchar*>(m_buffer.constData() + pos);
        // In the first byte, bit 7 is FIN, bits 4 to 6 are reserved, and the low four bits are the
        // opcode, whose bit 3 marks a control frame. The second byte holds the mask bit and a
        // 7-bit length.
        const bool fin = head[0] & 0x80;
        const auto opcode = static_cast<Opcode>(head[0] & 0x0F);
        const bool control = head[0] & 0x08;
        quint64 length = head[1] & 0x7F;

        // What the first two bytes tell is checked before waiting for more.
        QString problem;
        if (head[0] & 0x70)
            problem = QStringLiteral("reserved bits set");
        else if (head[1] & 0x80)
            problem = QStringLiteral("masked frame from the server");
        else if (opcode != Opcode::Continuation && opcode != Opcode::Text && opcode != Opcode::Binary
            && opcode != Opcode::Close && opcode != Opcode::Ping && opcode != Opcode::Pong)
            problem = QStringLiteral("unknown opcode %1").arg(head[0] & 0x0F);
        else if (control && (!fin || length > kMaxControlPayload))
            problem = QStringLiteral("fragmented or long control frame");
        else if (opcode == Opcode::Continuation && !m_inMessage)
            problem = QStringLiteral("continuation without a message");
        else if ((opcode == Opcode::Text || opcode == Opcode::Binary) && m_inMessage)
            problem = QStringLiteral("new message inside a fragmented one");
        if (!problem.isEmpty()) {
            // Any of these faults ends the connection with close code 1002 sent to the server.
            fail(QAbstractSocket::NetworkError, QStringLiteral("WebSocket: ") + problem, kProtocolError);
            break;
        }

        qsizetype headerSize = 2;
        // 126 and 127 mean a 16-bit or 64-bit length follows; with too few bytes the loop waits
        // for more.
        if (length == 126) {
            if (available < 4)
                break;
            length = qFromBigEndian<quint16>(head + 2);
            headerSize = 4;
        } else if (length == 127) {
            if (available < 10)
                break;
            length = qFromBigEndian<quint64>(head + 2);
            headerSize = 10;
        }
        // A length must use its shortest form. Example: 100 in the 16-bit form, 1000 in the 64-bit
        // form, or a 64-bit length with its top bit set is refused.
        if ((headerSize == 4 && length < 126) || (headerSize == 10 && (length <= 0xFFFF || length >> 63))) {
            fail(
                QAbstractSocket::NetworkError, QStringLiteral("WebSocket: bad frame length"), kProtocolError);
            break;
        }
        // Control frames never join m_message, so only data frames count what is already gathered;
        // the qMin keeps the unsigned subtraction from wrapping.
        const quint64 gathered = control ? 0 : static_cast<quint64>(m_message.size());
        // Example: with m_maxMessage 1000 and 900 bytes gathered, a continuation over 100 bytes
        // fails with code 1009 before its payload arrives.
        if (length > m_maxFrame || (!control && length > m_maxMessage - qMin(gathered, m_maxMessage))) {
            fail(QAbstractSocket::NetworkError,
                QStringLiteral("WebSocket: message too big (over %1 bytes)")
                    .arg(length > m_maxFrame ? m_maxFrame : m_maxMessage),
                kTooBig);
            break;
        }
        if (static_cast<quint64>(available - headerSize) < length)
            break; // the rest is on its way; bounded by the size checks above
        const QByteArray payload = m_buffer.mid(pos + headerSize, static_cast<qsizetype>(length));
        pos += headerSize + static_cast<qsizetype>(length);
        // A false return means a close frame was handled or the connection is ending, so no later
        // frame is read.
        if (!handleFrame(fin, opcode, payload))
            break;
    }
    // Otherwise the connection ended (or was opened again) and the buffer was reset.
    if (live())
        m_buffer.remove(0, pos);
}

bool TabletWebSocket::handleFrame(bool fin, Opcode opcode, const QByteArray& payload)
{
    switch (opcode) {
    case Opcode::Ping:
        // The pong echoes the ping's payload, and no pong is sent while 1 MiB or more waits to be
        // written.
        if (m_tcp->bytesToWrite() < kMaxPongBacklog)
            sendFrame(Opcode::Pong, payload);
        return true;
    case Opcode::Pong:
        // The time is measured since the last ping() call, or is 0 if none was sent; an unasked
        // pong reports the same time.
        Q_EMIT pong(m_sincePing.isValid() ? static_cast<quint64>(m_sincePing.elapsed()) : 0, payload);
        return true;
    case Opcode::Close:
        return handleClose(payload);
    case Opcode::Continuation:
        break;
    case Opcode::Text:
    case Opcode::Binary:
        // The opcode is remembered because continuation frames carry none.
        m_messageOpcode = opcode;
        m_message.clear();
        break;
    }
    // Example: Text with fin 0 and payload "ab", then Continuation with fin 1 and payload "c",
    // emits "abc".
    m_message += payload;
    m_inMessage = !fin;
    if (m_inMessage)
        return true;
    // m_message is emptied before the signal, so a handler finds no leftover of this message.
    const QByteArray message = std::exchange(m_message, QByteArray());
    if (m_messageOpcode == Opcode::Binary) {
        Q_EMIT binaryMessageReceived(message);
    } else if (isValidUtf8(message)) {
        Q_EMIT textMessageReceived(QString::fromUtf8(message));
    } else {
        fail(QAbstractSocket::NetworkError, QStringLiteral("WebSocket: text message not UTF-8"),
            kInvalidPayload);
        // fail has started ending the connection, so reading stops.
        return false;
    }
    return true;
}

bool TabletWebSocket::handleClose(const QByteArray& payload)
{
    // An empty payload means no code, kept as 1005; a one-byte payload is malformed.
    quint16 code = kNoStatus;
    QByteArray reason;
    if (payload.size() >= 2) {
        code = qFromBigEndian<quint16>(payload.constData());
        reason = payload.mid(2);
    }
    if (payload.size() == 1 || (payload.size() >= 2 && !isSendableCloseCode(code))) {
        fail(QAbstractSocket::NetworkError, QStringLiteral("WebSocket: bad close frame"), kProtocolError);
        return false;
    }
    if (!isValidUtf8(reason)) {
        fail(QAbstractSocket::NetworkError, QStringLiteral("WebSocket: close reason not UTF-8"),
            kInvalidPayload);
        return false;
    }
    if (!m_closeSent) {
        // The server closes: its code and reason are the connection's, and
        // its code goes back to it.
        m_closeCode = code;
        m_closeReason = QString::fromUtf8(reason);
        Q_EMIT aboutToClose();
        if (m_state != QAbstractSocket::ConnectedState)
            return false; // a handler ended it
        // Only the two code bytes are echoed, without the reason; a close without a code is
        // answered with an empty payload.
        sendFrame(Opcode::Close, code == kNoStatus ? QByteArray() : payload.left(2));
        m_closeSent = true;
        setState(QAbstractSocket::ClosingState);
        // The timer bounds how long the server may take to drop the TCP connection.
        m_closeTimer->start();
    }
    // Both close frames went: the connection ends once ours is written.
    m_ending = true;
    // disconnectFromHost writes what is still buffered first, so the close frame goes out before
    // the socket closes. Returning false stops readFrames.
    m_tcp->disconnectFromHost();
    return false;
}

bool TabletWebSocket::sendFrame(Opcode opcode, const QByteArray& payload)
{
    // The TCP state is checked rather than m_state, so frames can also go out while closing.
    if (m_tcp->state() != QAbstractSocket::ConnectedState)
        return false;
    const quint64 size = static_cast<quint64>(payload.size());
    QByteArray frame;
    // The header takes at most 14 bytes: 2, up to 8 of length, and 4 of mask.
    frame.reserve(payload.size() + 14);
    frame.append(static_cast<char>(0x80 | static_cast<quint8>(opcode)));
    // Example: 300 bytes give the marker 126 and a 16-bit length, and 70000 bytes give 127 and a
    // 64-bit length. The top bit of this byte marks the frame as masked.
    if (size < 126) {
        frame.append(static_cast<char>(0x80 | size));
    } else if (size <= 0xFFFF) {
        frame.append(static_cast<char>(0x80 | 126));
        char length[2];
        qToBigEndian(static_cast<quint16>(size), length);
        frame.append(length, sizeof length);
    } else {
        frame.append(static_cast<char>(0x80 | 127));
        char length[8];
        qToBigEndian(size, length);
        frame.append(length, sizeof length);
    }
    // Every client frame is masked with a fresh unpredictable key.
    char mask[4];
    qToUnaligned(QRandomGenerator::system()->generate(), mask);
    frame.append(mask, sizeof mask);
    const qsizetype start = frame.size();
    frame.append(payload);
    char* data = frame.data() + start;
    // Each payload byte is XORed with the mask byte at its position modulo 4.
    for (qsizetype i = 0; i < payload.size(); ++i)
        data[i] ^= mask[i % 4];
    // This is true only when the whole frame went into the write buffer.
    return m_tcp->write(frame) == frame.size();
}

void TabletWebSocket::ping(const QByteArray& payload)
{
    if (m_state != QAbstractSocket::ConnectedState)
        return;
    // The timer starts before the send, so the time reported with the pong covers the round trip.
    m_sincePing.start();
    sendFrame(Opcode::Ping, payload.left(kMaxControlPayload));
}

qint64 TabletWebSocket::sendTextMessage(const QString& message)
{
    if (m_state != QAbstractSocket::ConnectedState)
        return 0;
    const QByteArray text = message.toUtf8();
    // Returns the UTF-8 byte count when sent, 0 when not connected, and -1 when the write fell
    // short.
    return sendFrame(Opcode::Text, text) ? text.size() : -1;
}

void TabletWebSocket::startClose(quint16 code, const QString& reason)
{
    // The code and reason are stored before aboutToClose, so its handlers can read them.
    m_closeCode = code;
    m_closeReason = reason;
    Q_EMIT aboutToClose();
    if (m_state != QAbstractSocket::ConnectedState)
        return; // a handler ended it
    sendFrame(Opcode::Close, closePayload(code, reason));
    m_closeSent = true;
    setState(QAbstractSocket::ClosingState);
    // From here, the server's close answer, the TCP end or the close timer finishes the
    // connection.
    m_closeTimer->start();
}

void TabletWebSocket::close()
{
    // A second close, or a close of an ended connection, does nothing.
    switch (m_state) {
    case QAbstractSocket::ConnectedState:
        startClose(kNormalClosure, QString());
        return;
    case QAbstractSocket::UnconnectedState:
    case QAbstractSocket::ClosingState:
        return;
    default: // no WebSocket yet to close
        abort();
        return;
    }
}

void TabletWebSocket::abort()
{
    if (m_state == QAbstractSocket::UnconnectedState)
        return;
    // m_ending is set before the abort, so the state change it triggers ends through finish
    // without reporting an error.
    m_ending = true;
    m_tcp->abort();
    finish();
}

void TabletWebSocket::fail(QAbstractSocket::SocketError code, const QString& message, quint16 closeCode)
{
    // At most one fault is reported per connection: once m_ending is set, later calls return at
    // once.
    if (m_state == QAbstractSocket::UnconnectedState || m_ending)
        return;
    m_error = code;
    m_errorString = message;
    Q_EMIT error(code);
    if (m_state == QAbstractSocket::UnconnectedState || m_ending)
        return; // a handler ended it
    m_ending = true;
    // A fault given a close code on a connected WebSocket sends a close frame with the message cut
    // to fit. Other faults abort at once.
    if (closeCode != 0 && m_state == QAbstractSocket::ConnectedState) {
        // The server hears why; its answer is not waited for.
        m_closeCode = closeCode;
        m_closeReason = message;
        sendFrame(Opcode::Close, closePayload(closeCode, message));
        m_closeSent = true;
        setState(QAbstractSocket::ClosingState);
        m_closeTimer->start();
        // The close frame is written before the socket closes, and the close timer aborts if the
        // server keeps it open.
        m_tcp->disconnectFromHost();
        return;
    }
    m_tcp->abort();
    finish();
}

void TabletWebSocket::onTcpError(QAbstractSocket::SocketError code)
{
    // Once closing, the server ending the connection is the normal end.
    if (m_state == QAbstractSocket::ClosingState)
        return;
    // Bytes still in the socket are read first; if they hold a close frame, handleClose sets
    // m_ending and the fail below does nothing.
    if (m_tcp->bytesAvailable() > 0)
        onReadyRead(); // a close frame may wait there
    fail(code, m_tcp->errorString());
}

void TabletWebSocket::onTcpUnconnected()
{
    if (m_state == QAbstractSocket::UnconnectedState)
        return;
    if (!m_ending && m_tcp->bytesAvailable() > 0)
        onReadyRead();
    // A TCP end outside a close handshake is a fault, reported with the socket's own error when it
    // has one.
    if (!m_ending && m_state != QAbstractSocket::ClosingState) {
        // The socket may say why before its error signal comes.
        if (m_tcp->error() != QAbstractSocket::UnknownSocketError)
            fail(m_tcp->error(), m_tcp->errorString());
        else
            fail(QAbstractSocket::RemoteHostClosedError, QStringLiteral("the server closed the connection"));
        return;
    }
    // A close handshake under way ends normally here.
    finish();
}

void TabletWebSocket::finish()
{
    // This runs once per connection, because later calls find the state unconnected.
    if (m_state == QAbstractSocket::UnconnectedState)
        return;
    m_ending = true;
    m_closeTimer->stop();
    if (m_tcp->state() != QAbstractSocket::UnconnectedState)
        m_tcp->abort();
    m_buffer.clear();
    m_message.clear();
    m_inMessage = false;
    // Only after this may open() start a new connection, since it refuses any other state.
    setState(QAbstractSocket::UnconnectedState);
}
