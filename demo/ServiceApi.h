#pragma once
// The service's HTTPS contract: sign-in, the REST endpoints, the GraphQL
// endpoint and the shop's administration page.
#include "DemoState.h"
#include "HttpListener.h"
#include "Jwt.h"

#include <functional>

namespace demo {

class ServiceApi {
public:
    ServiceApi(DemoState& state, const JwtSigner& signer, QString smsCode)
        : m_state(state)
        , m_signer(signer)
        , m_smsCode(std::move(smsCode))
    {
    }

    // Answers one request. `changed` is set when the request changed the data.
    HttpReply handle(const HttpRequest& request, bool* changed);
    // Whether the request passes its endpoint's check: the sign-in endpoints
    // take anyone (they hand out the credential), the others need a valid
    // token of a known shop; unknown addresses pass nothing.
    bool authenticated(const HttpRequest& request) const;
    // Whether `path` is one of the service's addresses.
    static bool knownPath(const QString& path);

    // Validity of new tokens.
    static constexpr qint64 kTokenLifetime = 365LL * 86400;

private:
    TokenInfo checkToken(const QByteArray& token) const;
    HttpReply smsSend(const HttpRequest& request, bool subAdmin);
    HttpReply auth(const HttpRequest& request);
    HttpReply refresh(const TokenInfo& token);
    HttpReply graphQl(const HttpRequest& request, const TokenInfo& token);
    HttpReply storeLogin(const HttpRequest& request);

    DemoState& m_state;
    const JwtSigner& m_signer;
    QString m_smsCode;
};

HttpReply jsonReply(int status, const nlohmann::ordered_json& body);

} // namespace demo
