// The demo service as its clients see it: HTTPS REST and GraphQL, the log
// collector, the update feed and the control interface.
#include "DemoServiceFixture.h"

#include <QDateTime>
#include <QVersionNumber>
#include <QXmlStreamReader>

using namespace demotest;
using testsupport::waitFor;

// Checks the demo service as its clients use it, through the fixture's service object: it sends
// HTTPS and GraphQL requests, posts to the control interface, injects faults, reads the journal
// and resets state. Helpers such as gql, call, members, balance and claimsOf wrap these calls and
// parse the JSON replies. Balances asserted here are seed values: 12 stamps for 01012345678 at
// shop 1001 and 1500 points at shop 2002. Many tests check both the reply and the state a request
// left behind, and every refusal must carry a readable JSON body. This first test signs in by SMS
// code and checks the token's shop and its roughly one-year expiry.
TEST_F(DemoServiceTest, SignInWithSmsCodeGivesAYearLongTokenForTheShop)
{
    // One SMS send attempt: the endpoint, the phone in the request body, and whether the service
    // should accept it.
    struct Case {
        const char* path;
        const char* phone;
        bool accepted;
    };
    // The sub-id endpoint accepts 010-5555-6666 but refuses the owner's number, and the last row
    // is a phone that belongs to no shop.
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
            // A refusal must carry a non-empty msg, because that is the text a client shows.
            EXPECT_FALSE(body.value("msg", std::string()).empty());
        }
    }

    // Taken before the requests, so the expiry check below measures from a time no later than the
    // signing.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The owner (is_sub=0) and the sub-admin (is_sub=1), both with code 1234, sign in to the same
    // shop, 1001.
    for (const char* query :
        { "phone=01011112222&auth=1234&is_sub=0", "phone=01055556666&auth=1234&is_sub=1" }) {
        const json reply
            = parse(service.https(kGet, QStringLiteral("/v2/jauth/shop/auth?") + QLatin1String(query)).body);
        ASSERT_EQ(reply["result"], true) << query;
        const json claims = claimsOf(reply["token"]);
        EXPECT_EQ(claims["id"], 1001);
        // One year is 365 × 86400 = 31,536,000 seconds; the 120-second tolerance covers the time
        // between reading now and the signing.
        EXPECT_NEAR(double(claims["exp"].get<qint64>() - now), 365.0 * 86400, 120.0);
    }
    // Refused cases: a wrong code, the owner's phone flagged as a sub-admin, and a phone
    // registered to no shop.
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
    // Clears the journal, so the count at the end covers only this test's requests.
    service.reset();
    const QString valid = stampToken;
    QString wrongSignature = valid;
    // A full character of the signature (the last one also holds padding bits).
    const qsizetype changed = wrongSignature.size() - 2;
    // Replaces the character with A or B, whichever it is not, so the signature always changes.
    wrongSignature[changed] = wrongSignature[changed] == u'A' ? u'B' : u'A';
    // Correctly signed, but ten seconds past its expiry.
    const QString expired
        = service.mintToken(QStringLiteral("1001"), QDateTime::currentSecsSinceEpoch() - 10);
    // A well-formed token for shop 9999, which the seed does not contain.
    const QString unknownShop = service.tokenFor(QStringLiteral("9999"));
    // The empty string stands for a request with no Authorization header at all.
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
            // GraphQL refusals answer with an errors array, and the REST paths answer with result
            // false.
            if (QLatin1String(path) == QLatin1String("/v2/gql")) {
                EXPECT_TRUE(body.contains("errors")) << reply.body;
            } else {
                EXPECT_EQ(body["result"], false) << path << " " << reply.body;
            }
        }
        // The GET endpoints make the same check, both the member lookup and the token refresh.
        const HttpResult get
            = service.https(kGet, QStringLiteral("/member/pos_info?phone=01012345678&id=1001"), {}, headers);
        EXPECT_EQ(get.status, 401);
        EXPECT_EQ(service.https(kGet, QStringLiteral("/v2/jauth/refresh"), {}, headers).status, 401);
    }
    // No body of what was refused is kept, nor anything sent to an unknown
    // address; no state changed through a refused save.
    service.https(kPost, QStringLiteral("/no/such/address"), R"({"secret":1})");
    const json journaled = service.journal()["requests"];
    // Seven tokens × (nine POST paths + two GETs) = 77 entries; the post to the unknown address
    // adds none.
    EXPECT_EQ(journaled.size(), std::size(tokens) * (std::size(paths) + 2));
    for (const json& entry : journaled) {
        EXPECT_EQ(entry["body"], "") << entry.dump();
        EXPECT_EQ(entry["refused"], true) << entry.dump();
    }
    // 12 is still the seeded stamp balance, so no refused /api/save changed anything.
    EXPECT_EQ(balance(valid, QStringLiteral("1001"), "01012345678"), "12");
}

