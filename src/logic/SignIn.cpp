/*
 * Carries out the login screen's requests: RequestSmsCode asks for a code, and SignInWithCode
 * trades phone and code for a token, then calls LoadShop. LoadShop fetches the shop, maps it with
 * ReadShopInfo, and fills and writes the shared record that LoginInfo() returns. RenewTokenIfDue
 * refreshes a token for an automatic sign-in. Failures come back as Outcome values built by
 * failed(), with exceptions caught in SignInWithCode and LoadShop but left to the caller in
 * RequestSmsCode and ReadShopInfo.
 */
#include "SignIn.h"

#include "base/JsonRead.h"
#include "base/LoginInfo.h"
#include "base/TextHelpers.h"
#include "service/AccessToken.h"
#include "service/Addresses.h"
#include "service/Requests.h"
#include "service/Transport.h"

#include <cmath>

namespace signin {

namespace {

    const QString kNoCardMessage = QStringLiteral("카드를 먼저 생성해주셔야 합니다.");

    // A rate the counter screens can use: a finite number from 0 to 100.
    bool isRate(double value) { return std::isfinite(value) && value >= 0 && value <= 100; }

    // A level field: a text or a number as text; anything else (null, an array,
    // an object) is no value and reads as `fallback`.
    QString scalarText(const nlohmann::json& node, std::string_view name, const QString& fallback = {})
    {
        const nlohmann::json& v = jsonread::member(node, name);
        // Numbers are turned into text, e.g. a pk of 7 becomes "7"; a missing member also falls
        // back.
        return v.is_string() || v.is_number() ? jsonread::asText(v) : fallback;
    }

    // A level's percentage as text; "0" when it is no rate.
    QString levelPercent(const nlohmann::json& node)
    {
        const nlohmann::json& v = jsonread::member(node, "percent");
        // A number outside 0 to 100, e.g. 150, gives "0"; a string such as " 12.5 " is checked
        // trimmed but returned as it was sent.
        if (v.is_number())
            return isRate(v.get<double>()) ? jsonread::asText(v) : QStringLiteral("0");
        if (v.is_string()) {
            bool ok = false;
            const double d = jsonread::asText(v).trimmed().toDouble(&ok);
            return ok && isRate(d) ? jsonread::asText(v) : QStringLiteral("0");
        }
        return QStringLiteral("0");
    }

    // The shop's option text holds no options: empty, or a JSON null (which
    // reads as the text "null" and is no object to parse).
    bool isNoText(const QString& text) { return text.isEmpty() || text == QStringLiteral("null"); }

    QStringList texts(const nlohmann::json& list)
    {
        QStringList out;
        for (const nlohmann::json& v : list)
            out << jsonread::asText(v);
        return out;
    }

