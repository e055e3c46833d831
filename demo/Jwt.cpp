/*
 * Issues and checks HS256 tokens. sign builds the claims as ordered JSON, joins the unpadded
 * base64url header and payload with a dot, and appends their MAC. verify takes the parts back in
 * order (split, header, claims, signature, then claim values) and returns at the first failure
 * with the TokenCheck reached so far. bearerToken pulls the token out of a header value, and
 * tokenRefusalText maps each failing check to the text shown to the user.
 */
#include "Jwt.h"

#include "base/JsonRead.h"

#include <QByteArrayList>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace demo {

namespace {

    constexpr auto kB64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

    QByteArray mac(const QByteArray& secret, const QByteArray& data)
    {
        return QMessageAuthenticationCode::hash(data, secret, QCryptographicHash::Sha256);
    }

    bool isDigits(const QString& text)
    {
        // At most 15 digits keeps the number inside qint64 and exact as a JSON double; a 16-digit
        // id such as "1234567890123456" stays a string.
        if (text.isEmpty() || text.size() > 15)
            return false;
        for (QChar c : text) {
            if (c < u'0' || c > u'9')
                return false;
        }
        return true;
    }

} // namespace

QByteArray JwtSigner::sign(
    const QString& shopId, const QString& login, qint64 exp, qint64 iat, TokenScope scope) const
{
    // Ordered JSON keeps the claims in insertion order, so the payload always reads id, login,
    // iat, exp and then scope when present.
    nlohmann::ordered_json claims;
    if (isDigits(shopId))
        claims["id"] = shopId.toLongLong();
    else
        claims["id"] = shopId.toStdString();
    claims["login"] = login.toStdString();
    claims["iat"] = iat;
    claims["exp"] = exp;
    if (scope == TokenScope::Tablet)
        claims["scope"] = "tablet";
    const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(kB64);
    const QByteArray payload = QByteArray::fromStdString(claims.dump()).toBase64(kB64);
    const QByteArray signingInput = header + '.' + payload;
    return signingInput + '.' + mac(m_secret, signingInput).toBase64(kB64);
}

TokenInfo JwtSigner::verify(const QByteArray& token, qint64 now) const
{
    TokenInfo info;
    if (token.isEmpty())
        return info;
    // An empty token stays Missing; anything else that fails before the signature has been checked
    // counts as Malformed.
    info.check = TokenCheck::Malformed;
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty() || parts[2].isEmpty())
        return info;
    const auto decode = [](const QByteArray& part, bool* ok) {
        auto result = QByteArray::fromBase64Encoding(
            part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        *ok = bool(result);
        return *result;
    };
    bool ok = false;
    const QByteArray headerJson = decode(parts[0], &ok);
    if (!ok)
        return info;
    const auto header = jsonread::parseBytesOrDiscarded<nlohmann::json>(headerJson.toStdString());
    // Every member is checked for its type before it is read: a header or
    // claim of another type (an "alg" that is a number) is a malformed
    // token, never an exception.
    const auto alg = header.is_object() ? header.find("alg") : header.end();
    if (alg == header.end() || !alg->is_string() || alg->get_ref<const std::string&>() != "HS256")
        return info;
    const QByteArray claimsJson = decode(parts[1], &ok);
    if (!ok)
        return info;
    const auto claims = jsonread::parseBytesOrDiscarded<nlohmann::json>(claimsJson.toStdString());
    if (!claims.is_object() || !claims.contains("id") || !claims.contains("exp")
        || !claims["exp"].is_number_integer())
        return info;
    const QByteArray signature = decode(parts[2], &ok);
    if (!ok)
        return info;
    const QByteArray expected = mac(m_secret, parts[0] + '.' + parts[1]);
    // Constant-time comparison: the signature must not leak through timing.
    if (signature.size() != expected.size()) {
        info.check = TokenCheck::BadSignature;
        return info;
    }
    unsigned char diff = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(signature[i] ^ expected[i]);
    if (diff != 0) {
        info.check = TokenCheck::BadSignature;
        return info;
    }
    // The id's type is checked only after the signature holds; an id that is neither text nor an
    // integer leaves the check at Malformed.
    const auto& id = claims["id"];
    if (id.is_string())
        info.shopId = QString::fromStdString(id.get<std::string>());
    else if (id.is_number_integer())
        info.shopId = QString::number(id.get<qint64>());
    else
        return info;
    if (claims.contains("login") && claims["login"].is_string())
        info.login = QString::fromStdString(claims["login"].get<std::string>());
    if (claims.contains("scope")) {
        // A scope the service does not know grants nothing.
        if (claims["scope"] != "tablet")
            return info;
        info.scope = TokenScope::Tablet;
    }
    info.exp = claims["exp"].get<qint64>();
    // exp equal to now already counts as Expired: a token is good only while now is strictly
    // before exp.
    info.check = info.exp > now ? TokenCheck::Valid : TokenCheck::Expired;
    return info;
}

QByteArray bearerToken(const QByteArray& authorization)
{
    const QByteArray value = authorization.trimmed();
    // The scheme is matched without regard to case: "bearer  abc " gives "abc", and "Bearer" alone
    // (six characters) gives an empty token.
    if (value.size() < 7 || value.left(7).toLower() != "bearer ")
        return {};
    return value.mid(7).trimmed();
}

QString tokenRefusalText(TokenCheck check)
{
    switch (check) {
    case TokenCheck::Missing:
        return QStringLiteral("인증 정보가 없습니다. 다시 로그인 하세요.");
    case TokenCheck::Expired:
        return QStringLiteral("인증이 만료되었습니다. 다시 로그인 하세요.");
    case TokenCheck::Malformed:
    case TokenCheck::BadSignature:
        return QStringLiteral("유효하지 않은 인증 정보입니다. 다시 로그인 하세요.");
    case TokenCheck::Valid:
        break;
    }
    // Valid has no refusal text and yields an empty string.
    return {};
}

} // namespace demo
