// TabletWebSocket, the tablet module's own WebSocket client, against servers
// written out by hand: what the demo service never sends (masked or broken
// frames, oversize messages, bad UTF-8, bad handshakes) and what the client
// writes on the wire. Its use by the tablet client runs in test_ws_client.
#include "support/RawWsServer.h"
#include "support/TestSupport.h"
#include "tablet/TabletWebSocket.h"

#include <QElapsedTimer>
#include <QNetworkRequest>
#include <QtEndian>
#include <gtest/gtest.h>

using testsupport::parseWsFrames;
using testsupport::RawWsServer;
using testsupport::waitFor;
using testsupport::WsFrame;
using testsupport::wsFrame;

namespace {

// Limits set on every client: a single frame may hold up to 100000 bytes, and a message built from
// fragments up to 150000. So two 80000-byte fragments pass the first limit and fail the second.
constexpr quint64 kMaxFrame = 100000;
constexpr quint64 kMaxMessage = 150000;

// A client and everything it reported.
struct Client {
    TabletWebSocket socket;
    QStringList messages; // "T:" text, "B:" binary
    int connects = 0;
    int aboutToCloses = 0;
    int errors = 0;
    QList<QByteArray> pongs;

    // The limits and every signal connection are in place before open, so nothing from the
    // handshake on is missed.
    Client()
    {
        socket.setMaxAllowedIncomingFrameSize(kMaxFrame);
        socket.setMaxAllowedIncomingMessageSize(kMaxMessage);
        QObject::connect(&socket, &TabletWebSocket::connected, [this] { ++connects; });
        QObject::connect(&socket, &TabletWebSocket::aboutToClose, [this] { ++aboutToCloses; });
        QObject::connect(
            &socket, qOverload<QAbstractSocket::SocketError>(&TabletWebSocket::error), [this] { ++errors; });
        QObject::connect(&socket, &TabletWebSocket::pong,
            [this](quint64, const QByteArray& payload) { pongs << payload; });
        QObject::connect(&socket, &TabletWebSocket::textMessageReceived,
            [this](const QString& text) { messages << QStringLiteral("T:") + text; });
        // Latin-1 maps each byte to one character, so binary payloads compare as strings byte for
        // byte.
        QObject::connect(&socket, &TabletWebSocket::binaryMessageReceived,
            [this](const QByteArray& data) { messages << QStringLiteral("B:") + QString::fromLatin1(data); });
    }
    void open(const QString& url, const QNetworkRequest& base = QNetworkRequest())
    {
        QNetworkRequest request = base;
        request.setUrl(QUrl(url));
        socket.open(request);
    }
    // Both a finished close and a failure are expected to end here.
    bool ended() const { return socket.state() == QAbstractSocket::UnconnectedState; }
};

// The payload of a close frame: the code in two big-endian bytes, followed by the reason's bytes.
QByteArray closeBody(quint16 code, const QByteArray& reason = {})
{
    QByteArray body(2, '\0');
    qToBigEndian(code, body.data());
    return body + reason;
}

// The client's frames as the server received them; each must be masked.
QList<WsFrame> clientFrames(const RawWsServer& server)
{
    // Frames the server got from the client; RFC 6455 requires every client frame to be masked, so
    // each one is checked.
    const QList<WsFrame> frames = parseWsFrames(server.received());
    for (const WsFrame& frame : frames)
        EXPECT_TRUE(frame.masked) << "opcode " << int(frame.opcode);
    return frames;
}

// The code of the client's close frame: 0 when it sent none, 1005 when it
// had no code.
int sentCloseCode(const QList<WsFrame>& frames)
{
    // Only the first close frame counts; 1005 is the standard's code for a close without a status,
    // and it is never itself sent.
    for (const WsFrame& frame : frames) {
        if (frame.opcode == 0x8)
            return frame.payload.size() >= 2 ? qFromBigEndian<quint16>(frame.payload.constData()) : 1005;
    }
    return 0;
}

} // namespace

