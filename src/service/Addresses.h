#pragma once
// The service's addresses. Hosts come from the program's configuration
// (built-in production values, replaced on the command line for tests and
// the demo); paths are fixed. Values put into a query string are
// percent-encoded.
#include <QString>

QString URL_Base(); // https://host, no trailing slash
QString URL_GQL(); // GraphQL endpoint
QString URL_WSS(); // shop WebSocket pattern; "%s" stands for the token
QString URL_Log(); // the log service's report form

QString URL_SmsSend();
QString URL_SmsSendSub();
// phone: digits only; auth: the SMS code as typed (trimmed); isSub: "0" owner, "1" sub-admin.
QString URL_Auth(const QString& phone, const QString& auth, const QString& isSub);
QString URL_Refresh();
QString URL_Save();
QString URL_CardCurrent();
QString URL_PointUse();
QString URL_StampUse();
QString URL_UseBenefit();
QString URL_BenefitList();
QString URL_AddMemo();
// phone: digits only; shopId: TLoginInfo.ShopId.
QString URL_PosInfo(const QString& phone, const QString& shopId);
QString URL_CardLog();
// The admin page address ending in "token="; with a token, the token appended.
QString URL_StoreLogin(const QString& token = {});

// `value` percent-encoded for a query string (digit strings stay as they are).
QString QueryValue(const QString& value);
