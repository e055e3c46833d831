// The demo service as its clients see it: HTTPS REST and GraphQL, the WSS
// relay, the log collector, the update feed and the control interface.
#include "support/DemoService.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <QWebSocket>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>

using testsupport::DemoService;
using testsupport::HttpResult;
using testsupport::waitFor;
using json = nlohmann::json;

namespace {

const QString kPost = QStringLiteral("POST");
const QString kGet = QStringLiteral("GET");
// A token whose header names its algorithm with a number: {"alg":1}.
const QString kNumericAlgToken = QStringLiteral("eyJhbGciOjF9.e30.AAAA");

json parse(const std::string& text) { return json::parse(text, nullptr, false); }

json claimsOf(const std::string& token)
{
    const QList<QByteArray> parts = QByteArray::fromStdString(token).split('.');
    if (parts.size() != 3)
        return nullptr;
    return parse(QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding).toStdString());
}

class DemoServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.started()) << service.startError().toStdString();
        stampToken = service.tokenFor(QStringLiteral("1001"));
        pointToken = service.tokenFor(QStringLiteral("2002"));
        ASSERT_FALSE(stampToken.isEmpty());
    }

    json call(const QString& path, const QString& token, const json& body)
    {
        const HttpResult reply = service.bearer(kPost, path, token, body.dump());
        EXPECT_TRUE(reply.ok) << reply.error;
        EXPECT_EQ(reply.status, 200) << path.toStdString() << " " << reply.body;
        return parse(reply.body);
    }

    json gql(const QString& token, const std::string& document)
    {
        return call(QStringLiteral("/v2/gql"), token, { { "query", document } });
    }

    json members(const QString& token, const std::string& ending)
    {
        return gql(token,
            "{shopMemberList(member_Phone_Endswith:\"" + ending
                + "\"){edges{node{memberAuth member{dbid no}phone isBenefit "
                  "lastCard{count card{count}}totalSave memo level}}}}");
    }

    std::string balance(const QString& token, const QString& shopId, const std::string& phone)
    {
        const json reply = call(QStringLiteral("/member/card/current"), token,
            { { "id", shopId.toStdString() }, { "member_phone", phone } });
        return reply.value("current2", std::string("?"));
    }

    DemoService service;
    QString stampToken;
    QString pointToken;
};

// A QWebSocket that trusts the service's CA and records what it receives.
struct WsClient {
    explicit WsClient(const DemoService& service)
    {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(service.caFile());
        socket.setSslConfiguration(ssl);
        QObject::connect(
            &socket, &QWebSocket::textMessageReceived, [this](const QString& text) { received << text; });
        QObject::connect(&socket, &QWebSocket::binaryMessageReceived,
            [this](const QByteArray& data) { receivedBinary << data; });
        QObject::connect(
            &socket, &QWebSocket::pong, [this](quint64, const QByteArray& payload) { pongs << payload; });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { disconnected = true; });
    }
    bool open(const QString& url)
    {
        socket.open(QUrl(url));
        waitFor([this] {
            return socket.state() == QAbstractSocket::ConnectedState || disconnected
                || socket.error() != QAbstractSocket::UnknownSocketError;
        });
        return socket.state() == QAbstractSocket::ConnectedState;
    }
    QWebSocket socket;
    QStringList received;
    QList<QByteArray> receivedBinary;
    QList<QByteArray> pongs;
    bool disconnected = false;
};

// A TLS connection to a listener that writes whatever a test gives it.
struct RawTls {
    RawTls(const DemoService& service, int port)
    {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(service.caFile());
        socket.setSslConfiguration(ssl);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
        encrypted = socket.waitForEncrypted(5000);
    }
    // Sends the WebSocket upgrade request and waits for the status line.
    QByteArray upgrade(const QString& pathAndQuery)
    {
        socket.write("GET " + pathAndQuery.toUtf8()
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QByteArray head;
        waitFor([&] {
            head += socket.readAll();
            return head.contains("\r\n\r\n") || socket.state() != QAbstractSocket::ConnectedState;
        });
        return head.left(head.indexOf("\r\n"));
    }
    QSslSocket socket;
    bool encrypted = false;
};

} // namespace

TEST_F(DemoServiceTest, SignInWithSmsCodeGivesAYearLongTokenForTheShop)
{
    struct Case {
        const char* path;
        const char* phone;
        bool accepted;
    };
    const Case smsCases[] = {
        { "/shops/login_sms_send", "010-1111-2222", true },
        { "/shops/login_sms_send_subid", "010-5555-6666", true },
        { "/shops/login_sms_send_subid", "010-1111-2222", false }, // owner is no sub-admin
        { "/shops/login_sms_send", "010-1234-0000", false },
    };
    for (const auto& c : smsCases) {
        const HttpResult reply
            = service.https(kPost, QLatin1String(c.path), json { { "phone", c.phone } }.dump());
        const json body = parse(reply.body);
        EXPECT_EQ(body["result"], c.accepted) << c.path << " " << c.phone;
        if (!c.accepted) {
            EXPECT_FALSE(body.value("msg", std::string()).empty());
        }
    }

    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const char* query :
        { "phone=01011112222&auth=1234&is_sub=0", "phone=01055556666&auth=1234&is_sub=1" }) {
        const json reply
            = parse(service.https(kGet, QStringLiteral("/v2/jauth/shop/auth?") + QLatin1String(query)).body);
        ASSERT_EQ(reply["result"], true) << query;
        const json claims = claimsOf(reply["token"]);
        EXPECT_EQ(claims["id"], 1001);
        EXPECT_NEAR(double(claims["exp"].get<qint64>() - now), 365.0 * 86400, 120.0);
    }
    for (const char* query : { "phone=01011112222&auth=9999&is_sub=0", "phone=01011112222&auth=1234&is_sub=1",
             "phone=01099998888&auth=1234&is_sub=0" }) {
        const json reply
            = parse(service.https(kGet, QStringLiteral("/v2/jauth/shop/auth?") + QLatin1String(query)).body);
        EXPECT_EQ(reply["result"], false) << query;
        EXPECT_FALSE(reply.value("msg", std::string()).empty()) << query;
    }
}

