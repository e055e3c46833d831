#pragma once
// Access tokens of the demo service: compact JSON Web Tokens signed with
// HMAC-SHA256 under the service's secret.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

namespace demo {

enum class TokenCheck { Valid, Missing, Malformed, BadSignature, Expired };

struct TokenInfo {
    TokenCheck check = TokenCheck::Missing;
    QString shopId; // claim "id" as text
    QString login; // claim "login": the phone that signed in (digits)
    qint64 exp = 0;
};

class JwtSigner {
public:
    explicit JwtSigner(QByteArray secret)
        : m_secret(std::move(secret))
    {
    }

    // Claims: "id" (a number when the shop id is all digits), "login", "iat", "exp".
    QByteArray sign(const QString& shopId, const QString& login, qint64 exp, qint64 iat) const;
    TokenInfo verify(const QByteArray& token, qint64 now) const;

private:
    QByteArray m_secret;
};

// The bearer token of an "Authorization" header value, empty when absent.
QByteArray bearerToken(const QByteArray& authorization);
QString tokenRefusalText(TokenCheck check);

} // namespace demo
