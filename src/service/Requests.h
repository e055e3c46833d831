#pragma once
// The request catalogue: every body the program sends to the service, and
// the operations that build one, send it and hand the reply back. REST
// operations return the reply text (empty on failure); the GraphQL ones
// return the result object, or nothing on failure or a GraphQL error.
// The *Body functions only build text, so they can be checked without sending.
#include "base/Records.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// REST bodies: compact JSON, members in the service's order, every value a string.
QString SmsSendBody(const QString& phone);
QString SaveBody(const TCustomerInfo& c);
QString PointUseBody(const TCustomerInfo& c);
QString StampUseBody(const TCustomerInfo& c);
QString StampBenefitListBody(const QString& shopId, const QString& phone);
QString StampBenefitUseBody(const TCustomerInfo& c);
QString MemberMemoBody(const QString& memberId, const QString& memo);
QString MemberPointBody(const QString& shopId, const QString& phone);
QString CardLogBody(const QString& memberId);

// GraphQL bodies: {"query": "<document>" }.
QString GraphQLBody(const QString& document);
QString NoticeQueryBody();
QString ShopInfoQueryBody();
// `search` goes into the document as a GraphQL string literal's content.
QString FindMemberQueryBody(const QString& search);

std::optional<nlohmann::json> POST_Notice();
std::optional<nlohmann::json> POST_Shopinfo();
std::optional<nlohmann::json> POST_FindMember(const QString& search);

// memberId: a member's dbid, or empty for the shop's whole save log.
QString POST_Log(const QString& memberId);
QString POST_Save(const TCustomerInfo& c);
QString POST_PointUse(const TCustomerInfo& c);
QString POST_StampUse(const TCustomerInfo& c);
QString POST_StampBenefitList(const QString& phone);
// c carries stamp_card_id, stamp_memcards_id and count of the benefit to use.
QString POST_StampBenefitUse(const TCustomerInfo& c);
QString POST_MemberMemo(const QString& memberId, const QString& memo);
QString POST_MemberPoint(const QString& phone);