TEST_F(DemoServiceTest, BearerEndpointsRefuseBadTokensWith401AndJson)
{
    service.reset();
    const QString valid = stampToken;
    QString wrongSignature = valid;
    // A full character of the signature (the last one also holds padding bits).
    const qsizetype changed = wrongSignature.size() - 2;
    wrongSignature[changed] = wrongSignature[changed] == u'A' ? u'B' : u'A';
    const QString expired
        = service.mintToken(QStringLiteral("1001"), QDateTime::currentSecsSinceEpoch() - 10);
    const QString unknownShop = service.tokenFor(QStringLiteral("9999"));
    const QString tokens[] = { QString(), QStringLiteral("not-a-token"), QStringLiteral("a.b.c"),
        wrongSignature, expired, unknownShop, kNumericAlgToken };
    const char* paths[] = { "/api/save", "/member/card/current", "/shop_card/point_use",
        "/shop_card/stamp_use", "/shop_card/use_benefit", "/open/member/card/benefit", "/shop/add_memo",
        "/shop_card/log", "/v2/gql" };
    for (const QString& token : tokens) {
        QStringList headers;
        if (!token.isEmpty())
            headers << QStringLiteral("Authorization: Bearer ") + token;
        for (const char* path : paths) {
            const HttpResult reply
                = service.https(kPost, QLatin1String(path), R"({"query":"{shopMe{isPoint}}"})", headers);
            EXPECT_EQ(reply.status, 401) << path << " token " << token.toStdString();
            const json body = parse(reply.body);
            if (QLatin1String(path) == QLatin1String("/v2/gql")) {
                EXPECT_TRUE(body.contains("errors")) << reply.body;
            } else {
                EXPECT_EQ(body["result"], false) << path << " " << reply.body;
            }
        }
        const HttpResult get
            = service.https(kGet, QStringLiteral("/member/pos_info?phone=01012345678&id=1001"), {}, headers);
        EXPECT_EQ(get.status, 401);
        EXPECT_EQ(service.https(kGet, QStringLiteral("/v2/jauth/refresh"), {}, headers).status, 401);
    }
    // No body of what was refused is kept, nor anything sent to an unknown
    // address; no state changed through a refused save.
    service.https(kPost, QStringLiteral("/no/such/address"), R"({"secret":1})");
    const json journaled = service.journal()["requests"];
    EXPECT_EQ(journaled.size(), std::size(tokens) * (std::size(paths) + 2));
    for (const json& entry : journaled) {
        EXPECT_EQ(entry["body"], "") << entry.dump();
        EXPECT_EQ(entry["refused"], true) << entry.dump();
    }
    EXPECT_EQ(balance(valid, QStringLiteral("1001"), "01012345678"), "12");
}

TEST_F(DemoServiceTest, RefreshSignsANewTokenForTheSameShop)
{
    const QString nearExpiry
        = service.mintToken(QStringLiteral("2002"), QDateTime::currentSecsSinceEpoch() + 86400);
    const HttpResult reply = service.https(kGet, QStringLiteral("/v2/jauth/refresh"), {},
        { QStringLiteral("Authorization: Bearer ") + nearExpiry });
    const json body = parse(reply.body);
    ASSERT_EQ(body["result"], true) << reply.body;
    const std::string renewed = body["token"];
    EXPECT_EQ(claimsOf(renewed)["id"], 2002);
    EXPECT_GT(claimsOf(renewed)["exp"].get<qint64>(), QDateTime::currentSecsSinceEpoch() + 300 * 86400);
    EXPECT_EQ(balance(QString::fromStdString(renewed), QStringLiteral("2002"), "01012345678"), "1500");
}

TEST_F(DemoServiceTest, ShopMeDescribesEachDemoShop)
{
    const std::string query
        = "{shopMe{isPoint lastCard option card{option}levels{edges{node{pk name percent}}}}}";
    const json stamp = gql(stampToken, query)["data"]["shopMe"];
    EXPECT_NE(stamp["isPoint"], "A_1");
    EXPECT_FALSE(stamp["lastCard"].is_null());
    const json options = parse(stamp["option"]);
    EXPECT_EQ(options["detail_staff"].size(), 2u);
    EXPECT_EQ(
        stamp["levels"]["edges"][1]["node"], json({ { "pk", "12" }, { "name", "VIP" }, { "percent", 2 } }));

    const json point = gql(pointToken, query)["data"]["shopMe"];
    EXPECT_EQ(point["isPoint"], "A_1");
    const json cardOption = parse(point["card"]["option"]);
    EXPECT_EQ(cardOption["percent"], 5);
    EXPECT_EQ(cardOption["ceil"], true);

    const json bare = gql(service.tokenFor(QStringLiteral("3003")), query)["data"]["shopMe"];
    EXPECT_TRUE(bare["levels"].is_null());
    const json bareOptions = parse(bare["option"]);
    EXPECT_TRUE(bareOptions.is_object());
    EXPECT_FALSE(bareOptions.contains("detail_option"));
    EXPECT_FALSE(bareOptions.contains("detail_staff"));

    const json noCard = gql(service.tokenFor(QStringLiteral("4004")), query)["data"]["shopMe"];
    ASSERT_TRUE(noCard.contains("lastCard"));
    EXPECT_TRUE(noCard["lastCard"].is_null());
}