TEST(TabletWebSocket, FramesFromTheServer)
{
    const QByteArray masked = QByteArray("\x81\x82", 2) + QByteArray(4, '\0') + "hi"; // a zero mask
    // Close codes follow RFC 6455: 1002 for a protocol error, 1007 for data not valid for its
    // type, 1009 for too big. A code from the server, such as 4001, is echoed back.
    const struct {
        const char* name;
        QByteArray sent; // right after the 101, in the same write
        bool hangUp; // the server then drops the connection
        QStringList messages;
        int closeCode; // of the client's close frame; 0: none
        bool error;
        QByteArray pong; // the client's answer to a ping; null: none
    } cases[] = {
        { "text and binary", wsFrame(0x81, "hello") + wsFrame(0x82, "\x01\x02"), false,
            { QStringLiteral("T:hello"), QStringLiteral("B:\x01\x02") }, 0, false, {} },
        { "16- and 64-bit lengths",
            wsFrame(0x81, QByteArray(300, 'a')) + wsFrame(0x82, QByteArray(70000, 'b')), false,
            { QStringLiteral("T:") + QString(300, u'a'), QStringLiteral("B:") + QString(70000, u'b') }, 0,
            false, {} },
        { "fragmented text with a ping between",
            wsFrame(0x01, "Hel") + wsFrame(0x89, "beat") + wsFrame(0x00, "l") + wsFrame(0x80, "o"), false,
            { QStringLiteral("T:Hello") }, 0, false, "beat" },
        { "a character split across fragments", wsFrame(0x01, "caf\xC3") + wsFrame(0x80, "\xA9"), false,
            { QStringLiteral("T:caf\u00e9") }, 0, false, {} },
        { "masked frame", wsFrame(0x81, "before") + masked, false, { QStringLiteral("T:before") }, 1002, true,
            {} },
        { "reserved bit", wsFrame(0xC1, "x"), false, {}, 1002, true, {} },
        { "unknown opcode", wsFrame(0x83, "x"), false, {}, 1002, true, {} },
        { "fragmented ping", wsFrame(0x09, "x"), false, {}, 1002, true, {} },
        { "long ping", wsFrame(0x89, QByteArray(126, 'p')), false, {}, 1002, true, {} },
        { "continuation without a message", wsFrame(0x80, "x"), false, {}, 1002, true, {} },
        { "message inside a fragmented one", wsFrame(0x01, "a") + wsFrame(0x81, "b"), false, {}, 1002, true,
            {} },
        { "length not in its shortest form", QByteArray("\x81\x7e\x00\x02ok", 6), false, {}, 1002, true, {} },
        { "frame over the limit", wsFrame(0x82, QByteArray(kMaxFrame + 1, 'x')), false, {}, 1009, true, {} },
        { "fragments over the message limit",
            wsFrame(0x01, QByteArray(80000, 'x')) + wsFrame(0x80, QByteArray(80000, 'x')), false, {}, 1009,
            true, {} },
        // Refused from the header alone: nothing of it is waited for.
        { "a frame announcing a terabyte", QByteArray("\x82\x7f\x00\x00\x01\x00\x00\x00\x00\x00", 10), false,
            {}, 1009, true, {} },
        { "text not UTF-8", wsFrame(0x81, "\xC3\x28"), false, {}, 1007, true, {} },
        { "UTF-8 overlong form", wsFrame(0x81, "\xC0\xAF"), false, {}, 1007, true, {} },
        { "UTF-8 surrogate", wsFrame(0x81, "\xED\xA0\x80"), false, {}, 1007, true, {} },
        { "the server closes", wsFrame(0x81, "last") + wsFrame(0x88, closeBody(4001, "bye")), false,
            { QStringLiteral("T:last") }, 4001, false, {} },
        { "the server closes without a code", wsFrame(0x88, {}), false, {}, 1005, false, {} },
        { "close frame of one byte", wsFrame(0x88, "\x03"), false, {}, 1002, true, {} },
        { "close code that is never sent", wsFrame(0x88, closeBody(1005)), false, {}, 1002, true, {} },
        { "close reason not UTF-8", wsFrame(0x88, closeBody(1000, "\xFF")), false, {}, 1007, true, {} },
        { "connection dropped without a close", wsFrame(0x81, "last"), true, { QStringLiteral("T:last") }, 0,
            true, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server and client; the server writes c.sent right after its 101
        // and, with hangUp, then drops the connection.
        RawWsServer server({ {}, c.sent, c.hangUp, false });
        Client client;
        client.open(server.url());
        // A case ends when the client must send a close or the server hangs up; all other cases
        // must stay connected.
        const bool ends = c.closeCode != 0 || c.hangUp;
        const bool settled = waitFor([&] {
            if (ends)
                return client.ended();
            // Without an end, settled means every expected message has arrived and, when a pong is
            // expected, the server has received at least one frame.
            return client.messages.size() == c.messages.size()
                && (c.pong.isNull() || !parseWsFrames(server.received()).isEmpty());
        });
        EXPECT_TRUE(settled) << "state " << client.socket.state();
        if (!ends) {
            EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);
        }
        EXPECT_EQ(client.connects, 1);
        EXPECT_EQ(client.messages, c.messages);
        // One error signal exactly when the case fails, and an error string set only then.
        EXPECT_EQ(client.errors, c.error ? 1 : 0) << client.socket.errorString().toStdString();
        EXPECT_EQ(client.socket.errorString().isEmpty(), !c.error);
        // aboutToClose belongs to a close handshake, not to a failure.
        EXPECT_EQ(client.aboutToCloses, ends && !c.error ? 1 : 0);

        // Only after the server sees the client leave are its frames read, so any close frame is
        // included.
        EXPECT_TRUE(waitFor([&] { return !ends || server.clientGone(); })) << "the connection ended";
        const QList<WsFrame> frames = clientFrames(server);
        EXPECT_EQ(sentCloseCode(frames), c.closeCode);
        QByteArray pong;
        // Keeps the last pong frame (opcode 0xA) the client sent; with none, pong stays null and
        // must match a case that expects none.
        for (const WsFrame& frame : frames) {
            if (frame.opcode == 0xA)
                pong = frame.payload;
        }
        EXPECT_EQ(pong, c.pong);
    }
}

