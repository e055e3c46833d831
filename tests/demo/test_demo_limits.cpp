// The demo service under hostile clients: bodies over the limit, journals
// that would grow without end, crowds of tablets and connections, requests
// that never finish, peers that fall silent, and long Hangul messages through
// the relay. Every listener keeps answering well-behaved clients.
#include "DemoClients.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace demotest;
using testsupport::DemoService;
using testsupport::httpCall;
using testsupport::HttpResult;
using testsupport::waitFor;

namespace {

bool answers(const DemoService& service)
{
    return httpCall(kGet, service.logUrl() + QStringLiteral("/")).status == 200;
}

// The service with its own limits (none: the defaults).
class DemoWith : public ::testing::Test {
protected:
    explicit DemoWith(const QStringList& options = {})
        : service(options)
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(service.started()) << service.startError().toStdString();
        token = service.tokenFor(QStringLiteral("1001"));
    }
    QString tabletUrl(const QString& shopToken) const
    {
        return service.wsUrl() + QStringLiteral("/ws/tablet/?type=tablet&token=") + shopToken;
    }

    DemoService service;
    QString token;
};

class DemoLimits : public DemoWith { };

// Short time-outs, so that tests see them act.
class DemoTimeouts : public DemoWith {
protected:
    DemoTimeouts()
        : DemoWith({ QStringLiteral("--header-timeout"), QStringLiteral("300"),
            QStringLiteral("--idle-timeout"), QStringLiteral("600") })
    {
    }
};

// Room for eight connections on each listener.
class DemoCrowded : public DemoWith {
protected:
    DemoCrowded()
        : DemoWith({ QStringLiteral("--max-connections"), QStringLiteral("8") })
    {
    }
};

} // namespace

TEST_F(DemoLimits, ChunkedBodiesAreRefusedOnceTheyPassTheLimitNotWhenTheyEnd)
{
    struct Listener {
        const char* name;
        int port;
        bool tls;
        QByteArray path;
    };
    const Listener listeners[] = { { "http", service.httpPort(), false, "/api/log" },
        { "https", service.httpsPort(), true, "/api/save" } };
    const QByteArray slice(64 * 1024, 'x');
    const QByteArray smallChunk = "10000\r\n" + slice + "\r\n";
    for (const Listener& listener : listeners) {
        // One chunk announced over the limit, or 64 KiB chunks that never end.
        for (const bool oneChunk : { true, false }) {
            SCOPED_TRACE(std::string(listener.name) + (oneChunk ? " one chunk" : " many chunks"));
            RawConnection raw(service, listener.port, listener.tls);
            ASSERT_TRUE(raw.connected);
            raw.socket->write("POST " + listener.path
                + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toUtf8()
                + "\r\nTransfer-Encoding: chunked\r\n\r\n");
            qint64 sent = 0;
            if (oneChunk)
                raw.socket->write("200000\r\n");
            // Sent until the answer comes; a service that waited for the end
            // of the body would let this go on to the give-up mark.
            while (!oneChunk && sent < 64 * 1024 * 1024 && !raw.answer.contains("\r\n\r\n")
                && raw.socket->state() == QAbstractSocket::ConnectedState) {
                raw.socket->write(smallChunk);
                sent += smallChunk.size();
                raw.socket->waitForBytesWritten(2000);
                raw.answer += raw.socket->readAll();
            }
            const QByteArray head = raw.readHead();
            EXPECT_TRUE(head.startsWith("HTTP/1.1 413")) << head.left(200).toStdString();
            EXPECT_LT(sent, 16 * 1024 * 1024);
        }
    }
    EXPECT_TRUE(answers(service));
    const json journal = service.journal();
    EXPECT_TRUE(journal["logs"].empty());
    EXPECT_TRUE(journal["requests"].empty());
}