TEST_F(DemoServiceTest, RefreshSignsANewTokenForTheSameShop)
{
    // Expires in one day; the refresh must return a token that is good for about a year.
    const QString nearExpiry
        = service.mintToken(QStringLiteral("2002"), QDateTime::currentSecsSinceEpoch() + 86400);
    const HttpResult reply = service.https(kGet, QStringLiteral("/v2/jauth/refresh"), {},
        { QStringLiteral("Authorization: Bearer ") + nearExpiry });
    const json body = parse(reply.body);
    ASSERT_EQ(body["result"], true) << reply.body;
    const std::string renewed = body["token"];
    EXPECT_EQ(claimsOf(renewed)["id"], 2002);
    // 300 days is a lower bound loose enough not to depend on the exact lifetime.
    EXPECT_GT(claimsOf(renewed)["exp"].get<qint64>(), QDateTime::currentSecsSinceEpoch() + 300 * 86400);
    // The renewed token works as a bearer; 1500 is shop 2002's seeded point balance.
    EXPECT_EQ(balance(QString::fromStdString(renewed), QStringLiteral("2002"), "01012345678"), "1500");
}

TEST_F(DemoServiceTest, ShopMeDescribesEachDemoShop)
{
    // One query asks for every shopMe field that the checks below compare across four shops.
    const std::string query
        = "{shopMe{isPoint lastCard option card{option}levels{edges{node{pk name percent}}}}}";
    const json stamp = gql(stampToken, query)["data"]["shopMe"];
    // Shop 1001 reports an isPoint other than the A_1 that shop 2002 reports.
    EXPECT_NE(stamp["isPoint"], "A_1");
    EXPECT_FALSE(stamp["lastCard"].is_null());
    // option arrives as a JSON string inside the GraphQL reply, so it is parsed a second time.
    const json options = parse(stamp["option"]);
    EXPECT_EQ(options["detail_staff"].size(), 2u);
    // Level edges keep the seed's order; the second one is VIP, with pk 12 and 2 percent.
    EXPECT_EQ(
        stamp["levels"]["edges"][1]["node"], json({ { "pk", "12" }, { "name", "VIP" }, { "percent", 2 } }));

    const json point = gql(pointToken, query)["data"]["shopMe"];
    EXPECT_EQ(point["isPoint"], "A_1");
    // The card's option is also a nested JSON string.
    const json cardOption = parse(point["card"]["option"]);
    EXPECT_EQ(cardOption["percent"], 5);
    EXPECT_EQ(cardOption["ceil"], true);

    // Shop 3003 has no levels: levels is null and option is an object without the detail keys.
    const json bare = gql(service.tokenFor(QStringLiteral("3003")), query)["data"]["shopMe"];
    EXPECT_TRUE(bare["levels"].is_null());
    const json bareOptions = parse(bare["option"]);
    EXPECT_TRUE(bareOptions.is_object());
    EXPECT_FALSE(bareOptions.contains("detail_option"));
    EXPECT_FALSE(bareOptions.contains("detail_staff"));

    const json noCard = gql(service.tokenFor(QStringLiteral("4004")), query)["data"]["shopMe"];
    // ASSERT stops the test before is_null could run on a key that is absent; the key must be
    // present and hold null.
    ASSERT_TRUE(noCard.contains("lastCard"));
    EXPECT_TRUE(noCard["lastCard"].is_null());
}

