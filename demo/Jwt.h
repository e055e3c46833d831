#pragma once
// Access tokens of the demo service: compact JSON Web Tokens signed with
// HMAC-SHA256 under the service's secret.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

namespace demo {

enum class TokenCheck { Valid, Missing, Malformed, BadSignature, Expired };
// Shop: the program's token, good for everything. Tablet: what the
// customer-tablet page gets, good for the tablet WebSocket only.
enum class TokenScope { Shop, Tablet };

struct TokenInfo {
    TokenCheck check = TokenCheck::Missing;
    QString shopId; // claim "id" as text
    QString login; // claim "login": the phone that signed in (digits)
    qint64 exp = 0;
    TokenScope scope = TokenScope::Shop;
};

class JwtSigner {
public:
    explicit JwtSigner(QByteArray secret)
        : m_secret(std::move(secret))
    {
    }

    // Claims: "id" (a number when the shop id is all digits), "login", "iat",
    // "exp", and "scope":"tablet" for a tablet's token.
    QByteArray sign(const QString& shopId, const QString& login, qint64 exp, qint64 iat,
        TokenScope scope = TokenScope::Shop) const;
    TokenInfo verify(const QByteArray& token, qint64 now) const;

private:
    QByteArray m_secret;
};

// The bearer token of an "Authorization" header value, empty when absent.
QByteArray bearerToken(const QByteArray& authorization);
QString tokenRefusalText(TokenCheck check);

} // namespace demo
