#include "jwtParse.h"

#include "Base64.h"
#include "HttpExchange.h"
#include "JsonRead.h"

#include "core/AppConfig.h"
#include "diagnostics/Clock.h"
#include "screens/TextHelpers.h"

#include <optional>

namespace {

// The claims object of the token's second part, if it can be read.
std::optional<nlohmann::json> claims(const QString& token)
{
    bool ok = false;
    const QByteArray bytes = Base64Decode(SplitPart(QStringLiteral("."), token, 1), &ok);
    if (!ok || bytes.isEmpty())
        return std::nullopt;
    try {
        nlohmann::json value = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (value.is_object())
            return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

qint64 JwtGetInt(const QString& token, const QString& claim)
{
    const auto object = claims(token);
    return object ? jsonread::integerOr(*object, jsonread::utf8(claim), 0) : 0;
}

QString JwtGetString(const QString& token, const QString& claim)
{
    const auto object = claims(token);
    return object ? jsonread::textOr(*object, jsonread::utf8(claim)) : QString();
}

bool JwtIsValid(const QString& token, int days)
{
    const qint64 exp = JwtGetInt(token, QStringLiteral("exp"));
    const qint64 remaining = exp - appclock::nowSecs();
    return remaining > static_cast<qint64>(days) * 86400;
}

QString JwtRefresh(const QString& token, const QString& url)
{
    HttpExchangeRequest request;
    request.method = "GET";
    request.url = url;
    request.connectTimeoutMs = appConfig().httpsConnectTimeoutMs;
    request.ioTimeoutMs = appConfig().httpsIoTimeoutMs;
    request.headers << QByteArray("Content-Type: application/json")
                    << QByteArray("Authorization: Bearer ") + token.toUtf8();
    const HttpExchangeResult reply = httpExchange(request);
    if (!reply.ok)
        return QString();
    try {
        const nlohmann::json object = jsonread::parseObject(QString::fromUtf8(reply.body));
        // Only a token text replaces the stored token: a null or a number
        // here would overwrite a working token with garbage.
        if (jsonread::flag(object, "result")) {
            const nlohmann::json& token = jsonread::member(object, "token");
            if (token.is_string())
                return jsonread::asText(token);
        }
    } catch (const std::exception&) {
    }
    return QString();
}
