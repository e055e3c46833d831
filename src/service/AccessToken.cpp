#include "AccessToken.h"

#include "Transport.h"
#include "base/Base64.h"
#include "base/JsonRead.h"

#include "base/Clock.h"

#include <QStringList>
#include <limits>
#include <optional>

namespace {

// The claims object of the token's second part, if it can be read.
std::optional<nlohmann::json> claims(const QString& token)
{
    // header.claims.signature: the claims are the second piece.
    const QStringList pieces = token.split(QLatin1Char('.'));
    bool ok = false;
    const QByteArray bytes = Base64Decode(pieces.value(1), &ok);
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
    const QString reply = HTTPS_GET_SILENT(url, token);
    if (reply.isEmpty())
        return QString();
    try {
        const nlohmann::json object = jsonread::parseObject(reply);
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
