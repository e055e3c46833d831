// The exact bytes of every body and address the program sends.
#include "base/AppConfig.h"
#include "service/Addresses.h"
#include "service/Requests.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Reads a UTF-8 literal into a QString, so the Hangul texts in this file arrive intact.
QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Every field holds a distinct value, so each body shows which field lands under which key. option
// carries quotes to exercise escaping.
TCustomerInfo customer()
{
    TCustomerInfo c;
    c.phone = u("01012345678");
    c.sex = u("girl");
    c.age = u("age30");
    c.level_id = u("7");
    c.staff = u("김철수");
    c.option = u("생일 \"특가\"");
    c.price = u("15000");
    c.count = u("3");
    c.stamp_card_id = u("55");
    c.stamp_memcards_id = u("901");
    return c;
}

} // namespace

TEST(RequestBodies, RestBodiesByteForByte)
{
    const TCustomerInfo c = customer();
    const struct {
        const char* what;
        QString actual;
        const char* expected;
    } cases[] = {
        { "sms", SmsSendBody(u("010-1111-2222")), R"({"phone":"010-1111-2222"})" },
        { "save", SaveBody(c),
            R"({"type":"phone","phone":"01012345678","sex":"girl","age":"age30","level_id":"7","staff":"김철수","memo":"생일 \"특가\"","price":"15000","point":"3"})" },
        { "point use", PointUseBody(c),
            R"({"type":"phone","member_phone":"01012345678","sex":"girl","age":"age30","level_id":"7","staff":"김철수","memo":"생일 \"특가\"","price":"15000","point":"3"})" },
        { "stamp use", StampUseBody(c),
            R"({"type":"phone","member_phone":"01012345678","sex":"girl","age":"age30","level_id":"7","staff":"김철수","memo":"생일 \"특가\"","point":"3"})" },
        { "benefit list", StampBenefitListBody(u("1001"), u("01012345678")),
            R"({"shop":"1001","phone":"01012345678"})" },
        { "benefit use", StampBenefitUseBody(c),
            R"({"phone":" 01012345678","card_no":"55","member_card_id":"901","count":"3"})" },
        { "memo hangul", MemberMemoBody(u("321"), u("단골 손님")),
            R"({"member_id":"321","memo":"단골 손님"})" },
        { "memo escapes", MemberMemoBody(u("321"), u("a\"b\\c\r\nd\te\x01")),
            R"({"member_id":"321","memo":"a\"b\\c\r\nd\te\u0001"})" },
        { "member point", MemberPointBody(u("2002"), u("01099998888")),
            R"({"id":"2002","member_phone":"01099998888"})" },
        { "card log", CardLogBody(u("321")), R"({"member_id":"321"})" },
        { "card log, whole shop", CardLogBody(QString()), R"({"member_id":""})" },
    };
    for (const auto& tc : cases)
        EXPECT_EQ(tc.actual.toUtf8(), QByteArray(tc.expected)) << tc.what;
}

// A default record still sends all nine keys, each as an empty string.
TEST(RequestBodies, EmptyCustomerRecordStillSendsEveryMemberAsString)
{
    EXPECT_EQ(SaveBody(TCustomerInfo()).toUtf8(),
        QByteArray(
            R"({"type":"phone","phone":"","sex":"","age":"","level_id":"","staff":"","memo":"","price":"","point":""})"));
}

// GraphQL bodies keep a space after "query": and before the closing brace, byte for byte.
TEST(RequestBodies, GraphQLBodiesByteForByte)
{
    const struct {
        const char* what;
        QString actual;
        const char* expected;
    } cases[] = {
        { "notice", NoticeQueryBody(),
            R"({"query": "{noticeList(type:9,first:1){edges{node{no title content createdAt}}}}" })" },
        { "shop", ShopInfoQueryBody(),
            R"({"query": "{shopMe{isPoint lastCard option card{option}levels{edges{node{pk name percent}}}}}" })" },
        { "find", FindMemberQueryBody(u("5678")),
            R"({"query": "{shopMemberList(member_Phone_Endswith:\"5678\"){edges{node{memberAuth member{dbid no}phone isBenefit lastCard{count card{count}}totalSave memo level}}}}" })" },
        // The search text is a GraphQL string literal inside a JSON string: escaped twice.
        { "find, quote and backslash", FindMemberQueryBody(u("1\"2\\3")),
            R"({"query": "{shopMemberList(member_Phone_Endswith:\"1\\\"2\\\\3\"){edges{node{memberAuth member{dbid no}phone isBenefit lastCard{count card{count}}totalSave memo level}}}}" })" },
    };
    for (const auto& tc : cases)
        EXPECT_EQ(tc.actual.toUtf8(), QByteArray(tc.expected)) << tc.what;
}

TEST(ServiceAddresses, BuiltFromTheConfiguredHosts)
{
    // The temporary data directory and installed configuration apply to this test only.
    testsupport::TempDataDir dir;
    AppConfig config = appConfig();
    // The trailing slash of the service URL is dropped: the base comes out with no slash, and each
    // path adds its own.
    config.serviceUrl = u("https://127.0.0.1:8443/");
    config.wsUrl = u("wss://127.0.0.1:8444");
    config.logUrl = u("http://127.0.0.1:8080");
    installAppConfig(config);

    const struct {
        QString actual;
        const char* expected;
    } cases[] = {
        { URL_Base(), "https://127.0.0.1:8443" },
        { URL_GQL(), "https://127.0.0.1:8443/v2/gql" },
        { URL_WSS(), "wss://127.0.0.1:8444/ws/shop/?type=shop&token=%s" },
        { URL_Log(), "http://127.0.0.1:8080/api/log" },
        { URL_SmsSend(), "https://127.0.0.1:8443/shops/login_sms_send" },
        { URL_SmsSendSub(), "https://127.0.0.1:8443/shops/login_sms_send_subid" },
        { URL_Auth(u("01011112222"), u("1234"), u("0")),
            "https://127.0.0.1:8443/v2/jauth/shop/auth?phone=01011112222&auth=1234&is_sub=0" },
        { URL_Refresh(), "https://127.0.0.1:8443/v2/jauth/refresh" },
        { URL_Save(), "https://127.0.0.1:8443/api/save" },
        { URL_CardCurrent(), "https://127.0.0.1:8443/member/card/current" },
        { URL_PointUse(), "https://127.0.0.1:8443/shop_card/point_use" },
        { URL_StampUse(), "https://127.0.0.1:8443/shop_card/stamp_use" },
        { URL_UseBenefit(), "https://127.0.0.1:8443/shop_card/use_benefit" },
        { URL_BenefitList(), "https://127.0.0.1:8443/open/member/card/benefit" },
        { URL_AddMemo(), "https://127.0.0.1:8443/shop/add_memo" },
        { URL_PosInfo(u("01012345678"), u("1001")),
            "https://127.0.0.1:8443/member/pos_info?phone=01012345678&id=1001" },
        { URL_CardLog(), "https://127.0.0.1:8443/shop_card/log" },
        { URL_StoreLogin(), "https://127.0.0.1:8443/store/login?token=" },
        { URL_StoreLogin(u("aa.bb-_.cc")), "https://127.0.0.1:8443/store/login?token=aa.bb-_.cc" },
        // Typed text cannot add parameters to the query.
        { URL_Auth(u("010"), u("12&is_sub=1 #"), u("0")),
            "https://127.0.0.1:8443/v2/jauth/shop/auth?phone=010&auth=12%26is_sub%3D1%20%23&is_sub=0" },
    };
    for (const auto& tc : cases)
        EXPECT_EQ(tc.actual, QString::fromUtf8(tc.expected));
}
