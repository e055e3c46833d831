/*
 * Builds every service address by joining a configured host, stripped of its trailing slash, with
 * a fixed path. Most paths join the service host, while the WebSocket and log addresses use their
 * own hosts. Values placed in a query string go through QueryValue.
 */
#include "Addresses.h"

#include "base/AppConfig.h"
#include "base/TextHelpers.h"

#include <QUrl>

namespace {

QString endpoint(const char* path) { return URL_Base() + QLatin1String(path); }

} // namespace

// toPercentEncoding gives ASCII, so fromLatin1 loses nothing; "a b&c" becomes "a%20b%26c".
QString QueryValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QString URL_Base() { return WithoutTrailingSlash(appConfig().serviceUrl); }

QString URL_GQL() { return endpoint("/v2/gql"); }

QString URL_WSS()
{
    // The token placeholder stays as the literal "%s" in the returned text.
    return WithoutTrailingSlash(appConfig().wsUrl) + QStringLiteral("/ws/shop/?type=shop&token=%s");
}

QString URL_Log() { return WithoutTrailingSlash(appConfig().logUrl) + QStringLiteral("/api/log"); }

QString URL_SmsSend() { return endpoint("/shops/login_sms_send"); }

QString URL_SmsSendSub() { return endpoint("/shops/login_sms_send_subid"); }

QString URL_Auth(const QString& phone, const QString& auth, const QString& isSub)
{
    // Each value is encoded on its own, so an "&" or "=" inside one cannot start another
    // parameter.
    return endpoint("/v2/jauth/shop/auth") + QStringLiteral("?phone=") + QueryValue(phone)
        + QStringLiteral("&auth=") + QueryValue(auth) + QStringLiteral("&is_sub=") + QueryValue(isSub);
}

QString URL_Refresh() { return endpoint("/v2/jauth/refresh"); }

QString URL_Save() { return endpoint("/api/save"); }

QString URL_CardCurrent() { return endpoint("/member/card/current"); }

QString URL_PointUse() { return endpoint("/shop_card/point_use"); }

QString URL_StampUse() { return endpoint("/shop_card/stamp_use"); }

QString URL_UseBenefit() { return endpoint("/shop_card/use_benefit"); }

QString URL_BenefitList() { return endpoint("/open/member/card/benefit"); }

QString URL_AddMemo() { return endpoint("/shop/add_memo"); }

QString URL_PosInfo(const QString& phone, const QString& shopId)
{
    return endpoint("/member/pos_info") + QStringLiteral("?phone=") + QueryValue(phone)
        + QStringLiteral("&id=") + QueryValue(shopId);
}

QString URL_CardLog() { return endpoint("/shop_card/log"); }

QString URL_StoreLogin(const QString& token) { return endpoint("/store/login?token=") + QueryValue(token); }