    Outcome failed(const QString& message, const QString& error = {}) { return { false, message, error }; }

} // namespace

ShopInfo ReadShopInfo(const nlohmann::json& shop)
{
    ShopInfo info;
    // Without a card the info is returned with every default, so even "직접입력" is missing from the
    // options.
    info.hasCard = jsonread::hasValue(shop, "lastCard");
    if (!info.hasCard)
        return info;
    info.pointShop = jsonread::text(shop, "isPoint") == QStringLiteral("A_1");
    if (info.pointShop) {
        const nlohmann::json cardOption
            = jsonread::parseObject(jsonread::text(jsonread::member(shop, "card"), "option"));
        const double percent = jsonread::number(cardOption, "percent");
        info.percent = isRate(percent) ? percent : 0;
        info.pointCeil = jsonread::flag(cardOption, "ceil");
    }
    if (jsonread::hasValue(shop, "levels")) {
        for (const nlohmann::json& edge : jsonread::member(jsonread::member(shop, "levels"), "edges")) {
            const nlohmann::json& node = jsonread::member(edge, "node");
            // Each level joins three texts with "#PUNCH#", e.g. pk 3, name "Gold" and percent 5
            // give "3#PUNCH#Gold#PUNCH#5".
            info.levels << scalarText(node, "pk") + QStringLiteral("#PUNCH#") + scalarText(node, "name")
                    + QStringLiteral("#PUNCH#") + levelPercent(node);
        }
    }
    const QString optionText = jsonread::text(shop, "option");
    if (!isNoText(optionText)) {
        const nlohmann::json option = jsonread::parseObject(optionText);
        if (jsonread::hasValue(option, "detail_option"))
            info.options = texts(jsonread::member(option, "detail_option"));
        if (jsonread::hasValue(option, "detail_staff"))
            info.staff = texts(jsonread::member(option, "detail_staff"));
    }
    // "직접입력" is added last whether or not the shop sent options.
    info.options << QStringLiteral("직접입력");
    return info;
}

QString RequestSmsCode(const QString& phone, bool owner)
{
    const QString reply = HTTPS_POST(owner ? URL_SmsSend() : URL_SmsSendSub(), SmsSendBody(phone));
    if (reply.isEmpty())
        return kNetworkErrorMessage;
    // This parse is outside any try, so a reply that is not an object throws to the caller.
    const nlohmann::json json = jsonread::parseObject(reply);
    if (jsonread::flag(json, "result"))
        return QStringLiteral("인증번호가 발송되었습니다.");
    return jsonread::text(json, "msg");
}

Outcome SignInWithCode(const Entries& entries)
{
    // The flag travels as text: "0" for the owner, "1" for a sub-admin.
    const QString isSub = entries.owner ? QStringLiteral("0") : QStringLiteral("1");
    const QString reply = HTTPS_GET(URL_Auth(DigitsOnly(entries.phone), entries.code, isSub));
    if (reply.isEmpty())
        return failed(kNetworkErrorMessage);
    try {
        const nlohmann::json json = jsonread::parseObject(reply);
        if (!jsonread::flag(json, "result"))
            return failed(jsonread::text(json, "msg"));
        // The record is cleared only after the service said yes, so a refused or unreadable reply
        // leaves the old record as it was.
        TLoginInfo::LoginInfoClear();
        TLoginInfo& li = LoginInfo();
        li.Token = jsonread::text(json, "token");
        // The shop id is taken from the token's "id" claim, not from another reply field.
        li.ShopId = JwtGetString(li.Token, QStringLiteral("id"));
    } catch (const std::exception& e) {
        return failed(QString(), QString::fromUtf8(e.what()));
    }
    // LoadShop sits outside the try because it catches its own exceptions.
    return LoadShop(entries);
}

Outcome LoadShop(const Entries& entries)
{
    try {
        const std::optional<nlohmann::json> shop = POST_Shopinfo();
        if (!shop)
            return failed(kNetworkErrorMessage);
        const ShopInfo info = ReadShopInfo(*shop);
        if (!info.hasCard)
            return failed(kNoCardMessage);
        TLoginInfo& li = LoginInfo();
        li.AutoLogin = entries.autoLogin;
        li.LoginPhone = entries.phone;
        li.LoginSmsPw = entries.code;
        // These four fields are set before ReadSignInOptions; the ones assigned after it take the
        // shop's values whatever that call put into the record.
        li.PointShop = info.pointShop;
        // The service accepted the shop; a record that cannot be kept must
        // still be told, or the screen would stay without a word.
        QString error;
        if (!ReadSignInOptions(li, &error))
            return failed(kDataFolderMessage, error);
        li.Admin = entries.owner;
        // A stamp shop leaves the rate as it was.
        if (info.pointShop) {
            li.Percent = info.percent;
            li.PointCeil = info.pointCeil;
        }
        li.LevelList = info.levels;
        li.OptionList = info.options;
        li.StaffList = info.staff;
        if (!WriteSignIn(li, &error))
            return failed(kDataFolderMessage, error);
        // Login is set only after the record was written; every earlier return leaves it untouched
        // here.
        li.Login = true;
        return { true, QString(), QString() };
    } catch (const std::exception& e) {
        return failed(QString(), QString::fromUtf8(e.what()));
    }
}

QString RenewTokenIfDue(const QString& token, bool* renewed)
{
    *renewed = false;
    // A token still valid by JwtIsValid's check with 100 is returned unchanged, and `renewed`
    // stays false.
    if (JwtIsValid(token, 100))
        return token;
    const QString fresh = JwtRefresh(token, URL_Refresh());
    // When the refresh fails, the record and the stored token keep the old value and the caller
    // gets an empty string.
    if (fresh.isEmpty())
        return QString();
    LoginInfo().Token = fresh;
    StoreToken(fresh);
    *renewed = true;
    return fresh;
}

} // namespace signin
