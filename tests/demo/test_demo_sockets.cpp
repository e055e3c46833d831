// The demo service's WebSocket side and what guards it: the relay between a
// shop's program and its tablets, handshakes, the customer-tablet page's
// endpoints, and clients that send anything at all.
#include "DemoServiceFixture.h"

#include <QDateTime>
#include <QTcpSocket>

using namespace demotest;
using testsupport::waitFor;

// Checks the WebSocket relay and the endpoints around it, using WsClient, which opens a socket and
// records text, binary, pong and disconnect events, and RawConnection, which writes bytes straight
// to a listener. A shop's program joins /ws/shop/ and its tablets join /ws/tablet/ with the same
// shop token; each side receives what the other sends, in the frame type it was sent in. The
// control interface can push to the program side, drop connections or refuse new ones. The
// journal's ws list records relayed messages, with dir out toward the program and in from it. This
// first test covers the relay in both directions, the push and the drop.
TEST_F(DemoServiceTest, WebSocketRelaysBetweenShopAndTablet)
{
    const QString query = QStringLiteral("&token=") + stampToken;
    WsClient shop(service), tablet(service), otherShop(service);
    ASSERT_TRUE(shop.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop") + query));
    ASSERT_TRUE(tablet.open(service.wsUrl() + QStringLiteral("/ws/tablet/?type=tablet") + query));
    // A program for shop 2002, to show that messages stay within their own shop.
    ASSERT_TRUE(otherShop.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop&token=") + pointToken));

    const QString fromTablet
        = QStringLiteral(R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"2"})");
    tablet.socket.sendTextMessage(fromTablet);
    // waitFor polls the condition until it holds or its time runs out.
    ASSERT_TRUE(waitFor([&] { return !shop.received.isEmpty(); }));
    EXPECT_EQ(shop.received.value(0), fromTablet);

    const QString fromShop
        = QStringLiteral(R"({"type":"shop_send","phone":"01012345678","point":"2","is_save":true})");
    shop.socket.sendTextMessage(fromShop);
    // A binary frame from the program must reach the tablet as binary.
    shop.socket.sendBinaryMessage(QStringLiteral(R"({"type":"shop_send","cmd":"temp_cancel"})").toUtf8());
    ASSERT_TRUE(waitFor([&] { return tablet.received.size() == 1 && tablet.receivedBinary.size() == 1; }));
    EXPECT_EQ(tablet.received.value(0), fromShop);
    EXPECT_EQ(tablet.receivedBinary.value(0), QByteArray(R"({"type":"shop_send","cmd":"temp_cancel"})"));

    // Pushes a JSON message to shop 1001; sent counts the program connection only, not the tablet.
    const json sent = service.control(kPost, QStringLiteral("/control/ws/send"),
        { { "shop_id", "1001" }, { "message", { { "cmd", "error" }, { "msg", "오류" } } } });
    EXPECT_EQ(sent["sent"], 1);
    ASSERT_TRUE(waitFor([&] { return shop.received.size() == 2; }));
    EXPECT_EQ(parse(shop.received.value(1).toStdString()), json({ { "cmd", "error" }, { "msg", "오류" } }));
    // Shop 2002's program got nothing.
    EXPECT_TRUE(otherShop.received.isEmpty());

    const json ws = service.journal()["ws"];
    // Tablet text, program text, program binary, then the control push, in that order.
    ASSERT_EQ(ws.size(), 4u);
    EXPECT_EQ(ws[0], json({ { "dir", "out" }, { "shop_id", "1001" }, { "text", fromTablet.toStdString() } }));
    EXPECT_EQ(ws[1]["dir"], "in");
    EXPECT_EQ(ws[1]["text"], fromShop.toStdString());
    EXPECT_EQ(ws[3]["dir"], "out");

    // drop closes both program connections, while the tablet stays open.
    EXPECT_EQ(service.control(kPost, QStringLiteral("/control/ws"), { { "action", "drop" } })["dropped"], 2);
    EXPECT_TRUE(waitFor([&] { return shop.disconnected && otherShop.disconnected; }));
    EXPECT_FALSE(tablet.disconnected);
}

TEST_F(DemoServiceTest, TabletEndpointsNeedThePagesOwnSessionAndTheLoopbackName)
{
    const QString base = service.logUrl();
    const QString port = QString::number(service.httpPort());
    // Builds the session header and, when a host is given, a Host line.
    const auto headers = [](const QString& secret, const QString& host = {}) {
        QStringList lines { QStringLiteral("X-Tablet-Session: ") + secret };
        if (!host.isEmpty())
            lines << QStringLiteral("Host: ") + host;
        return lines;
    };
    // Reads members straight from the control state, without going through the tablet endpoints.
    const auto hasMember = [&](const std::string& phone) {
        const json state = service.control(kGet, QStringLiteral("/control/state"));
        for (const auto& member : state["members"]) {
            if (member["shop"] == "1001" && member["phone"] == phone)
                return true;
        }
        return false;
    };

    // Without the page's own session nothing is handed out or saved.
    const std::string huge = R"({"phone":"01044445555","point":"999999999"})";
    EXPECT_EQ(testsupport::httpCall(kGet, base + QStringLiteral("/tablet/session?shop=1001")).status, 401);
    EXPECT_EQ(
        testsupport::httpCall(kGet, base + QStringLiteral("/tablet/benefits?shop=1001&phone=01012345678"))
            .status,
        401);
    EXPECT_EQ(
        testsupport::httpCall(kPost, base + QStringLiteral("/tablet/save?shop=1001"), huge).status, 401);
    // A made-up session counts as no session at all.
    EXPECT_EQ(testsupport::httpCall(kPost, base + QStringLiteral("/tablet/save?shop=1001"), huge,
                  headers(QStringLiteral("made-up")))
                  .status,
        401);
    EXPECT_FALSE(hasMember("01044445555"));

    // Each load of the page comes with a session of its own, for its shop.
    const QString secret = demotest::pageSession(service, QStringLiteral("1001"));
    // Two loads give two different secrets, each at least 20 characters long.
    ASSERT_GE(secret.size(), 20);
    EXPECT_NE(demotest::pageSession(service, QStringLiteral("1001")), secret);
    // A session issued for shop 1001 does not work for shop 2002.
    EXPECT_EQ(
        testsupport::httpCall(kGet, base + QStringLiteral("/tablet/session?shop=2002"), {}, headers(secret))
            .status,
        401);
    const HttpResult session = testsupport::httpCall(
        kGet, base + QStringLiteral("/tablet/session?shop=1001"), {}, headers(secret));
    ASSERT_EQ(session.status, 200) << session.body;
    const QString tabletToken = QString::fromStdString(parse(session.body)["token"]);

    // Its token opens the tablet WebSocket and nothing else.
    WsClient tablet(service), asProgram(service);
    // The session's token opens the tablet socket, but not the program socket, a bearer endpoint
    // or the store page.
    EXPECT_TRUE(
        tablet.open(service.wsUrl() + QStringLiteral("/ws/tablet/?type=tablet&token=") + tabletToken));
    EXPECT_FALSE(
        asProgram.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop&token=") + tabletToken));
    EXPECT_EQ(service
                  .bearer(kPost, QStringLiteral("/member/card/current"), tabletToken,
                      R"({"id":"1001","member_phone":"01012345678"})")
                  .status,
        401);
    EXPECT_EQ(service.https(kGet, QStringLiteral("/store/login?token=") + tabletToken).status, 401);

    // Under a name other than its own (a rebound DNS name), the listener
    // hands out neither the page, nor a token, nor its control interface.
    const std::pair<QString, int> hosts[] = { { QStringLiteral("evil.example:") + port, 403 },
        { QStringLiteral("127.0.0.1:%1").arg(service.httpPort() + 1), 403 },
        { QStringLiteral("127.0.0.1"), 403 }, { QStringLiteral("LocalHost:") + port, 200 },
        { QStringLiteral("127.0.0.1:") + port, 200 } };
    for (const auto& [host, status] : hosts) {
        SCOPED_TRACE(host.toStdString());
        const QStringList named = { QStringLiteral("Host: ") + host };
        EXPECT_EQ(testsupport::httpCall(
                      kGet, base + QStringLiteral("/tablet/session?shop=1001"), {}, headers(secret, host))
                      .status,
            status);
        const HttpResult page
            = testsupport::httpCall(kGet, base + QStringLiteral("/tablet/?shop=1001"), {}, named);
        EXPECT_EQ(page.status, status);
        // The page contains tablet-session only when it is served.
        EXPECT_EQ(page.body.find("tablet-session") != std::string::npos, status == 200);
        // The control interface follows the same Host rule.
        EXPECT_EQ(
            testsupport::httpCall(kGet, base + QStringLiteral("/control/journal"), {}, named).status, status);
    }

    // With all of it, the page saves what the customer typed.
    const HttpResult saved = testsupport::httpCall(kPost, base + QStringLiteral("/tablet/save?shop=1001"),
        R"({"phone":"01044445555","point":"3"})", headers(secret));
    EXPECT_EQ(parse(saved.body)["result"], true) << saved.body;
    EXPECT_TRUE(hasMember("01044445555"));
}

TEST_F(DemoServiceTest, WebSocketHandshakeRefusals)
{
    // Expired one second ago.
    const QString expired = service.mintToken(QStringLiteral("1001"), QDateTime::currentSecsSinceEpoch() - 1);
    const QString base = service.wsUrl();
    // An empty token, garbage, an expired token, kNumericAlgToken on both paths, and a valid token
    // on an unknown path are all refused at the handshake.
    for (const QString& url : { base + QStringLiteral("/ws/shop/?type=shop&token="),
             base + QStringLiteral("/ws/shop/?type=shop&token=abc"),
             base + QStringLiteral("/ws/shop/?type=shop&token=") + expired,
             base + QStringLiteral("/ws/shop/?type=shop&token=") + kNumericAlgToken,
             base + QStringLiteral("/ws/tablet/?type=tablet&token=") + kNumericAlgToken,
             base + QStringLiteral("/ws/other/?type=shop&token=") + stampToken }) {
        WsClient client(service);
        EXPECT_FALSE(client.open(url)) << url.toStdString();
    }

    // refuse blocks new program connections only, so tablets can still connect.
    service.control(kPost, QStringLiteral("/control/ws"), { { "action", "refuse" } });
    WsClient refused(service);
    EXPECT_FALSE(refused.open(base + QStringLiteral("/ws/shop/?type=shop&token=") + stampToken));
    WsClient tablet(service);
    EXPECT_TRUE(tablet.open(base + QStringLiteral("/ws/tablet/?type=tablet&token=") + stampToken));
    // accept lifts the refusal.
    service.control(kPost, QStringLiteral("/control/ws"), { { "action", "accept" } });
    WsClient accepted(service);
    EXPECT_TRUE(accepted.open(base + QStringLiteral("/ws/shop/?type=shop&token=") + stampToken));
}

TEST_F(DemoServiceTest, WebSocketAnswersPingsAndPassesMessagesOnAsSent)
{
    const QString query = QStringLiteral("&token=") + stampToken;
    WsClient shop(service), tablet(service);
    ASSERT_TRUE(shop.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop") + query));
    ASSERT_TRUE(tablet.open(service.wsUrl() + QStringLiteral("/ws/tablet/?type=tablet") + query));

    // The program's heart-beat and its state queries wait for this answer.
    shop.socket.ping("heart-beat");
    ASSERT_TRUE(waitFor([&] { return !shop.pongs.isEmpty(); }));
    // The pong must echo the ping's payload.
    EXPECT_EQ(shop.pongs.value(0), QByteArray("heart-beat"));

    // A binary message of the tablet reaches the program as a binary message.
    const QByteArray fromTablet = R"({"cmd":"temp_finish","type":"member_send"})";
    tablet.socket.sendBinaryMessage(fromTablet);
    ASSERT_TRUE(waitFor([&] { return !shop.receivedBinary.isEmpty(); }));
    EXPECT_EQ(shop.receivedBinary.value(0), fromTablet);
    // Nothing arrives as text alongside it.
    EXPECT_TRUE(shop.received.isEmpty());

    // The control interface sends a message as written: member order, numbers, Hangul.
    const QString send = service.logUrl() + QStringLiteral("/control/ws/send");
    const std::string message
        = R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678",)"
          R"("list":[{"cards_id":"501","memcards_id":"9001","count":10,"name":"아메리카노 1잔"}]})";
    // The message is spliced into the request as raw text, so the program must receive exactly
    // those bytes.
    EXPECT_EQ(parse(testsupport::httpCall(kPost, send, R"({"shop_id":"1001","message":)" + message + "}")
                        .body)["sent"],
        1);
    ASSERT_TRUE(waitFor([&] { return !shop.received.isEmpty(); }));
    EXPECT_EQ(shop.received.value(0).toStdString(), message);

    // With binary set to true, message is a JSON string, and its contents go out as a binary
    // frame.
    const std::string asBinary
        = R"({"shop_id":"1001","binary":true,"message":"{\"cmd\":\"temp_cancel\",\"type\":\"member_send\"}"})";
    EXPECT_EQ(parse(testsupport::httpCall(kPost, send, asBinary).body)["sent"], 1);
    ASSERT_TRUE(waitFor([&] { return shop.receivedBinary.size() == 2; }));
    EXPECT_EQ(shop.receivedBinary.value(1), QByteArray(R"({"cmd":"temp_cancel","type":"member_send"})"));
    // binary must be a boolean; a string gives 400.
    EXPECT_EQ(
        testsupport::httpCall(kPost, send, R"({"shop_id":"1001","binary":"yes","message":"x"})").status, 400);

    // The program's own text messages reach the tablet as text.
    const QString fromShop = QStringLiteral(R"({"type":"shop_send","cmd":"temp_save","point":"3"})");
    shop.socket.sendTextMessage(fromShop);
    ASSERT_TRUE(waitFor([&] { return !tablet.received.isEmpty(); }));
    EXPECT_EQ(tablet.received.value(0), fromShop);
    EXPECT_TRUE(tablet.receivedBinary.isEmpty());

    // The journal marks binary messages only, so a program that sent binary shows.
    const json ws = service.journal()["ws"];
    // Tablet binary, control text, control binary, then program text.
    ASSERT_EQ(ws.size(), 4u);
    EXPECT_EQ(ws[0],
        json({ { "dir", "out" }, { "shop_id", "1001" }, { "text", fromTablet.toStdString() },
            { "binary", true } }));
    // Text entries have no binary key at all.
    EXPECT_EQ(ws[1], json({ { "dir", "out" }, { "shop_id", "1001" }, { "text", message } }));
    EXPECT_EQ(ws[2]["binary"], true);
    EXPECT_EQ(ws[3], json({ { "dir", "in" }, { "shop_id", "1001" }, { "text", fromShop.toStdString() } }));
}

TEST_F(DemoServiceTest, BrokenClientsDoNotStopTheService)
{
    // The service counts as still running if a control journal request returns an object.
    const auto answers = [&] { return service.journal().is_object(); };

    // Plain HTTP: noise, binary garbage, a report cut off in its body.
    const QByteArray plainInputs[] = { "GARBAGE\r\n\r\n", QByteArray(300, '\xff'),
        "POST /api/log HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nclass=Punch" };
    for (const QByteArray& bytes : plainInputs) {
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, quint16(service.httpPort()));
        ASSERT_TRUE(raw.waitForConnected(5000));
        raw.write(bytes);
        raw.waitForBytesWritten(5000);
        // abort drops the connection without waiting for a reply.
        raw.abort();
        EXPECT_TRUE(answers()) << bytes.left(16).toStdString();
    }
    // The cut-off report was not recorded.
    EXPECT_TRUE(service.journal()["logs"].empty());

    // HTTPS: a save cut off in its body, then a body over the limit.
    {
        RawConnection raw(service, service.httpsPort(), true);
        ASSERT_TRUE(raw.connected) << raw.socket->errorString().toStdString();
        // A save whose body stops after 8 of its announced 1000 bytes.
        raw.socket->write("POST /api/save HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n{\"phone\"");
        raw.socket->waitForBytesWritten(5000);
        raw.socket->abort();
    }
    const HttpResult huge
        = service.bearer(kPost, QStringLiteral("/api/save"), stampToken, std::string(2 * 1024 * 1024, ' '));
    EXPECT_EQ(huge.status, 413) << huge.error;
    EXPECT_EQ(parse(huge.body)["result"], false);
    EXPECT_TRUE(service.journal()["requests"].empty()) << "neither request was taken";

    // A body announced far over the limit is refused on its header, before
    // any of it is sent (nothing would answer if it were waited for).
    {
        RawConnection raw(service, service.httpsPort(), true);
        ASSERT_TRUE(raw.connected);
        raw.socket->write("POST /api/save HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + stampToken.toUtf8()
            + "\r\nContent-Length: 300000000\r\n\r\n{\"phone\"");
        QByteArray answer;
        // Reads until the reply's headers are complete.
        EXPECT_TRUE(waitFor([&] {
            answer += raw.socket->readAll();
            return answer.contains("\r\n\r\n");
        }));
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 413")) << answer.toStdString();
    }
    EXPECT_TRUE(answers());

    // Control: a message nested far deeper than any real one.
    const std::string deep
        = R"({"shop_id":"1001","message":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_EQ(
        testsupport::httpCall(kPost, service.logUrl() + QStringLiteral("/control/ws/send"), deep).status,
        400);
    EXPECT_TRUE(answers());

    // WSS: noise after the upgrade, then a message over the limit.
    const QString shopPath = QStringLiteral("/ws/shop/?type=shop&token=") + stampToken;
    WsClient shop(service);
    ASSERT_TRUE(shop.open(service.wsUrl() + shopPath));
    {
        RawConnection raw(service, service.wssPort(), true);
        ASSERT_TRUE(raw.connected);
        // The upgrade itself succeeds before the noise is sent.
        EXPECT_TRUE(raw.upgrade(shopPath).startsWith("HTTP/1.1 101"));
        raw.socket->write(QByteArray(64, '\xff')); // reserved bits set: no valid frame
        // The server closes the connection.
        EXPECT_TRUE(waitFor([&] { return raw.socket->state() == QAbstractSocket::UnconnectedState; }));
    }
    WsClient big(service);
    ASSERT_TRUE(big.open(service.wsUrl() + shopPath));
    // A 2 MiB binary message makes the server close the socket with the too-much-data code.
    big.socket.sendBinaryMessage(QByteArray(2 * 1024 * 1024, 'x'));
    ASSERT_TRUE(waitFor([&] { return big.disconnected; }));
    EXPECT_EQ(big.socket.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);

    // The well-behaved program connection is the only one left, and it still works.
    EXPECT_EQ(service.control(kPost, QStringLiteral("/control/ws/send"),
                  { { "shop_id", "1001" }, { "message", "{}" } })["sent"],
        1);
    ASSERT_TRUE(waitFor([&] { return shop.received.size() == 1; }));
    EXPECT_FALSE(shop.disconnected);
    const json ws = service.journal()["ws"];
    ASSERT_EQ(ws.size(), 1u) << "nothing of the broken connections was taken as a message";
    EXPECT_EQ(ws[0]["dir"], "out");
}