TEST(TabletWebSocket, TheServerClosingGivesItsCodeAndReason)
{
    // The reason's bytes are UTF-8, so closeReason must decode them into the accented text.
    RawWsServer server({ {}, wsFrame(0x88, closeBody(4001, "bye \xC3\xA9")), false, false });
    Client client;
    client.open(server.url());
    ASSERT_TRUE(waitFor([&] { return client.ended(); }));
    EXPECT_EQ(client.socket.closeCode(), 4001);
    EXPECT_EQ(client.socket.closeReason(), QStringLiteral("bye \u00e9"));
}

TEST(TabletWebSocket, AHandshakeThatIsNotAnUpgradeFailsTheOpen)
{
    // A valid 101 answer for the client's own key, with extra header lines placed before the blank
    // line that ends it.
    const auto accepted = [](const QByteArray& extra) {
        return [extra](const QByteArray& key) {
            return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Accept: "
                + testsupport::wsAccept(key) + "\r\n" + extra + "\r\n";
        };
    };
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> answer;
        bool hangUp;
        QString reason; // in the error string
    } cases[] = {
        { "refused", [](const QByteArray&) { return QByteArray("HTTP/1.1 403 Forbidden\r\n\r\n"); }, false,
            QStringLiteral("HTTP/1.1 403 Forbidden") },
        { "wrong accept",
            [](const QByteArray&) {
                // The accept value is computed from a key other than the client's, so it cannot
                // match.
                return QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                                  "Connection: Upgrade\r\nSec-WebSocket-Accept: "
                    + testsupport::wsAccept("another key") + "\r\n\r\n");
            },
            false, QStringLiteral("Sec-WebSocket-Accept") },
        { "no upgrade",
            [](const QByteArray& key) {
                return "HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: "
                    + testsupport::wsAccept(key) + "\r\n\r\n";
            },
            false, QStringLiteral("no upgrade") },
        { "unrequested extension", accepted("Sec-WebSocket-Extensions: permessage-deflate\r\n"), false,
            QStringLiteral("unrequested") },
        { "header block without end",
            [](const QByteArray&) { return "HTTP/1.1 101 Switching Protocols\r\n" + QByteArray(20000, 'x'); },
            false, QStringLiteral("too long") },
        { "the server hangs up", [](const QByteArray&) { return QByteArray("HTTP/1.1 101 Swi"); }, true,
            QStringLiteral("closed") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A text frame follows every answer; a client that refused the handshake must never report
        // it.
        RawWsServer server({ c.answer, wsFrame(0x81, "not for you"), c.hangUp, false });
        Client client;
        client.open(server.url());
        ASSERT_TRUE(waitFor([&] { return client.ended(); }));
        EXPECT_EQ(client.connects, 0);
        EXPECT_EQ(client.errors, 1);
        // Whatever the cause, the error is a specific socket error, and its string names the
        // reason given in the case.
        EXPECT_NE(client.socket.error(), QAbstractSocket::UnknownSocketError);
        EXPECT_TRUE(client.socket.errorString().contains(c.reason))
            << client.socket.errorString().toStdString();
        EXPECT_TRUE(client.messages.isEmpty());
        // After a failed handshake the client writes no frame, not even a close.
        EXPECT_TRUE(server.received().isEmpty()) << "no frame before the handshake succeeded";
    }
}