TEST_F(DemoLimits, JournalTextsAreCutAndItsListsStayBounded)
{
    const QString log = service.logUrl() + QStringLiteral("/api/log");
    // A report just under the body limit: its text and its one field are
    // cut, with their full lengths noted.
    const std::string big = "msg=" + std::string(1000000, 'x');
    ASSERT_EQ(httpCall(kPost, log, big).status, 200);
    json report = service.journal()["logs"].back();
    EXPECT_EQ(report["raw"].get<std::string>().size(), 65536u);
    EXPECT_EQ(report["cut"]["raw"], big.size());
    ASSERT_EQ(report["fields"].size(), 1u);
    EXPECT_EQ(report["fields"][0][0], "msg");
    EXPECT_EQ(report["fields"][0][1].get<std::string>().size(), 65536u);
    EXPECT_EQ(report["fields"][0][2], 1000000);

    // A report of a thousand fields keeps the first 256 and counts them all.
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "f" + std::to_string(i) + "=1&";
    ASSERT_EQ(httpCall(kPost, log, many).status, 200);
    report = service.journal()["logs"].back();
    ASSERT_EQ(report["fields"].size(), 256u);
    EXPECT_EQ(report["fields"][255], json::array({ "f255", "1" }));
    EXPECT_EQ(report["cut"]["fields"], 1000);
    EXPECT_FALSE(report["cut"].contains("raw"));

    // A request body is cut between characters (3-byte Hangul here).
    std::string memo;
    for (int i = 0; i < 40000; ++i)
        memo += "한";
    const std::string body = json { { "member_id", "70001" }, { "memo", memo } }.dump();
    service.bearer(kPost, QStringLiteral("/shop/add_memo"), token, body);
    const json request = service.journal()["requests"].back();
    const std::string kept = request["body"];
    EXPECT_GT(kept.size(), 65530u);
    EXPECT_LE(kept.size(), 65536u);
    EXPECT_EQ(kept, body.substr(0, kept.size()));
    EXPECT_EQ(request["cut"]["body"], body.size());

    // Reports keep coming: the oldest go and the list stays within its bytes.
    service.reset();
    const std::string pad(100000, 'p');
    for (int n = 0; n < 120; ++n)
        ASSERT_EQ(httpCall(kPost, log, "n=" + std::to_string(n) + "&pad=" + pad).status, 200) << n;
    const json logs = service.journal()["logs"];
    ASSERT_GT(logs.size(), 10u);
    EXPECT_LT(logs.size(), 120u);
    const int first = std::stoi(logs[0]["fields"][0][1].get<std::string>());
    for (size_t i = 0; i < logs.size(); ++i)
        EXPECT_EQ(logs[i]["fields"][0][1], std::to_string(first + int(i)));
    EXPECT_EQ(logs.back()["fields"][0][1], "119");
}