TEST_F(DemoServiceTest, MemberSearchNoticesAndGraphQlErrors)
{
    const json found = members(stampToken, "5678")["data"]["shopMemberList"]["edges"];
    ASSERT_EQ(found.size(), 2u);
    const json first = found[0]["node"];
    EXPECT_EQ(first["memberAuth"], "1");
    EXPECT_EQ(first["member"]["dbid"], "70001");
    EXPECT_EQ(first["isBenefit"], true);
    EXPECT_EQ(first["lastCard"], json({ { "count", 12 }, { "card", { { "count", 10 } } } }));
    EXPECT_EQ(first["level"], "VIP");
    const json second = found[1]["node"];
    EXPECT_TRUE(second["level"].is_null());
    EXPECT_GT(QString::fromStdString(second["memo"]).size(), 68);
    EXPECT_EQ(second["isBenefit"], false);

    EXPECT_TRUE(members(stampToken, "0000")["data"]["shopMemberList"]["edges"].empty());
    // A quote in the search text is GraphQL string content, not syntax.
    const json quoted = members(stampToken, "56\\\"78");
    EXPECT_FALSE(quoted.contains("errors")) << quoted.dump();

    const json notice
        = gql(stampToken, "{noticeList(type:9,first:1){edges{node{no title content createdAt}}}}");
    const json edges = notice["data"]["noticeList"]["edges"];
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0]["node"]["no"], 3);
    EXPECT_NE(edges[0]["node"]["content"].get<std::string>().find("<b>"), std::string::npos);

    for (const char* bad : { "{shopMe{isPoint nosuchfield}}", "{nosuchroot{id}}", "{shopMe{isPoint",
             "mutation{shopMe{isPoint}}", "{shopMe}" }) {
        const json reply = gql(stampToken, bad);
        EXPECT_TRUE(reply.contains("errors")) << bad;
        EXPECT_FALSE(reply["errors"][0].value("message", std::string()).empty()) << bad;
    }
    const HttpResult notJson = service.bearer(kPost, QStringLiteral("/v2/gql"), stampToken, "query=1");
    EXPECT_EQ(notJson.status, 400);
    EXPECT_TRUE(parse(notJson.body).contains("errors"));
}

TEST_F(DemoServiceTest, PublishedNoticesReplaceByNumberAndBadBodiesAreRefused)
{
    const auto newest = [this] {
        return gql(stampToken, "{noticeList(type:9,first:1){edges{node{no content}}}}")["data"]["noticeList"]
                                                                                       ["edges"][0]["node"];
    };
    EXPECT_EQ(
        service.control(kPost, QStringLiteral("/control/notice"), { { "no", 12 }, { "content", "<b>a</b>" } })
            .value("result", false),
        true);
    EXPECT_EQ(newest(), json({ { "no", 12 }, { "content", "<b>a</b>" } }));
    service.control(kPost, QStringLiteral("/control/notice"), { { "no", 12 }, { "content", "b" } });
    service.control(kPost, QStringLiteral("/control/notice"), { { "no", 40 }, { "type", 1 } });
    EXPECT_EQ(newest(), json({ { "no", 12 }, { "content", "b" } }));
    for (const json& bad : { json::object(), json({ { "no", "12" } }),
             json({ { "no", 12 }, { "type", "9" } }), json({ { "no", 12 }, { "content", 5 } }) }) {
        SCOPED_TRACE(bad.dump());
        const HttpResult r
            = testsupport::httpCall(kPost, service.logUrl() + QStringLiteral("/control/notice"), bad.dump());
        EXPECT_EQ(r.status, 400);
    }
}

TEST_F(DemoServiceTest, SavesAndUsesChangeBalancesHistoriesAndTheSaveLog)
{
    const QString stamp = QStringLiteral("1001");
    const json save = { { "type", "phone" }, { "phone", "01012345678" }, { "sex", "girl" },
        { "age", "age30" }, { "level_id", "12" }, { "staff", "김민지" }, { "memo", "포장" }, { "price", "0" },
        { "point", "2" } };
    EXPECT_EQ(call(QStringLiteral("/api/save"), stampToken, save)["result"], true);
    EXPECT_EQ(balance(stampToken, stamp, "01012345678"), "14");

    const json history = call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "70001" } });
    EXPECT_EQ(history["list"][0]["point2"], "+2");
    EXPECT_EQ(history["list"][0]["member_phone"], "01012345678");
    EXPECT_EQ(history["list"][0]["content"], "적립");

    const json log = call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "" } });
    const json newest = log["list"][0];
    for (const char* field : { "save_time", "login_id", "staff", "member_phone", "content", "memo", "point" })
        EXPECT_TRUE(newest[field].is_string()) << field;
    EXPECT_TRUE(newest["is_term"].is_boolean());
    EXPECT_EQ(newest["staff"], "김민지");
    EXPECT_EQ(newest["memo"], "포장");
    EXPECT_EQ(newest["point"], "2");
    EXPECT_EQ(newest["login_id"], "010-1111-2222");

    const json tooMany = call(QStringLiteral("/shop_card/stamp_use"), stampToken,
        { { "type", "phone" }, { "member_phone", "01012345678" }, { "point", "15" } });
    EXPECT_EQ(tooMany["result"], false);
    EXPECT_NE(tooMany.value("msg", std::string()).find("부족"), std::string::npos);
    EXPECT_EQ(call(QStringLiteral("/shop_card/stamp_use"), stampToken,
                  { { "type", "phone" }, { "member_phone", "01012345678" }, { "point", "4" } })["result"],
        true);
    EXPECT_EQ(balance(stampToken, stamp, "01012345678"), "10");

    // A first save registers the member.
    json newcomer = save;
    newcomer["phone"] = "01077776666";
    newcomer["point"] = "1";
    EXPECT_EQ(call(QStringLiteral("/api/save"), stampToken, newcomer)["result"], true);
    EXPECT_EQ(members(stampToken, "76666")["data"]["shopMemberList"]["edges"].size(), 1u);

    const QString point = QStringLiteral("2002");
    json pointSave = save;
    pointSave["point"] = "75";
    pointSave["price"] = "1500";
    EXPECT_EQ(call(QStringLiteral("/api/save"), pointToken, pointSave)["result"], true);
    EXPECT_EQ(balance(pointToken, point, "01012345678"), "1575");
    const json overdraw = call(QStringLiteral("/shop_card/point_use"), pointToken,
        { { "type", "phone" }, { "member_phone", "01012345678" }, { "price", "0" }, { "point", "2000" } });
    EXPECT_EQ(overdraw["result"], false);
    EXPECT_NE(overdraw.value("msg", std::string()).find("부족"), std::string::npos);
    EXPECT_EQ(balance(pointToken, point, "01012345678"), "1575");

    for (const char* badCount : { "0", "-3", "abc", "", "1.5", "9999999999" }) {
        json bad = save;
        bad["point"] = badCount;
        EXPECT_EQ(call(QStringLiteral("/api/save"), stampToken, bad)["result"], false) << badCount;
    }
}

