#include "jwtParse.h"

#include "Base64.h"
#include "HttpExchange.h"
#include "JsonRead.h"

#include "core/AppConfig.h"
#include "diagnostics/Clock.h"
#include "screens/TextHelpers.h"

#include <limits>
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
        nlohmann::json value
            = jsonread::parseBytes<nlohmann::json>(std::string_view(bytes.constData(), size_t(bytes.size())));
        if (value.is_object())
            return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

qint64 saturatingSub(qint64 a, qint64 b)
{
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 highest = std::numeric_limits<qint64>::max();
    if (b > 0 && a < lowest + b)
        return lowest;
    if (b < 0 && a > highest + b)
        return highest;
    return a - b;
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
    // The difference saturates: an "exp" far in the past must not wrap
    // around into the far future.
    const qint64 remaining = saturatingSub(exp, appclock::nowSecs());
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