TEST_F(DemoLimits, TextsLongerThanAFragmentCrossTheRelayWhole)
{
    WsClient program(service), tablet(service);
    ASSERT_TRUE(program.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop&token=") + token));
    ASSERT_TRUE(tablet.open(tabletUrl(token)));
    // The senders send each message as one frame, as a browser does (Qt's
    // own fragments would cut through a character on the way in).
    for (WsClient* sender : { &program, &tablet })
        sender->socket.setOutgoingFrameSize(2 * 1024 * 1024);

    // 512 KiB falls inside a character in each: 3-byte Hangul from the first
    // byte, the same one byte later, 4-byte characters two bytes later.
    const QString hangul(180000, QChar(0xD55C));
    QString emoji = QStringLiteral("ab");
    for (int i = 0; i < 140000; ++i)
        emoji += QString::fromUcs4(U"\U0001F600", 1);
    const QString messages[] = { hangul, QStringLiteral("x") + hangul, emoji };
    int n = 0;
    for (const QString& message : messages) {
        ++n;
        SCOPED_TRACE(n);
        ASSERT_GT(message.toUtf8().size(), 512 * 1024);
        tablet.socket.sendTextMessage(message);
        ASSERT_TRUE(waitFor([&] { return program.received.size() == n || program.disconnected; }, 20000));
        EXPECT_TRUE(program.received.value(n - 1) == message);
        program.socket.sendTextMessage(message);
        ASSERT_TRUE(waitFor([&] { return tablet.received.size() == n || tablet.disconnected; }, 20000));
        EXPECT_TRUE(tablet.received.value(n - 1) == message);
    }
    EXPECT_FALSE(program.disconnected);
    EXPECT_FALSE(tablet.disconnected);

    // The journal keeps the start of each, with the full length.
    const json ws = service.journal()["ws"];
    ASSERT_EQ(ws.size(), 6u);
    for (const json& entry : ws) {
        EXPECT_LE(entry["text"].get<std::string>().size(), 65536u);
        EXPECT_GT(entry["cut"]["text"].get<int>(), 512 * 1024);
    }
}

TEST_F(DemoLimits, AShopTakesSixteenTabletsAndRefusesMore)
{
    std::vector<std::unique_ptr<WsClient>> tablets;
    for (int i = 0; i < 16; ++i) {
        tablets.push_back(std::make_unique<WsClient>(service));
        ASSERT_TRUE(tablets.back()->open(tabletUrl(token))) << i;
    }
    RawConnection extra(service, service.wssPort(), true);
    ASSERT_TRUE(extra.connected);
    EXPECT_EQ(extra.upgrade(QStringLiteral("/ws/tablet/?type=tablet&token=") + token),
        "HTTP/1.1 429 Too Many Requests");
    EXPECT_TRUE(
        extra.readUntil([](const QByteArray& bytes) { return bytes.contains("}"); }).contains("최대 16대"));

    // Another shop's tablet and the program still connect, and the program
    // reaches all sixteen.
    WsClient other(service), program(service);
    EXPECT_TRUE(other.open(tabletUrl(service.tokenFor(QStringLiteral("2002")))));
    ASSERT_TRUE(program.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop&token=") + token));
    program.socket.sendTextMessage(QStringLiteral("{}"));
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(
            tablets.begin(), tablets.end(), [](const auto& t) { return t->received.size() == 1; });
    }));

    // One leaves: one more may come.
    tablets[0]->socket.close();
    ASSERT_TRUE(waitFor([&] { return tablets[0]->disconnected; }));
    EXPECT_TRUE(waitFor([&] { return WsClient(service).open(tabletUrl(token)); }));
}

TEST_F(DemoTimeouts, UnfinishedRequestsAreClosedOnEveryListener)
{
    const int tabletPort = demotest::tabletSession(service, QStringLiteral("1001")).value("ws_port", 0);
    ASSERT_GT(tabletPort, 0);
    struct Listener {
        const char* name;
        int port;
        bool tls;
        bool http; // answers 408 before closing
    };
    const Listener listeners[]
        = { { "http", service.httpPort(), false, true }, { "https", service.httpsPort(), true, true },
              { "wss", service.wssPort(), true, false }, { "tablet", tabletPort, false, false } };
    const QByteArray halfHeader = "GET /ws/tablet/?type=tablet HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const Listener& listener : listeners) {
        // Nothing at all, and a header that stops halfway.
        for (const QByteArray& sent : { QByteArray(), halfHeader }) {
            SCOPED_TRACE(std::string(listener.name) + " after " + std::to_string(sent.size()) + " bytes");
            RawConnection raw(service, listener.port, listener.tls);
            ASSERT_TRUE(raw.connected);
            raw.socket->write(sent);
            EXPECT_TRUE(raw.closed());
            if (listener.http && !sent.isEmpty()) {
                EXPECT_TRUE(raw.answer.startsWith("HTTP/1.1 408")) << raw.answer.toStdString();
            }
        }
    }

    // A body that stops arriving is answered 408 too.
    RawConnection body(service, service.httpPort(), false);
    body.socket->write("POST /api/log HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\na=1");
    EXPECT_TRUE(body.closed());
    EXPECT_TRUE(body.answer.startsWith("HTTP/1.1 408")) << body.answer.toStdString();
    EXPECT_TRUE(answers(service));
    EXPECT_TRUE(service.journal()["logs"].empty());
}