TEST_F(DemoServiceTest, BenefitsMemoAndMemberInfo)
{
    const json list = call(QStringLiteral("/open/member/card/benefit"), stampToken,
        { { "shop", "1001" }, { "phone", "01012345678" } });
    ASSERT_EQ(list["list"].size(), 3u);
    const json benefit = list["list"][0];
    for (const char* field : { "cards_id", "memcards_id", "name", "count" })
        EXPECT_TRUE(benefit[field].is_string()) << field;

    const json use = { { "phone", " 01012345678" }, { "card_no", benefit["cards_id"] },
        { "member_card_id", benefit["memcards_id"] }, { "count", benefit["count"] } };
    EXPECT_EQ(call(QStringLiteral("/shop_card/use_benefit"), stampToken, use)["result"], true);
    // 12 - 10 stamps left on the coffee card: only the dessert card's benefit remains.
    EXPECT_EQ(call(QStringLiteral("/open/member/card/benefit"), stampToken,
                  { { "shop", "1001" }, { "phone", "01012345678" } })["list"]
                  .size(),
        1u);
    const json again = call(QStringLiteral("/shop_card/use_benefit"), stampToken, use);
    EXPECT_EQ(again["result"], false);
    EXPECT_FALSE(again.value("msg", std::string()).empty());

    const std::string memo = "따옴표 \"포함\" 메모\\";
    EXPECT_EQ(call(QStringLiteral("/shop/add_memo"), stampToken,
                  { { "member_id", "70002" }, { "memo", memo } })["result"],
        true);
    EXPECT_EQ(members(stampToken, "98765678")["data"]["shopMemberList"]["edges"][0]["node"]["memo"], memo);
    EXPECT_EQ(call(QStringLiteral("/shop/add_memo"), stampToken,
                  { { "member_id", "70002" }, { "memo", std::string(101, 'x') } })["result"],
        false);
    EXPECT_EQ(call(QStringLiteral("/shop/add_memo"), stampToken,
                  { { "member_id", "99999" }, { "memo", "x" } })["result"],
        false);

    const json withLevel = parse(
        service.bearer(kGet, QStringLiteral("/member/pos_info?phone=01012345678&id=1001"), stampToken).body);
    EXPECT_EQ(withLevel["age"], "age30");
    EXPECT_EQ(withLevel["sex"], "girl");
    EXPECT_EQ(withLevel["level_id"], "12");
    EXPECT_EQ(withLevel["level_percent"], 2);
    const json noLevel = parse(
        service.bearer(kGet, QStringLiteral("/member/pos_info?phone=01098765678&id=1001"), stampToken).body);
    EXPECT_EQ(noLevel["result"], true);
    EXPECT_FALSE(noLevel.contains("level_id"));
    const json stranger = parse(
        service.bearer(kGet, QStringLiteral("/member/pos_info?phone=01000000000&id=1001"), stampToken).body);
    EXPECT_EQ(stranger["result"], false);
}

TEST_F(DemoServiceTest, ChunkedBodiesAndHangulArriveIntact)
{
    const std::string body = json { { "type", "phone" }, { "phone", "01012345678" }, { "sex", "" },
        { "age", "" }, { "level_id", "" }, { "staff", "박서준" }, { "memo", "한글 메모 ✓" }, { "price", "0" },
        { "point", "1" } }.dump();
    const HttpResult reply = service.https(kPost, QStringLiteral("/api/save"), body,
        { QStringLiteral("Authorization: Bearer ") + stampToken },
        /*chunked=*/true);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(parse(reply.body)["result"], true);

    const json requests = service.journal()["requests"];
    const json last = requests.back();
    EXPECT_EQ(last["headers"].value("transfer-encoding", std::string()), "chunked");
    EXPECT_EQ(last["body"], body);
    const json log = call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "" } });
    EXPECT_EQ(log["list"][0]["memo"], "한글 메모 ✓");
    EXPECT_EQ(log["list"][0]["staff"], "박서준");
}