TEST_F(DemoServiceTest, MemberSearchNoticesAndGraphQlErrors)
{
    // Search text 5678 matches both shop 1001 members whose phones end in 5678.
    const json found = members(stampToken, "5678")["data"]["shopMemberList"]["edges"];
    ASSERT_EQ(found.size(), 2u);
    const json first = found[0]["node"];
    EXPECT_EQ(first["memberAuth"], "1");
    EXPECT_EQ(first["member"]["dbid"], "70001");
    EXPECT_EQ(first["isBenefit"], true);
    // The first member's last card has 12 stamps, on a card of 10.
    EXPECT_EQ(first["lastCard"], json({ { "count", 12 }, { "card", { { "count", 10 } } } }));
    EXPECT_EQ(first["level"], "VIP");
    const json second = found[1]["node"];
    EXPECT_TRUE(second["level"].is_null());
    // More than 68 UTF-16 units, so the long seeded memo comes back at full length.
    EXPECT_GT(QString::fromStdString(second["memo"]).size(), 68);
    EXPECT_EQ(second["isBenefit"], false);

    // A search with no match gives an empty edge list, not an error.
    EXPECT_TRUE(members(stampToken, "0000")["data"]["shopMemberList"]["edges"].empty());
    // A quote in the search text is GraphQL string content, not syntax.
    const json quoted = members(stampToken, "56\\\"78");
    EXPECT_FALSE(quoted.contains("errors")) << quoted.dump();

    const json notice
        = gql(stampToken, "{noticeList(type:9,first:1){edges{node{no title content createdAt}}}}");
    const json edges = notice["data"]["noticeList"]["edges"];
    ASSERT_EQ(edges.size(), 1u);
    // Number 3 is the newest seeded type 9 notice, and its content keeps raw HTML.
    EXPECT_EQ(edges[0]["node"]["no"], 3);
    EXPECT_NE(edges[0]["node"]["content"].get<std::string>().find("<b>"), std::string::npos);

    // An unknown field, an unknown root, an unclosed brace, a mutation, and an object field
    // without a selection must each give an errors entry with a message.
    for (const char* bad : { "{shopMe{isPoint nosuchfield}}", "{nosuchroot{id}}", "{shopMe{isPoint",
             "mutation{shopMe{isPoint}}", "{shopMe}" }) {
        const json reply = gql(stampToken, bad);
        EXPECT_TRUE(reply.contains("errors")) << bad;
        EXPECT_FALSE(reply["errors"][0].value("message", std::string()).empty()) << bad;
    }
    // A form-encoded body is not JSON, so the request fails with 400, still in GraphQL error
    // shape.
    const HttpResult notJson = service.bearer(kPost, QStringLiteral("/v2/gql"), stampToken, "query=1");
    EXPECT_EQ(notJson.status, 400);
    EXPECT_TRUE(parse(notJson.body).contains("errors"));
}

