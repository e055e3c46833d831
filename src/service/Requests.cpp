#include "Requests.h"

#include "Addresses.h"
#include "Transport.h"
#include "base/JsonRead.h"

#include "base/ErrorManager.h"
#include "base/LoginInfo.h"

#include <initializer_list>
#include <utility>

namespace {

using Member = std::pair<const char*, QString>;

QString dumpText(const nlohmann::ordered_json& value)
{
    return jsonread::fromUtf8(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// A compact object whose members keep the order given; every value a string.
QString body(std::initializer_list<Member> members)
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Member& m : members)
        object[m.first] = jsonread::utf8(m.second);
    return dumpText(object);
}

// The content of a JSON (and GraphQL) string literal for `text`, without quotes.
QString stringLiteralContent(const QString& text)
{
    const QString quoted = dumpText(nlohmann::ordered_json(jsonread::utf8(text)));
    return quoted.mid(1, quoted.size() - 2);
}

const char* const kNoticeDocument = "{noticeList(type:9,first:1){edges{node{no title content createdAt}}}}";
const char* const kShopInfoDocument
    = "{shopMe{isPoint lastCard option card{option}levels{edges{node{pk name percent}}}}}";
const char* const kFindMemberDocument
    = "{shopMemberList(member_Phone_Endswith:\"%1\"){edges{node{memberAuth member{dbid no}phone isBenefit "
      "lastCard{count card{count}}totalSave memo level}}}}";

QString rest(const char* tag, const QString& url, const QString& requestBody)
{
    WriteLog(QLatin1Char('[') + QLatin1String(tag) + QLatin1Char(']'));
    return HTTPS_POST_NEW(url, requestBody);
}

std::optional<nlohmann::json> graphql(const char* tag, const QString& requestBody, const char* root)
{
    WriteLog(QLatin1Char('[') + QLatin1String(tag) + QLatin1Char(']'));
    std::optional<nlohmann::json> result = QuerySend(requestBody, QLatin1String(root));
    // A GraphQL error object counts as no result.
    if (!result || jsonread::has(*result, "message"))
        return std::nullopt;
    return result;
}

} // namespace

QString SmsSendBody(const QString& phone) { return body({ { "phone", phone } }); }

QString SaveBody(const TCustomerInfo& c)
{
    return body({ { "type", QStringLiteral("phone") }, { "phone", c.phone }, { "sex", c.sex },
        { "age", c.age }, { "level_id", c.level_id }, { "staff", c.staff }, { "memo", c.option },
        { "price", c.price }, { "point", c.count } });
}

QString PointUseBody(const TCustomerInfo& c)
{
    return body({ { "type", QStringLiteral("phone") }, { "member_phone", c.phone }, { "sex", c.sex },
        { "age", c.age }, { "level_id", c.level_id }, { "staff", c.staff }, { "memo", c.option },
        { "price", c.price }, { "point", c.count } });
}

QString StampUseBody(const TCustomerInfo& c)
{
    return body({ { "type", QStringLiteral("phone") }, { "member_phone", c.phone }, { "sex", c.sex },
        { "age", c.age }, { "level_id", c.level_id }, { "staff", c.staff }, { "memo", c.option },
        { "point", c.count } });
}

QString StampBenefitListBody(const QString& shopId, const QString& phone)
{
    return body({ { "shop", shopId }, { "phone", phone } });
}

QString StampBenefitUseBody(const TCustomerInfo& c)
{
    // The service expects this one phone with a leading blank.
    return body({ { "phone", QLatin1Char(' ') + c.phone }, { "card_no", c.stamp_card_id },
        { "member_card_id", c.stamp_memcards_id }, { "count", c.count } });
}

QString MemberMemoBody(const QString& memberId, const QString& memo)
{
    return body({ { "member_id", memberId }, { "memo", memo } });
}

QString MemberPointBody(const QString& shopId, const QString& phone)
{
    return body({ { "id", shopId }, { "member_phone", phone } });
}

QString CardLogBody(const QString& memberId) { return body({ { "member_id", memberId } }); }

QString GraphQLBody(const QString& document)
{
    return QStringLiteral("{\"query\": \"") + stringLiteralContent(document) + QStringLiteral("\" }");
}

QString NoticeQueryBody() { return GraphQLBody(QLatin1String(kNoticeDocument)); }

QString ShopInfoQueryBody() { return GraphQLBody(QLatin1String(kShopInfoDocument)); }

QString FindMemberQueryBody(const QString& search)
{
    return GraphQLBody(QLatin1String(kFindMemberDocument).arg(stringLiteralContent(search)));
}

std::optional<nlohmann::json> POST_Notice()
{
    return graphql("POST_Notice", NoticeQueryBody(), "noticeList");
}

std::optional<nlohmann::json> POST_Shopinfo()
{
    return graphql("POST_Shopinfo", ShopInfoQueryBody(), "shopMe");
}

std::optional<nlohmann::json> POST_FindMember(const QString& search)
{
    return graphql("POST_FindMember", FindMemberQueryBody(search), "shopMemberList");
}

QString POST_Log(const QString& memberId) { return rest("POST_Log", URL_CardLog(), CardLogBody(memberId)); }

QString POST_Save(const TCustomerInfo& c) { return rest("POST_Save", URL_Save(), SaveBody(c)); }

QString POST_PointUse(const TCustomerInfo& c)
{
    return rest("POST_PointUse", URL_PointUse(), PointUseBody(c));
}

QString POST_StampUse(const TCustomerInfo& c)
{
    return rest("POST_StampUse", URL_StampUse(), StampUseBody(c));
}

QString POST_StampBenefitList(const QString& phone)
{
    return rest("POST_StampBenefitList", URL_BenefitList(),
        StampBenefitListBody(TLoginInfo::Instance().ShopId, phone));
}

QString POST_StampBenefitUse(const TCustomerInfo& c)
{
    return rest("POST_StampBenefitUse", URL_UseBenefit(), StampBenefitUseBody(c));
}

QString POST_MemberMemo(const QString& memberId, const QString& memo)
{
    return rest("POST_MemberMemo", URL_AddMemo(), MemberMemoBody(memberId, memo));
}

QString POST_MemberPoint(const QString& phone)
{
    return rest("POST_MemberPoint", URL_CardCurrent(), MemberPointBody(TLoginInfo::Instance().ShopId, phone));
}