TEST_F(DemoTimeouts, SilentConnectionsGoAndLivePeersStay)
{
    // After its answer, a kept-alive connection that stays silent is closed.
    RawConnection kept(service, service.httpPort(), false);
    kept.socket->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_TRUE(kept.readHead().startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(kept.closed());

    // A WebSocket peer that answers no ping is closed; one that answers
    // stays through several idle periods and still relays.
    WsClient live(service), program(service);
    ASSERT_TRUE(live.open(tabletUrl(token)));
    ASSERT_TRUE(program.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop&token=") + token));
    RawConnection dead(service, service.wssPort(), true);
    ASSERT_TRUE(dead.connected);
    ASSERT_TRUE(
        dead.upgrade(QStringLiteral("/ws/tablet/?type=tablet&token=") + token).startsWith("HTTP/1.1 101"));
    EXPECT_TRUE(dead.closed());
    EXPECT_FALSE(waitFor([&] { return live.disconnected || program.disconnected; }, 3000));
    program.socket.sendTextMessage(QStringLiteral(R"({"type":"shop_send"})"));
    EXPECT_TRUE(waitFor([&] { return live.received.size() == 1; }));
}

TEST_F(DemoCrowded, AFullListenerDropsItsQuietestConnectionOrRefusesTheNewOne)
{
    // Eight connections that send nothing fill the HTTP listener; the next
    // client is answered, and the oldest silent one made room.
    std::vector<std::unique_ptr<RawConnection>> quiet;
    for (int i = 0; i < 8; ++i) {
        quiet.push_back(std::make_unique<RawConnection>(service, service.httpPort(), false));
        ASSERT_TRUE(quiet.back()->connected);
        waitFor([] { return false; }, 20); // distinct arrival times
    }
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(answers(service));
    EXPECT_TRUE(quiet[0]->closed());
    EXPECT_EQ(quiet[7]->socket->state(), QAbstractSocket::ConnectedState);
    quiet.clear();
    waitFor([] { return false; }, 200);

    // Eight requests being answered cannot be dropped: a new connection is
    // refused with 503 until one of them ends.
    service.fault(QStringLiteral("/api/log"), QStringLiteral("hang"), 8, 500, {}, 3000);
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(std::make_unique<RawConnection>(service, service.httpPort(), false));
        RawConnection& request = *held.back();
        // Once the service has asked for the body, the request is its own.
        request.socket->write("POST /api/log HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n"
                              "Expect: 100-continue\r\n\r\n");
        ASSERT_TRUE(request.readHead().startsWith("HTTP/1.1 100 Continue")) << i;
        request.socket->write("a=1");
        request.socket->waitForBytesWritten(1000);
    }
    HttpResult refused;
    EXPECT_TRUE(waitFor([&] {
        refused = httpCall(kGet, service.logUrl() + QStringLiteral("/"));
        return refused.status == 503;
    }));
    EXPECT_EQ(json::parse(refused.body, nullptr, false).value("result", true), false) << refused.body;
    EXPECT_TRUE(waitFor([&] { return answers(service); }, 10000));

    // Eight open WebSockets fill their listener; a ninth connects only once
    // one of them has gone.
    std::vector<std::unique_ptr<WsClient>> sockets;
    for (int i = 0; i < 8; ++i) {
        sockets.push_back(std::make_unique<WsClient>(service));
        ASSERT_TRUE(sockets.back()->open(tabletUrl(token))) << i;
    }
    EXPECT_FALSE(WsClient(service).open(tabletUrl(token)));
    sockets[0]->socket.close();
    ASSERT_TRUE(waitFor([&] { return sockets[0]->disconnected; }));
    EXPECT_TRUE(waitFor([&] { return WsClient(service).open(tabletUrl(token)); }));
    for (size_t i = 1; i < sockets.size(); ++i)
        EXPECT_FALSE(sockets[i]->disconnected) << i;
}