TEST_F(DemoServiceTest, FaultsApplyToTheNamedPathForCountRequests)
{
    const std::string body = R"({"id":"1001","member_phone":"01012345678"})";
    const QString path = QStringLiteral("/member/card/current");

    service.fault(
        path, QStringLiteral("status"), 2, 503, QStringLiteral(R"({"result":false,"msg":"점검 중"})"));
    for (int i = 0; i < 2; ++i) {
        const HttpResult reply = service.bearer(kPost, path, stampToken, body);
        EXPECT_EQ(reply.status, 503);
        EXPECT_EQ(parse(reply.body)["msg"], "점검 중");
    }
    EXPECT_EQ(service.bearer(kPost, path, stampToken, body).status, 200);

    service.fault(path, QStringLiteral("status"));
    const HttpResult defaultBody = service.bearer(kPost, path, stampToken, body);
    EXPECT_EQ(defaultBody.status, 500);
    EXPECT_EQ(parse(defaultBody.body), json({ { "result", false }, { "msg", "서버 오류" } }));

    service.fault(path, QStringLiteral("empty"));
    const HttpResult empty = service.bearer(kPost, path, stampToken, body);
    EXPECT_EQ(empty.status, 200);
    EXPECT_TRUE(empty.body.empty());

    service.fault(QStringLiteral("/v2/gql"), QStringLiteral("malformed"));
    EXPECT_EQ(
        service.bearer(kPost, QStringLiteral("/v2/gql"), stampToken, R"({"query":"{shopMe{isPoint}}"})").body,
        R"({"result":)");

    // A delayed answer misses a client that gives up early, and reaches one that waits.
    const QStringList auth = { QStringLiteral("Authorization: Bearer ") + stampToken };
    service.fault(path, QStringLiteral("delay"), 1, 500, {}, 3000);
    EXPECT_FALSE(
        testsupport::httpCall(kPost, service.serviceUrl() + path, body, auth, service.caFile(), false, 1000)
            .ok);
    service.fault(path, QStringLiteral("delay"), 1, 500, {}, 200);
    const HttpResult delayed = service.bearer(kPost, path, stampToken, body);
    EXPECT_EQ(parse(delayed.body)["current2"], "12");

    service.fault(path, QStringLiteral("hang"), 1, 500, {}, 300);
    const HttpResult hung = service.bearer(kPost, path, stampToken, body);
    EXPECT_FALSE(hung.ok); // closed without any reply

    service.fault(QStringLiteral("/api/log"), QStringLiteral("status"), 1, 502);
    EXPECT_EQ(testsupport::httpCall(kPost, service.logUrl() + QStringLiteral("/api/log"), "a=1").status, 502);

    // Faults are consumed: everything answers normally again.
    EXPECT_EQ(service.bearer(kPost, path, stampToken, body).status, 200);

    for (const json& bad :
        { json { { "path", "/api/save" }, { "kind", "explode" } }, json { { "kind", "status" } },
            json { { "path", "/api/save" }, { "kind", "status" }, { "count", 0 } } }) {
        const HttpResult reply
            = testsupport::httpCall(kPost, service.logUrl() + QStringLiteral("/control/fault"), bad.dump());
        EXPECT_EQ(reply.status, 400) << bad.dump();
    }
}

TEST_F(DemoServiceTest, JournalKeepsRequestsAndReportsInOrder)
{
    service.reset();
    service.https(kGet, QStringLiteral("/v2/jauth/shop/auth?phone=01011112222&auth=1234&is_sub=0"));
    service.bearer(kPost, QStringLiteral("/shop_card/log"), stampToken, R"({"member_id":""})");
    const std::string form
        = "class=PunchlyPos2&mode=info&shop_id=1001&winos=Debian%20GNU%2FLinux%2012&appver=2.0.0.0"
          "&method=Exception&msg=HTTPS_GET%3A%20url%20%3D%20x%2C%0A%ED%95%9C%EA%B8%80+%2B";
    const HttpResult logged = testsupport::httpCall(kPost, service.logUrl() + QStringLiteral("/api/log"),
        form, { QStringLiteral("Content-Type: application/x-www-form-urlencoded") });
    EXPECT_EQ(logged.status, 200);

    const json journal = service.journal();
    const json requests = journal["requests"];
    ASSERT_EQ(requests.size(), 2u) << "control requests are not journaled";
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["path"], "/v2/jauth/shop/auth");
    EXPECT_EQ(requests[0]["query"], "phone=01011112222&auth=1234&is_sub=0");
    EXPECT_EQ(requests[1]["path"], "/shop_card/log");
    EXPECT_EQ(requests[1]["headers"]["authorization"], "Bearer " + stampToken.toStdString());
    EXPECT_EQ(requests[1]["body"], R"({"member_id":""})");

    ASSERT_EQ(journal["logs"].size(), 1u);
    const json report = journal["logs"][0];
    EXPECT_EQ(report["raw"], form);
    const json expected = json::array({ { "class", "PunchlyPos2" }, { "mode", "info" }, { "shop_id", "1001" },
        { "winos", "Debian GNU/Linux 12" }, { "appver", "2.0.0.0" }, { "method", "Exception" },
        { "msg", "HTTPS_GET: url = x,\n한글 +" } });
    EXPECT_EQ(report["fields"], expected);

    service.reset();
    const json cleared = service.journal();
    EXPECT_TRUE(cleared["requests"].empty());
    EXPECT_TRUE(cleared["logs"].empty());
}

TEST_F(DemoServiceTest, ResetRestoresTheSeed)
{
    call(QStringLiteral("/api/save"), stampToken,
        { { "type", "phone" }, { "phone", "01012345678" }, { "point", "5" } });
    service.fault(QStringLiteral("/member/card/current"), QStringLiteral("status"), 5);
    service.control(kPost, QStringLiteral("/control/ws"), { { "action", "refuse" } });
    service.reset();
    EXPECT_EQ(balance(stampToken, QStringLiteral("1001"), "01012345678"), "12");
    WsClient shop(service);
    EXPECT_TRUE(shop.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop&token=") + stampToken));
}

TEST_F(DemoServiceTest, SaveLogOfAnyLengthOnRequest)
{
    const json filled = service.control(
        kPost, QStringLiteral("/control/savelog"), { { "shop_id", "1001" }, { "count", 2500 } });
    EXPECT_EQ(filled["count"], 2500);
    const json log = call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "" } });
    ASSERT_EQ(log["list"].size(), 2500u);
    const json& newest = log["list"][0];
    for (const char* field : { "save_time", "login_id", "staff", "member_phone", "content", "memo", "point" })
        EXPECT_TRUE(newest[field].is_string()) << field;
    EXPECT_TRUE(newest["is_term"].is_boolean());
    EXPECT_GT(newest["save_time"].get<std::string>(), log["list"][2499]["save_time"].get<std::string>());
    EXPECT_EQ(log["list"][2499]["login_id"], "010-1111-2222");
    EXPECT_EQ(log["list"][2499]["member_phone"].get<std::string>().size(), 11u);

    EXPECT_EQ(service.control(kPost, QStringLiteral("/control/savelog"),
                  { { "shop_id", "1001" }, { "count", 0 } })["count"],
        0);
    EXPECT_TRUE(call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "" } })["list"].empty());
    for (const json& bad : { json { { "shop_id", "1001" }, { "count", -1 } },
             json { { "shop_id", "1001" }, { "count", 100001 } },
             json { { "shop_id", "1001" }, { "count", "5" } }, json { { "count", 5 } },
             json { { "shop_id", "9999" }, { "count", 5 } } })
        EXPECT_EQ(service.control(kPost, QStringLiteral("/control/savelog"), bad)["result"], false)
            << bad.dump();
    service.reset();
    EXPECT_EQ(call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "" } })["list"].size(), 3u);
}