TEST(TabletWebSocket, TheOpeningRequestCarriesTheAddressAndTheRequestHeaders)
{
    RawWsServer server;
    Client client;
    QNetworkRequest request;
    request.setRawHeader("X-Shop", "1001");
    // A header value holding a line break, which must not let a second header onto the wire.
    request.setRawHeader("X-Evil", "a\r\nInjected: yes");
    // The path keeps its %20 escape and its query exactly as given.
    client.open(server.url(QStringLiteral("/ws/shop/tok%20en?a=1&b=2")), request);
    ASSERT_TRUE(waitFor([&] { return client.connects == 1; }));

    const QByteArray sent = server.request();
    EXPECT_TRUE(sent.startsWith("GET /ws/shop/tok%20en?a=1&b=2 HTTP/1.1\r\n")) << sent.toStdString();
    const QList<QByteArray> lines = sent.split('\n');
    // Case-insensitive lookup of a header line. trimmed drops the space after the colon and the \r
    // left over from splitting on \n.
    const auto header = [&](const QByteArray& name) {
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        }
        return QByteArray();
    };
    EXPECT_EQ(header("Host"), QUrl(server.url()).authority().toLatin1());
    EXPECT_EQ(header("Upgrade"), "websocket");
    EXPECT_EQ(header("Sec-WebSocket-Version"), "13");
    // The key must be the base64 form of 16 bytes, as RFC 6455 requires.
    EXPECT_EQ(QByteArray::fromBase64(header("Sec-WebSocket-Key")).size(), 16);
    EXPECT_EQ(header("X-Shop"), "1001");
    EXPECT_FALSE(sent.contains("Injected")) << "a header with a line break is not passed on";
}

TEST(TabletWebSocket, TextsGoOutMaskedInTheShortestLengthForm)
{
    RawWsServer server;
    Client client;
    client.open(server.url());
    ASSERT_TRUE(waitFor([&] { return client.connects == 1; }));
    const QStringList texts = { QStringLiteral("h\u00e9"), QString(300, u'a'), QString(70000, u'b') };
    // Each frame has 2 base header bytes and a 4-byte mask, plus 2 or 8 extended length bytes for
    // payloads over 125 or 65535 bytes. The first text is 3 UTF-8 bytes, 300 takes the 16-bit form
    // and 70000 the 64-bit one.
    const qsizetype headers[] = { 2 + 4, 4 + 4, 10 + 4 };
    qsizetype expected = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const qint64 written = client.socket.sendTextMessage(texts[i]);
        // sendTextMessage returns the UTF-8 payload length, not the bytes put on the wire.
        EXPECT_EQ(written, texts[i].toUtf8().size());
        expected += headers[i] + written;
    }
    ASSERT_TRUE(waitFor([&] { return server.received().size() >= expected; }));
    // Equality after waiting for at least the total shows that no extra bytes went out.
    EXPECT_EQ(server.received().size(), expected);
    const QList<WsFrame> frames = clientFrames(server);
    ASSERT_EQ(frames.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        EXPECT_TRUE(frames[i].fin);
        EXPECT_EQ(frames[i].opcode, 0x1);
        EXPECT_EQ(frames[i].payload, texts[i].toUtf8());
    }
    // Only three equal masks fail this; two equal ones are still accepted.
    EXPECT_FALSE(frames[0].mask == frames[1].mask && frames[1].mask == frames[2].mask)
        << "a fresh mask for every frame";
}

TEST(TabletWebSocket, CloseEndsTheConnectionWhetherOrNotTheServerAnswers)
{
    for (const bool answers : { true, false }) {
        SCOPED_TRACE(answers ? "the server answers" : "the server stays silent");
        // The fourth setting says whether the server answers the client's close frame.
        RawWsServer server({ {}, {}, false, answers });
        Client client;
        client.open(server.url());
        ASSERT_TRUE(waitFor([&] { return client.connects == 1; }));
        QElapsedTimer took;
        took.start();
        client.socket.close();
        // close returns at once in ClosingState, while the close handshake continues in the event
        // loop.
        EXPECT_EQ(client.socket.state(), QAbstractSocket::ClosingState);
        EXPECT_EQ(client.socket.sendTextMessage(QStringLiteral("late")), 0) << "nothing goes after the close";
        // 10 s instead of the 5 s default, since against a silent server the client is expected to
        // take at least 2 s to end.
        ASSERT_TRUE(waitFor([&] { return client.ended(); }, 10000));
        if (answers)
            EXPECT_LT(took.elapsed(), 1000);
        else
            EXPECT_GE(took.elapsed(), 2000) << "the answer is waited for a while";
        // aboutToClose fires once, and no error is raised even when the server never answers.
        EXPECT_EQ(client.aboutToCloses, 1);
        EXPECT_EQ(client.errors, 0);
        // Either way, the client sent exactly one frame: a close with code 1000.
        EXPECT_EQ(sentCloseCode(clientFrames(server)), 1000);
        EXPECT_EQ(clientFrames(server).size(), 1);
    }
}