TEST_F(DemoServiceTest, PublishedNoticesReplaceByNumberAndBadBodiesAreRefused)
{
    // Reads the first entry of the type 9 notice list, which should be the notice most recently
    // published or replaced.
    const auto newest = [this] {
        return gql(stampToken, "{noticeList(type:9,first:1){edges{node{no content}}}}")["data"]["noticeList"]
                                                                                       ["edges"][0]["node"];
    };
    // value() falls back to false if the reply has no result key.
    EXPECT_EQ(
        service.control(kPost, QStringLiteral("/control/notice"), { { "no", 12 }, { "content", "<b>a</b>" } })
            .value("result", false),
        true);
    EXPECT_EQ(newest(), json({ { "no", 12 }, { "content", "<b>a</b>" } }));
    // Publishing number 12 again replaces its content instead of adding a second notice.
    service.control(kPost, QStringLiteral("/control/notice"), { { "no", 12 }, { "content", "b" } });
    // A type 1 notice stays out of the type 9 list, even with a higher number; number 12, sent
    // without a type, still appears under 9.
    service.control(kPost, QStringLiteral("/control/notice"), { { "no", 40 }, { "type", 1 } });
    EXPECT_EQ(newest(), json({ { "no", 12 }, { "content", "b" } }));
    // An empty object, no as a string, type as a string, and content as a number are each refused.
    for (const json& bad : { json::object(), json({ { "no", "12" } }),
             json({ { "no", 12 }, { "type", "9" } }), json({ { "no", 12 }, { "content", 5 } }) }) {
        SCOPED_TRACE(bad.dump());
        // Sent with httpCall to the log listener instead of control(), so that the HTTP status can
        // be read.
        const HttpResult r
            = testsupport::httpCall(kPost, service.logUrl() + QStringLiteral("/control/notice"), bad.dump());
        EXPECT_EQ(r.status, 400);
    }
}

TEST_F(DemoServiceTest, SavesAndUsesChangeBalancesHistoriesAndTheSaveLog)
{
    const QString stamp = QStringLiteral("1001");
    // A complete save of 2 stamps for the seeded member; later cases copy it and change fields.
    const json save = { { "type", "phone" }, { "phone", "01012345678" }, { "sex", "girl" },
        { "age", "age30" }, { "level_id", "12" }, { "staff", "김민지" }, { "memo", "포장" }, { "price", "0" },
        { "point", "2" } };
    EXPECT_EQ(call(QStringLiteral("/api/save"), stampToken, save)["result"], true);
    // Seed 12 + 2 = 14.
    EXPECT_EQ(balance(stampToken, stamp, "01012345678"), "14");

    const json history = call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "70001" } });
    // The member's history shows the save with a signed count.
    EXPECT_EQ(history["list"][0]["point2"], "+2");
    EXPECT_EQ(history["list"][0]["member_phone"], "01012345678");
    EXPECT_EQ(history["list"][0]["content"], "적립");

    // An empty member_id asks for the shop's whole save log, newest entry first.
    const json log = call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "" } });
    const json newest = log["list"][0];
    // Each of these fields must be a string, not a number or null; is_term is the one boolean.
    for (const char* field : { "save_time", "login_id", "staff", "member_phone", "content", "memo", "point" })
        EXPECT_TRUE(newest[field].is_string()) << field;
    EXPECT_TRUE(newest["is_term"].is_boolean());
    EXPECT_EQ(newest["staff"], "김민지");
    EXPECT_EQ(newest["memo"], "포장");
    EXPECT_EQ(newest["point"], "2");
    // login_id is the dashed sign-in phone of shop 1001, the shop the token belongs to.
    EXPECT_EQ(newest["login_id"], "010-1111-2222");

    // Using 15 stamps against 14 is refused, with the expected word in msg.
    const json tooMany = call(QStringLiteral("/shop_card/stamp_use"), stampToken,
        { { "type", "phone" }, { "member_phone", "01012345678" }, { "point", "15" } });
    EXPECT_EQ(tooMany["result"], false);
    EXPECT_NE(tooMany.value("msg", std::string()).find("부족"), std::string::npos);
    EXPECT_EQ(call(QStringLiteral("/shop_card/stamp_use"), stampToken,
                  { { "type", "phone" }, { "member_phone", "01012345678" }, { "point", "4" } })["result"],
        true);
    // 14 − 4 = 10.
    EXPECT_EQ(balance(stampToken, stamp, "01012345678"), "10");

    // A first save registers the member.
    json newcomer = save;
    newcomer["phone"] = "01077776666";
    newcomer["point"] = "1";
    EXPECT_EQ(call(QStringLiteral("/api/save"), stampToken, newcomer)["result"], true);
    // The new phone is found afterwards by its last five digits.
    EXPECT_EQ(members(stampToken, "76666")["data"]["shopMemberList"]["edges"].size(), 1u);

    const QString point = QStringLiteral("2002");
    json pointSave = save;
    pointSave["point"] = "75";
    pointSave["price"] = "1500";
    // At the point shop the balance grows by the point field: 1500 + 75 = 1575.
    EXPECT_EQ(call(QStringLiteral("/api/save"), pointToken, pointSave)["result"], true);
    EXPECT_EQ(balance(pointToken, point, "01012345678"), "1575");
    // 2000 exceeds 1575, so the use is refused and the balance stays where it was.
    const json overdraw = call(QStringLiteral("/shop_card/point_use"), pointToken,
        { { "type", "phone" }, { "member_phone", "01012345678" }, { "price", "0" }, { "point", "2000" } });
    EXPECT_EQ(overdraw["result"], false);
    EXPECT_NE(overdraw.value("msg", std::string()).find("부족"), std::string::npos);
    EXPECT_EQ(balance(pointToken, point, "01012345678"), "1575");

    // Zero, negative, non-numeric, empty, fractional and ten-digit counts are each refused.
    for (const char* badCount : { "0", "-3", "abc", "", "1.5", "9999999999" }) {
        json bad = save;
        bad["point"] = badCount;
        EXPECT_EQ(call(QStringLiteral("/api/save"), stampToken, bad)["result"], false) << badCount;
    }
}