TEST_F(DemoServiceTest, StoreLoginPageAndUpdateFeed)
{
    const HttpResult page = service.https(kGet, QStringLiteral("/store/login?token=") + stampToken);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("펀칠리 카페"), std::string::npos);
    EXPECT_EQ(service.https(kGet, QStringLiteral("/store/login?token=bad")).status, 401);
    EXPECT_EQ(service.https(kGet, QStringLiteral("/store/login?token=") + kNumericAlgToken).status, 401);

    const HttpResult feed = testsupport::httpCall(kGet, service.updateFeedUrl());
    ASSERT_EQ(feed.status, 200);
    QXmlStreamReader xml(QByteArray::fromStdString(feed.body));
    QStringList versions;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("enclosure"))
            versions << xml.attributes().value(QStringLiteral("sparkle:version")).toString();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(versions.value(0), QStringLiteral("2.0.0.0"));
    for (const QString& version : versions)
        EXPECT_LE(QVersionNumber::fromString(version), QVersionNumber({ 2, 0, 0, 0 }));

    // The feed names its own address from the Host header, never copying markup.
    const HttpResult odd
        = testsupport::httpCall(kGet, service.updateFeedUrl(), {}, { QStringLiteral("Host: a\"><b x=\"") });
    QXmlStreamReader oddXml(QByteArray::fromStdString(odd.body));
    while (!oddXml.atEnd())
        oddXml.readNext();
    EXPECT_FALSE(oddXml.hasError()) << odd.body;
}

TEST_F(DemoServiceTest, WebSocketRelaysBetweenShopAndTablet)
{
    const QString query = QStringLiteral("&token=") + stampToken;
    WsClient shop(service), tablet(service), otherShop(service);
    ASSERT_TRUE(shop.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop") + query));
    ASSERT_TRUE(tablet.open(service.wsUrl() + QStringLiteral("/ws/tablet/?type=tablet") + query));
    ASSERT_TRUE(otherShop.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop&token=") + pointToken));

    const QString fromTablet
        = QStringLiteral(R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"2"})");
    tablet.socket.sendTextMessage(fromTablet);
    ASSERT_TRUE(waitFor([&] { return !shop.received.isEmpty(); }));
    EXPECT_EQ(shop.received.value(0), fromTablet);

    const QString fromShop
        = QStringLiteral(R"({"type":"shop_send","phone":"01012345678","point":"2","is_save":true})");
    shop.socket.sendTextMessage(fromShop);
    shop.socket.sendBinaryMessage(QStringLiteral(R"({"type":"shop_send","cmd":"temp_cancel"})").toUtf8());
    ASSERT_TRUE(waitFor([&] { return tablet.received.size() == 1 && tablet.receivedBinary.size() == 1; }));
    EXPECT_EQ(tablet.received.value(0), fromShop);
    EXPECT_EQ(tablet.receivedBinary.value(0), QByteArray(R"({"type":"shop_send","cmd":"temp_cancel"})"));

    const json sent = service.control(kPost, QStringLiteral("/control/ws/send"),
        { { "shop_id", "1001" }, { "message", { { "cmd", "error" }, { "msg", "오류" } } } });
    EXPECT_EQ(sent["sent"], 1);
    ASSERT_TRUE(waitFor([&] { return shop.received.size() == 2; }));
    EXPECT_EQ(parse(shop.received.value(1).toStdString()), json({ { "cmd", "error" }, { "msg", "오류" } }));
    EXPECT_TRUE(otherShop.received.isEmpty());

    const json ws = service.journal()["ws"];
    ASSERT_EQ(ws.size(), 4u);
    EXPECT_EQ(ws[0], json({ { "dir", "out" }, { "shop_id", "1001" }, { "text", fromTablet.toStdString() } }));
    EXPECT_EQ(ws[1]["dir"], "in");
    EXPECT_EQ(ws[1]["text"], fromShop.toStdString());
    EXPECT_EQ(ws[3]["dir"], "out");

    EXPECT_EQ(service.control(kPost, QStringLiteral("/control/ws"), { { "action", "drop" } })["dropped"], 2);
    EXPECT_TRUE(waitFor([&] { return shop.disconnected && otherShop.disconnected; }));
    EXPECT_FALSE(tablet.disconnected);
}

TEST_F(DemoServiceTest, WebSocketHandshakeRefusals)
{
    const QString expired = service.mintToken(QStringLiteral("1001"), QDateTime::currentSecsSinceEpoch() - 1);
    const QString base = service.wsUrl();
    for (const QString& url : { base + QStringLiteral("/ws/shop/?type=shop&token="),
             base + QStringLiteral("/ws/shop/?type=shop&token=abc"),
             base + QStringLiteral("/ws/shop/?type=shop&token=") + expired,
             base + QStringLiteral("/ws/shop/?type=shop&token=") + kNumericAlgToken,
             base + QStringLiteral("/ws/tablet/?type=tablet&token=") + kNumericAlgToken,
             base + QStringLiteral("/ws/other/?type=shop&token=") + stampToken }) {
        WsClient client(service);
        EXPECT_FALSE(client.open(url)) << url.toStdString();
    }

    service.control(kPost, QStringLiteral("/control/ws"), { { "action", "refuse" } });
    WsClient refused(service);
    EXPECT_FALSE(refused.open(base + QStringLiteral("/ws/shop/?type=shop&token=") + stampToken));
    WsClient tablet(service);
    EXPECT_TRUE(tablet.open(base + QStringLiteral("/ws/tablet/?type=tablet&token=") + stampToken));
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
    EXPECT_EQ(shop.pongs.value(0), QByteArray("heart-beat"));

    // A binary message of the tablet reaches the program as a binary message.
    const QByteArray fromTablet = R"({"cmd":"temp_finish","type":"member_send"})";
    tablet.socket.sendBinaryMessage(fromTablet);
    ASSERT_TRUE(waitFor([&] { return !shop.receivedBinary.isEmpty(); }));
    EXPECT_EQ(shop.receivedBinary.value(0), fromTablet);
    EXPECT_TRUE(shop.received.isEmpty());

    // The control interface sends a message as written: member order, numbers, Hangul.
    const QString send = service.logUrl() + QStringLiteral("/control/ws/send");
    const std::string message
        = R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678",)"
          R"("list":[{"cards_id":"501","memcards_id":"9001","count":10,"name":"아메리카노 1잔"}]})";
    EXPECT_EQ(parse(testsupport::httpCall(kPost, send, R"({"shop_id":"1001","message":)" + message + "}")
                        .body)["sent"],
        1);
    ASSERT_TRUE(waitFor([&] { return !shop.received.isEmpty(); }));
    EXPECT_EQ(shop.received.value(0).toStdString(), message);

    const std::string asBinary
        = R"({"shop_id":"1001","binary":true,"message":"{\"cmd\":\"temp_cancel\",\"type\":\"member_send\"}"})";
    EXPECT_EQ(parse(testsupport::httpCall(kPost, send, asBinary).body)["sent"], 1);
    ASSERT_TRUE(waitFor([&] { return shop.receivedBinary.size() == 2; }));
    EXPECT_EQ(shop.receivedBinary.value(1), QByteArray(R"({"cmd":"temp_cancel","type":"member_send"})"));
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
    ASSERT_EQ(ws.size(), 4u);
    EXPECT_EQ(ws[0],
        json({ { "dir", "out" }, { "shop_id", "1001" }, { "text", fromTablet.toStdString() },
            { "binary", true } }));
    EXPECT_EQ(ws[1], json({ { "dir", "out" }, { "shop_id", "1001" }, { "text", message } }));
    EXPECT_EQ(ws[2]["binary"], true);
    EXPECT_EQ(ws[3], json({ { "dir", "in" }, { "shop_id", "1001" }, { "text", fromShop.toStdString() } }));
}

TEST_F(DemoServiceTest, BrokenClientsDoNotStopTheService)
{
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
        raw.abort();
        EXPECT_TRUE(answers()) << bytes.left(16).toStdString();
    }
    EXPECT_TRUE(service.journal()["logs"].empty());

    // HTTPS: a save cut off in its body, then a body over the limit.
    {
        RawTls raw(service, service.httpsPort());
        ASSERT_TRUE(raw.encrypted) << raw.socket.errorString().toStdString();
        raw.socket.write("POST /api/save HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n{\"phone\"");
        raw.socket.waitForBytesWritten(5000);
        raw.socket.abort();
    }
    const HttpResult huge
        = service.bearer(kPost, QStringLiteral("/api/save"), stampToken, std::string(2 * 1024 * 1024, ' '));
    EXPECT_EQ(huge.status, 413) << huge.error;
    EXPECT_EQ(parse(huge.body)["result"], false);
    EXPECT_TRUE(service.journal()["requests"].empty()) << "neither request was taken";

    // A body announced far over the limit is refused on its header, before
    // any of it is sent (nothing would answer if it were waited for).
    {
        RawTls raw(service, service.httpsPort());
        ASSERT_TRUE(raw.encrypted);
        raw.socket.write("POST /api/save HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + stampToken.toUtf8()
            + "\r\nContent-Length: 300000000\r\n\r\n{\"phone\"");
        QByteArray answer;
        EXPECT_TRUE(waitFor([&] {
            answer += raw.socket.readAll();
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
        RawTls raw(service, service.wssPort());
        ASSERT_TRUE(raw.encrypted);
        EXPECT_TRUE(raw.upgrade(shopPath).startsWith("HTTP/1.1 101"));
        raw.socket.write(QByteArray(64, '\xff')); // reserved bits set: no valid frame
        EXPECT_TRUE(waitFor([&] { return raw.socket.state() == QAbstractSocket::UnconnectedState; }));
    }
    WsClient big(service);
    ASSERT_TRUE(big.open(service.wsUrl() + shopPath));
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

TEST(DemoServiceOptions, StateFileKeepsChangesAcrossRunsAndSmsCodeIsConfigurable)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state.json"));
    const QStringList options
        = { QStringLiteral("--state"), state, QStringLiteral("--sms-code"), QStringLiteral("9876") };
    {
        DemoService first(options);
        ASSERT_TRUE(first.started()) << first.startError().toStdString();
        EXPECT_EQ(first.smsCode(), QStringLiteral("9876"));
        const json refused = parse(
            first.https(kGet, QStringLiteral("/v2/jauth/shop/auth?phone=01011112222&auth=1234&is_sub=0"))
                .body);
        EXPECT_EQ(refused["result"], false);
        const json memo = { { "member_id", "70001" }, { "memo", "다음 실행에도 남는 메모" } };
        EXPECT_EQ(parse(first
                            .bearer(kPost, QStringLiteral("/shop/add_memo"),
                                first.tokenFor(QStringLiteral("1001")), memo.dump())
                            .body)["result"],
            true);
    }
    {
        DemoService second(options);
        ASSERT_TRUE(second.started());
        const json state = second.control(kGet, QStringLiteral("/control/state"));
        bool found = false;
        for (const auto& member : state["members"])
            found = found || (member["dbid"] == "70001" && member["memo"] == "다음 실행에도 남는 메모");
        EXPECT_TRUE(found);
    }
    // An unreadable state file is set aside; the service starts from the seed.
    QFile broken(state);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("{\"shops\": [");
    broken.close();
    DemoService third(options);
    ASSERT_TRUE(third.started()) << third.startError().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("state.json.broken-*") }).size(), 1);
    const json seeded = third.control(kGet, QStringLiteral("/control/state"));
    EXPECT_EQ(seeded["members"][0]["memo"], "라떼는 오트밀크로");
}