TEST_F(DemoServiceTest, BenefitsMemoAndMemberInfo)
{
    // The seeded member holds three usable benefits at shop 1001; their ids and count come back as
    // strings and are passed back unchanged.
    const json list = call(QStringLiteral("/open/member/card/benefit"), stampToken,
        { { "shop", "1001" }, { "phone", "01012345678" } });
    ASSERT_EQ(list["list"].size(), 3u);
    const json benefit = list["list"][0];
    for (const char* field : { "cards_id", "memcards_id", "name", "count" })
        EXPECT_TRUE(benefit[field].is_string()) << field;

    // The phone has a leading space, and the test expects the use to match the member anyway.
    const json use = { { "phone", " 01012345678" }, { "card_no", benefit["cards_id"] },
        { "member_card_id", benefit["memcards_id"] }, { "count", benefit["count"] } };
    EXPECT_EQ(call(QStringLiteral("/shop_card/use_benefit"), stampToken, use)["result"], true);
    // 12 - 10 stamps left on the coffee card: only the dessert card's benefit remains.
    EXPECT_EQ(call(QStringLiteral("/open/member/card/benefit"), stampToken,
                  { { "shop", "1001" }, { "phone", "01012345678" } })["list"]
                  .size(),
        1u);
    // Using the same benefit a second time is refused with a message.
    const json again = call(QStringLiteral("/shop_card/use_benefit"), stampToken, use);
    EXPECT_EQ(again["result"], false);
    EXPECT_FALSE(again.value("msg", std::string()).empty());

    // Quotes and a trailing backslash check that the memo survives JSON and GraphQL escaping in
    // both directions.
    const std::string memo = "따옴표 \"포함\" 메모\\";
    EXPECT_EQ(call(QStringLiteral("/shop/add_memo"), stampToken,
                  { { "member_id", "70002" }, { "memo", memo } })["result"],
        true);
    // 98765678 matches only member 70002, and its memo must come back exactly as stored.
    EXPECT_EQ(members(stampToken, "98765678")["data"]["shopMemberList"]["edges"][0]["node"]["memo"], memo);
    // A memo of 101 characters is refused.
    EXPECT_EQ(call(QStringLiteral("/shop/add_memo"), stampToken,
                  { { "member_id", "70002" }, { "memo", std::string(101, 'x') } })["result"],
        false);
    // Member 99999 does not exist.
    EXPECT_EQ(call(QStringLiteral("/shop/add_memo"), stampToken,
                  { { "member_id", "99999" }, { "memo", "x" } })["result"],
        false);

    // Level 12 is VIP at 2 percent, the same level shopMe lists.
    const json withLevel = parse(
        service.bearer(kGet, QStringLiteral("/member/pos_info?phone=01012345678&id=1001"), stampToken).body);
    EXPECT_EQ(withLevel["age"], "age30");
    EXPECT_EQ(withLevel["sex"], "girl");
    EXPECT_EQ(withLevel["level_id"], "12");
    EXPECT_EQ(withLevel["level_percent"], 2);
    const json noLevel = parse(
        service.bearer(kGet, QStringLiteral("/member/pos_info?phone=01098765678&id=1001"), stampToken).body);
    // A member without a level succeeds, but the reply leaves level_id out entirely.
    EXPECT_EQ(noLevel["result"], true);
    EXPECT_FALSE(noLevel.contains("level_id"));
    const json stranger = parse(
        service.bearer(kGet, QStringLiteral("/member/pos_info?phone=01000000000&id=1001"), stampToken).body);
    // A phone with no member at the shop is refused.
    EXPECT_EQ(stranger["result"], false);
}

TEST_F(DemoServiceTest, ChunkedBodiesAndHangulArriveIntact)
{
    // Empty profile fields, with non-ASCII text in staff and memo.
    const std::string body = json { { "type", "phone" }, { "phone", "01012345678" }, { "sex", "" },
        { "age", "" }, { "level_id", "" }, { "staff", "박서준" }, { "memo", "한글 메모 ✓" }, { "price", "0" },
        { "point", "1" } }.dump();
    // The final argument makes the client send the body with chunked transfer encoding.
    const HttpResult reply = service.https(kPost, QStringLiteral("/api/save"), body,
        { QStringLiteral("Authorization: Bearer ") + stampToken },
        /*chunked=*/true);
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(parse(reply.body)["result"], true);

    const json requests = service.journal()["requests"];
    const json last = requests.back();
    // The journal stores header names in lowercase and keeps the reassembled body.
    EXPECT_EQ(last["headers"].value("transfer-encoding", std::string()), "chunked");
    EXPECT_EQ(last["body"], body);
    const json log = call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "" } });
    // The Hangul and the check mark reach the save log unchanged.
    EXPECT_EQ(log["list"][0]["memo"], "한글 메모 ✓");
    EXPECT_EQ(log["list"][0]["staff"], "박서준");
}

TEST_F(DemoServiceTest, FaultsApplyToTheNamedPathForCountRequests)
{
    const std::string body = R"({"id":"1001","member_phone":"01012345678"})";
    const QString path = QStringLiteral("/member/card/current");

    // A status fault for two requests with its own body; the third request passes through.
    service.fault(
        path, QStringLiteral("status"), 2, 503, QStringLiteral(R"({"result":false,"msg":"점검 중"})"));
    for (int i = 0; i < 2; ++i) {
        const HttpResult reply = service.bearer(kPost, path, stampToken, body);
        EXPECT_EQ(reply.status, 503);
        EXPECT_EQ(parse(reply.body)["msg"], "점검 중");
    }
    EXPECT_EQ(service.bearer(kPost, path, stampToken, body).status, 200);

    // Given no status or body, the fault answers 500 with a default JSON error.
    service.fault(path, QStringLiteral("status"));
    const HttpResult defaultBody = service.bearer(kPost, path, stampToken, body);
    EXPECT_EQ(defaultBody.status, 500);
    EXPECT_EQ(parse(defaultBody.body), json({ { "result", false }, { "msg", "서버 오류" } }));

    // An empty fault answers 200 with a zero-length body.
    service.fault(path, QStringLiteral("empty"));
    const HttpResult empty = service.bearer(kPost, path, stampToken, body);
    EXPECT_EQ(empty.status, 200);
    EXPECT_TRUE(empty.body.empty());

    // A malformed fault cuts the body off in the middle of an object.
    service.fault(QStringLiteral("/v2/gql"), QStringLiteral("malformed"));
    EXPECT_EQ(
        service.bearer(kPost, QStringLiteral("/v2/gql"), stampToken, R"({"query":"{shopMe{isPoint}}"})").body,
        R"({"result":)");

    // A delayed answer misses a client that gives up early, and reaches one that waits.
    const QStringList auth = { QStringLiteral("Authorization: Bearer ") + stampToken };
    // A delay of 3000 ms outlasts the client's 1000 ms limit, so the call fails.
    service.fault(path, QStringLiteral("delay"), 1, 500, {}, 3000);
    EXPECT_FALSE(
        testsupport::httpCall(kPost, service.serviceUrl() + path, body, auth, service.caFile(), false, 1000)
            .ok);
    // With a 200 ms delay, bearer() still gets the real answer, the balance of 12.
    service.fault(path, QStringLiteral("delay"), 1, 500, {}, 200);
    const HttpResult delayed = service.bearer(kPost, path, stampToken, body);
    EXPECT_EQ(parse(delayed.body)["current2"], "12");

    // The last argument gives the hang its 300 ms before the connection is closed.
    service.fault(path, QStringLiteral("hang"), 1, 500, {}, 300);
    const HttpResult hung = service.bearer(kPost, path, stampToken, body);
    EXPECT_FALSE(hung.ok); // closed without any reply

    // Faults also apply to paths on the log listener.
    service.fault(QStringLiteral("/api/log"), QStringLiteral("status"), 1, 502);
    EXPECT_EQ(testsupport::httpCall(kPost, service.logUrl() + QStringLiteral("/api/log"), "a=1").status, 502);

    // Faults are consumed: everything answers normally again.
    EXPECT_EQ(service.bearer(kPost, path, stampToken, body).status, 200);

    // An unknown kind, a missing path and a count of zero are each refused with 400.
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
    // Cleared, so the journal holds only the requests below.
    service.reset();
    service.https(kGet, QStringLiteral("/v2/jauth/shop/auth?phone=01011112222&auth=1234&is_sub=0"));
    service.bearer(kPost, QStringLiteral("/shop_card/log"), stampToken, R"({"member_id":""})");
    // In the form, '+' stands for a space and %2B for a plus, so msg ends in a space and then +.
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
    // Header names are lowercased, and their values are kept as sent.
    EXPECT_EQ(requests[1]["headers"]["authorization"], "Bearer " + stampToken.toStdString());
    EXPECT_EQ(requests[1]["body"], R"({"member_id":""})");

    ASSERT_EQ(journal["logs"].size(), 1u);
    const json report = journal["logs"][0];
    // raw keeps the body as sent, and fields holds the decoded pairs.
    EXPECT_EQ(report["raw"], form);
    // An array of pairs rather than an object, so the order of the form is part of the check.
    const json expected = json::array({ { "class", "PunchlyPos2" }, { "mode", "info" }, { "shop_id", "1001" },
        { "winos", "Debian GNU/Linux 12" }, { "appver", "2.0.0.0" }, { "method", "Exception" },
        { "msg", "HTTPS_GET: url = x,\n한글 +" } });
    EXPECT_EQ(report["fields"], expected);

    // reset empties both lists.
    service.reset();
    const json cleared = service.journal();
    EXPECT_TRUE(cleared["requests"].empty());
    EXPECT_TRUE(cleared["logs"].empty());
}