TEST(DemoServiceOptions, StateFileOfWrongTypesIsSetAsideAndAFullDiskKeepsIt)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state.json"));
    const QStringList options = { QStringLiteral("--state"), state };
    const json memo = { { "member_id", "70001" }, { "memo", "디스크가 가득 찬 날" } };
    {
        DemoService first(options);
        ASSERT_TRUE(first.started()) << first.startError().toStdString();
    }
    QFile file(state);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    ASSERT_GT(saved.size(), 4096);
    {
        // Every write of the state file fails: the file keeps its content
        // byte for byte and the service goes on answering.
        DemoService full(options, 1024);
        ASSERT_TRUE(full.started()) << full.startError().toStdString();
        const HttpResult reply = full.bearer(
            kPost, QStringLiteral("/shop/add_memo"), full.tokenFor(QStringLiteral("1001")), memo.dump());
        EXPECT_EQ(parse(reply.body)["result"], true) << reply.body;
        EXPECT_TRUE(full.journal().is_object());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), saved);
        file.close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("state.json") });
    }

    // A member whose total is a text: the file is set aside at start, not
    // left to stop the service at the first save for that member.
    json doc = parse(saved.toStdString());
    for (auto& member : doc["members"]) {
        if (member["dbid"] == "70001")
            member["totalSave"] = "many";
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(doc.dump()));
    file.close();
    DemoService typed(options);
    ASSERT_TRUE(typed.started()) << typed.startError().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({ QStringLiteral("state.json.broken-*") }).size(), 1);
    const json save
        = { { "type", "phone" }, { "phone", "01012345678" }, { "sex", "girl" }, { "age", "age30" },
              { "level_id", "12" }, { "staff", "" }, { "memo", "" }, { "price", "0" }, { "point", "2" } };
    const HttpResult reply = typed.bearer(
        kPost, QStringLiteral("/api/save"), typed.tokenFor(QStringLiteral("1001")), save.dump());
    EXPECT_EQ(parse(reply.body)["result"], true) << reply.error << reply.body;
    EXPECT_TRUE(typed.journal().is_object());
}

TEST(DemoServiceOptions, AStateFileWithoutOptionalMembersKeepsTheServiceAnswering)
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state.json"));
    const QStringList options = { QStringLiteral("--state"), state };
    {
        DemoService first(options);
        ASSERT_TRUE(first.started()) << first.startError().toStdString();
    }
    // Hand-edited: no options, levels without keys, cards without numbers,
    // benefits without names, another shop's options a text.
    QFile file(state);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    json doc = parse(file.readAll().toStdString());
    file.close();
    for (auto& shop : doc["shops"]) {
        if (shop["id"] == "1001") {
            shop.erase("option");
            for (auto& level : shop["levels"])
                level.erase("pk");
            for (auto& card : shop["cards"]) {
                card.erase("cards_id");
                for (auto& benefit : card["benefits"])
                    benefit.erase("name");
            }
        } else if (shop["id"] == "3003") {
            shop["option"] = "직원 없음";
        }
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(doc.dump()));
    file.close();

    DemoService edited(options);
    ASSERT_TRUE(edited.started()) << edited.startError().toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({ QStringLiteral("state.json.broken-*") }).isEmpty());
    for (const char* shop : { "1001", "3003" }) {
        EXPECT_EQ(
            edited
                .control(kPost, QStringLiteral("/control/savelog"), { { "shop_id", shop }, { "count", 20 } })
                .value("result", false),
            true)
            << shop;
    }
    EXPECT_EQ(edited
                  .control(kPost, QStringLiteral("/control/members"),
                      { { "shop_id", "1001" }, { "count", 8 }, { "suffix", "1357" } })
                  .value("result", false),
        true);

    const QString token = edited.tokenFor(QStringLiteral("1001"));
    const json save = { { "type", "phone" }, { "phone", "01012345678" }, { "level_id", "12" },
        { "staff", "" }, { "memo", "" }, { "price", "0" }, { "point", "2" } };
    const HttpResult saved = edited.bearer(kPost, QStringLiteral("/api/save"), token, save.dump());
    EXPECT_EQ(parse(saved.body)["result"], true) << saved.error << saved.body;
    const json benefits = parse(edited
                                    .bearer(kPost, QStringLiteral("/open/member/card/benefit"), token,
                                        json({ { "shop", "1001" }, { "phone", "01012345678" } }).dump())
                                    .body);
    EXPECT_EQ(benefits["result"], true) << benefits.dump();
    const json info = parse(
        edited.bearer(kGet, QStringLiteral("/member/pos_info?phone=01012345678&id=1001"), token).body);
    EXPECT_EQ(info["result"], true) << info.dump();
    EXPECT_FALSE(info.contains("level_id")) << "no level has the member's key any more";
    const json found
        = parse(edited
                    .bearer(kPost, QStringLiteral("/v2/gql"), token,
                        json({ { "query",
                                 "{shopMemberList(member_Phone_Endswith:\"5678\"){edges{node{phone "
                                 "isBenefit lastCard{count} level}}}}" } })
                            .dump())
                    .body);
    EXPECT_EQ(found["data"]["shopMemberList"]["edges"].size(), 2u) << found.dump();
    EXPECT_TRUE(edited.journal().is_object()) << "the service still answers";
}