TEST_F(DemoServiceTest, ResetRestoresTheSeed)
{
    // A save of 5 moves the balance off the seed's 12, and a fault and a WebSocket refusal are
    // left set.
    call(QStringLiteral("/api/save"), stampToken,
        { { "type", "phone" }, { "phone", "01012345678" }, { "point", "5" } });
    service.fault(QStringLiteral("/member/card/current"), QStringLiteral("status"), 5);
    service.control(kPost, QStringLiteral("/control/ws"), { { "action", "refuse" } });
    service.reset();
    // The balance is back to 12 and program connections are accepted again, so reset undid both
    // the save and the refusal.
    EXPECT_EQ(balance(stampToken, QStringLiteral("1001"), "01012345678"), "12");
    WsClient shop(service);
    EXPECT_TRUE(shop.open(service.wsUrl() + QStringLiteral("/ws/shop/?type=shop&token=") + stampToken));
}

TEST_F(DemoServiceTest, SaveLogOfAnyLengthOnRequest)
{
    // Fills shop 1001's save log with 2500 generated entries, in place of the seed's entries.
    const json filled = service.control(
        kPost, QStringLiteral("/control/savelog"), { { "shop_id", "1001" }, { "count", 2500 } });
    EXPECT_EQ(filled["count"], 2500);
    const json log = call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "" } });
    ASSERT_EQ(log["list"].size(), 2500u);
    const json& newest = log["list"][0];
    for (const char* field : { "save_time", "login_id", "staff", "member_phone", "content", "memo", "point" })
        EXPECT_TRUE(newest[field].is_string()) << field;
    EXPECT_TRUE(newest["is_term"].is_boolean());
    // save_time is compared as text, so newest-first holds only if the format sorts in time order.
    EXPECT_GT(newest["save_time"].get<std::string>(), log["list"][2499]["save_time"].get<std::string>());
    EXPECT_EQ(log["list"][2499]["login_id"], "010-1111-2222");
    // Generated phones have 11 characters, like 01012345678.
    EXPECT_EQ(log["list"][2499]["member_phone"].get<std::string>().size(), 11u);

    // A count of 0 empties the log.
    EXPECT_EQ(service.control(kPost, QStringLiteral("/control/savelog"),
                  { { "shop_id", "1001" }, { "count", 0 } })["count"],
        0);
    EXPECT_TRUE(call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "" } })["list"].empty());
    // A negative count, 100001, a count as a string, a missing shop and an unknown shop are each
    // refused.
    for (const json& bad : { json { { "shop_id", "1001" }, { "count", -1 } },
             json { { "shop_id", "1001" }, { "count", 100001 } },
             json { { "shop_id", "1001" }, { "count", "5" } }, json { { "count", 5 } },
             json { { "shop_id", "9999" }, { "count", 5 } } })
        EXPECT_EQ(service.control(kPost, QStringLiteral("/control/savelog"), bad)["result"], false)
            << bad.dump();
    service.reset();
    // reset brings back the three seeded entries.
    EXPECT_EQ(call(QStringLiteral("/shop_card/log"), stampToken, { { "member_id", "" } })["list"].size(), 3u);
}

TEST_F(DemoServiceTest, StoreLoginPageAndUpdateFeed)
{
    // The store login page takes the token from the query and shows the shop's name.
    const HttpResult page = service.https(kGet, QStringLiteral("/store/login?token=") + stampToken);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("펀칠리 카페"), std::string::npos);
    EXPECT_EQ(service.https(kGet, QStringLiteral("/store/login?token=bad")).status, 401);
    // kNumericAlgToken is refused here, just as it is on the bearer endpoints.
    EXPECT_EQ(service.https(kGet, QStringLiteral("/store/login?token=") + kNumericAlgToken).status, 401);

    const HttpResult feed = testsupport::httpCall(kGet, service.updateFeedUrl());
    ASSERT_EQ(feed.status, 200);
    // Collects the sparkle:version attribute of each enclosure, in document order.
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
