/*
 * Serves the HTTP endpoints over m_state and a JwtSigner. handle routes each request. The sign-in
 * endpoints and /store/login are answered without a bearer token. Every other known path is looked
 * up in kBearerRoutes and checked for method, token and shop, in that order, before it goes to a
 * state call or to graphQl. Replies are JSON built by jsonReply, GraphQL failures use the
 * errors/data shape, and /store/login answers with HTML; through *changed, handle reports whether
 * a call altered state.
 */
#include "ServiceApi.h"

#include "MiniGraphQl.h"

#include "base/JsonRead.h"

#include <QDateTime>

namespace demo {

namespace {

    // The common reply body is {"result":ok}, with "msg" added only when a message is given.
    ojson result(bool ok, const QString& msg = {})
    {
        ojson reply;
        reply["result"] = ok;
        if (!msg.isEmpty())
            reply["msg"] = msg.toStdString();
        return reply;
    }

    // A GraphQL-shaped failure: a single error message and "data": null, sent with the given HTTP
    // status.
    HttpReply gqlErrors(int status, const QString& message)
    {
        ojson body;
        body["errors"] = ojson::array({ ojson { { "message", message.toStdString() } } });
        body["data"] = nullptr;
        return jsonReply(status, body);
    }

    QString htmlEscape(const QString& text) { return text.toHtmlEscaped(); }

    enum class Method { Get, Post };

    struct Route {
        const char* path;
        Method method;
    };

    // Every path here needs a bearer token and accepts exactly one method; handle answers 405 for
    // the other method before it looks at the token.
    const Route kBearerRoutes[] = {
        { "/v2/jauth/refresh", Method::Get },
        { "/api/save", Method::Post },
        { "/member/card/current", Method::Post },
        { "/shop_card/point_use", Method::Post },
        { "/shop_card/stamp_use", Method::Post },
        { "/shop_card/use_benefit", Method::Post },
        { "/open/member/card/benefit", Method::Post },
        { "/shop/add_memo", Method::Post },
        { "/member/pos_info", Method::Get },
        { "/shop_card/log", Method::Post },
        { "/v2/gql", Method::Post },
    };

    const Route* bearerRoute(const QString& path)
    {
        for (const auto& candidate : kBearerRoutes) {
            if (path == QLatin1String(candidate.path))
                return &candidate;
        }
        return nullptr;
    }

    bool isSignInPath(const QString& path)
    {
        return path == QStringLiteral("/shops/login_sms_send")
            || path == QStringLiteral("/shops/login_sms_send_subid")
            || path == QStringLiteral("/v2/jauth/shop/auth");
    }

} // namespace

HttpReply jsonReply(int status, const ojson& body)
{
    HttpReply reply;
    reply.status = status;
    reply.body = QByteArray::fromStdString(body.dump());
    return reply;
}

TokenInfo ServiceApi::checkToken(const QByteArray& token) const
{
    // Tokens are checked against the wall clock in seconds, the same unit that sign writes into
    // exp.
    TokenInfo info = m_signer.verify(token, QDateTime::currentSecsSinceEpoch());
    // A tablet's token opens the tablet WebSocket and nothing here.
    if (info.check == TokenCheck::Valid && info.scope != TokenScope::Shop)
        info.check = TokenCheck::Malformed;
    return info;
}

bool ServiceApi::knownPath(const QString& path)
{
    return isSignInPath(path) || path == QStringLiteral("/store/login") || bearerRoute(path);
}

// Tells whether a request carries credentials for a shop that the state knows, without answering
// it. Sign-in paths pass, /store/login reads its token from the query, bearer routes read it from
// the Authorization header, and any other path keeps the default Missing check and fails.
bool ServiceApi::authenticated(const HttpRequest& request) const
{
    if (isSignInPath(request.path))
        return true;
    TokenInfo token;
    if (request.path == QStringLiteral("/store/login"))
        token = checkToken(request.queryValue(QStringLiteral("token")).toUtf8());
    else if (bearerRoute(request.path))
        token = checkToken(bearerToken(request.header("authorization")));
    return token.check == TokenCheck::Valid && m_state.hasShop(token.shopId);
}

HttpReply ServiceApi::handle(const HttpRequest& request, bool* changed)
{
    *changed = false;
    const QString& path = request.path;

    // Endpoints without a token.
    if (path == QStringLiteral("/shops/login_sms_send")
        || path == QStringLiteral("/shops/login_sms_send_subid")) {
        if (request.method != "POST")
            return jsonReply(405, result(false, QStringLiteral("허용되지 않는 요청입니다.")));
        return smsSend(request, path.endsWith(QStringLiteral("_subid")));
    }
    if (path == QStringLiteral("/v2/jauth/shop/auth")) {
        if (request.method != "GET")
            return jsonReply(405, result(false, QStringLiteral("허용되지 않는 요청입니다.")));
        return auth(request);
    }
    if (path == QStringLiteral("/store/login"))
        return storeLogin(request);

    const Route* route = bearerRoute(path);
    if (!route)
        return jsonReply(404, result(false, QStringLiteral("요청한 주소를 찾을 수 없습니다.")));
    const bool isGql = path == QStringLiteral("/v2/gql");
    // The method is checked before the token, so a GET to /api/save is answered 405 even when it
    // carries no token.
    if (request.method != (route->method == Method::Get ? "GET" : "POST")) {
        return isGql ? gqlErrors(405, QStringLiteral("GraphQL queries are sent with POST."))
                     : jsonReply(405, result(false, QStringLiteral("허용되지 않는 요청입니다.")));
    }

    const TokenInfo token = checkToken(bearerToken(request.header("authorization")));
    // A valid token whose shop the state lacks is refused with 401 but without WWW-Authenticate,
    // unlike a missing or bad token below.
    if (token.check == TokenCheck::Valid && !m_state.hasShop(token.shopId)) {
        return isGql ? gqlErrors(401, QStringLiteral("매장 정보를 찾을 수 없습니다."))
                     : jsonReply(401, result(false, QStringLiteral("매장 정보를 찾을 수 없습니다.")));
    }
    if (token.check != TokenCheck::Valid) {
        const QString text = tokenRefusalText(token.check);
        HttpReply reply = isGql ? gqlErrors(401, text) : jsonReply(401, result(false, text));
        reply.extraHeaders.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
        return reply;
    }

    if (path == QStringLiteral("/v2/jauth/refresh"))
        return refresh(token);
    if (isGql)
        return graphQl(request, token);
    if (path == QStringLiteral("/member/pos_info")) {
        return jsonReply(200,
            m_state.posInfo(token.shopId, request.queryValue(QStringLiteral("phone")),
                request.queryValue(QStringLiteral("id"))));
    }

    // The remaining routes are POST routes that need a JSON object body; anything else is answered
    // 400.
    const json body = jsonread::parseBytesOrDiscarded<json>(request.body.toStdString());
    if (body.is_discarded() || !body.is_object())
        return jsonReply(400, result(false, QStringLiteral("요청 형식이 올바르지 않습니다.")));

    // The five state-changing calls fall through, and *changed is then set from their "result".
    // The reading calls return directly and leave *changed false. The last branch serves
    // /shop_card/log, the only bearer route left.
    ojson reply;
    if (path == QStringLiteral("/api/save"))
        reply = m_state.save(token.shopId, token.login, body);
    else if (path == QStringLiteral("/shop_card/point_use"))
        reply = m_state.pointUse(token.shopId, token.login, body);
    else if (path == QStringLiteral("/shop_card/stamp_use"))
        reply = m_state.stampUse(token.shopId, token.login, body);
    else if (path == QStringLiteral("/shop_card/use_benefit"))
        reply = m_state.useBenefit(token.shopId, token.login, body);
    else if (path == QStringLiteral("/shop/add_memo"))
        reply = m_state.addMemo(token.shopId, body);
    else if (path == QStringLiteral("/open/member/card/benefit"))
        return jsonReply(200, m_state.benefitList(token.shopId, body));
    else if (path == QStringLiteral("/member/card/current"))
        return jsonReply(200, m_state.cardCurrent(token.shopId, body));
    else
        return jsonReply(200, m_state.cardLog(token.shopId, body));
    *changed = reply.value("result", false);
    return jsonReply(200, reply);
}

HttpReply ServiceApi::smsSend(const HttpRequest& request, bool subAdmin)
{
    const json body = jsonread::parseBytesOrDiscarded<json>(request.body.toStdString());
    if (body.is_discarded() || !body.is_object())
        return jsonReply(400, result(false, QStringLiteral("요청 형식이 올바르지 않습니다.")));
    const QString phone = digitsOnly(textOf(body, "phone"));
    // Only the digits of "phone" count, and 10 or 11 of them pass: "010-1234-5678" has 11 digits
    // and goes on, while "1234" is refused with status 200.
    if (phone.size() < 10 || phone.size() > 11)
        return jsonReply(200, result(false, QStringLiteral("휴대폰 번호를 정확히 입력하세요.")));
    const QString shopId = subAdmin ? m_state.shopForSubAdmin(phone) : m_state.shopForOwner(phone);
    if (shopId.isEmpty()) {
        return jsonReply(200,
            result(false,
                subAdmin ? QStringLiteral("등록된 부운영자 번호가 아닙니다.")
                         : QStringLiteral("등록된 운영자 번호가 아닙니다.")));
    }
    // The reply depends only on whether the phone belongs to a shop; auth later compares the
    // submitted code with m_smsCode.
    return jsonReply(200, result(true, QStringLiteral("인증번호가 발송되었습니다.")));
}

HttpReply ServiceApi::auth(const HttpRequest& request)
{
    const QString phone = digitsOnly(request.queryValue(QStringLiteral("phone")));
    const QString code = request.queryValue(QStringLiteral("auth")).trimmed();
    const QString isSub = request.queryValue(QStringLiteral("is_sub"));
    // is_sub must be exactly "0" or "1"; any other value is refused.
    if (phone.isEmpty() || code.isEmpty() || (isSub != QStringLiteral("0") && isSub != QStringLiteral("1")))
        return jsonReply(200, result(false, QStringLiteral("로그인 정보를 정확히 입력하세요.")));
    const bool subAdmin = isSub == QStringLiteral("1");
    const QString shopId = subAdmin ? m_state.shopForSubAdmin(phone) : m_state.shopForOwner(phone);
    if (shopId.isEmpty()) {
        return jsonReply(200,
            result(false,
                subAdmin ? QStringLiteral("등록된 부운영자 번호가 아닙니다.")
                         : QStringLiteral("등록된 운영자 번호가 아닙니다.")));
    }
    // The shop is looked up before the code is compared, so an unknown phone is reported as
    // unregistered whatever code was sent.
    if (code != m_smsCode)
        return jsonReply(200, result(false, QStringLiteral("인증번호가 일치하지 않습니다.")));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    ojson reply = result(true);
    // The login claim is the phone as digits. The token has shop scope and lasts kTokenLifetime
    // seconds from now.
    reply["token"] = m_signer.sign(shopId, phone, now + kTokenLifetime, now).toStdString();
    return jsonReply(200, reply);
}

HttpReply ServiceApi::refresh(const TokenInfo& token)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    ojson reply = result(true);
    // A refresh issues a new token for the same shop and login, with the lifetime counted from
    // now, not from the old token's exp.
    reply["token"] = m_signer.sign(token.shopId, token.login, now + kTokenLifetime, now).toStdString();
    return jsonReply(200, reply);
}

HttpReply ServiceApi::graphQl(const HttpRequest& request, const TokenInfo& token)
{
    const json body = jsonread::parseBytesOrDiscarded<json>(request.body.toStdString());
    if (body.is_discarded() || !body.is_object() || !body.contains("query") || !body["query"].is_string())
        return gqlErrors(400, QStringLiteral("Must provide query string."));
    gql::Document document;
    QString error;
    // Syntax errors are answered with status 200 and the message in "errors", like the
    // unknown-field and argument errors below; only a body without a query string gets 400.
    if (!gql::parse(QString::fromStdString(body["query"].get<std::string>()), &document, &error))
        return gqlErrors(200, error);

    ojson data = ojson::object();
    // Root fields are resolved in order and projected under their response keys; the first error
    // discards the data gathered so far and is answered alone.
    for (const auto& field : document.fields) {
        json value;
        QString typeName;
        if (field.name == QStringLiteral("shopMe")) {
            if (!field.arguments.empty())
                return gqlErrors(200, QStringLiteral("Unknown argument on field \"shopMe\"."));
            value = m_state.shopMe(token.shopId);
            typeName = QStringLiteral("ShopNode");
        } else if (field.name == QStringLiteral("shopMemberList")) {
            QString phoneEnd;
            // Only member_Phone_Endswith with a string value is accepted; when it is absent,
            // phoneEnd stays empty.
            for (const auto& [name, argument] : field.arguments) {
                if (name != QStringLiteral("member_Phone_Endswith") || !argument.is_string())
                    return gqlErrors(200,
                        QStringLiteral("Unknown argument \"%1\" on field \"shopMemberList\".").arg(name));
                phoneEnd = QString::fromStdString(argument.get<std::string>());
            }
            value = m_state.shopMemberList(token.shopId, phoneEnd);
            typeName = QStringLiteral("ShopMemberNodeConnection");
        } else if (field.name == QStringLiteral("noticeList")) {
            int type = 0;
            // Defaults for absent arguments: type 0 and first -1.
            int first = -1;
            for (const auto& [name, argument] : field.arguments) {
                if ((name != QStringLiteral("type") && name != QStringLiteral("first"))
                    || !argument.is_number_integer())
                    return gqlErrors(
                        200, QStringLiteral("Unknown argument \"%1\" on field \"noticeList\".").arg(name));
                (name == QStringLiteral("type") ? type : first) = argument.get<int>();
            }
            value = m_state.noticeList(type, first);
            typeName = QStringLiteral("NoticeNodeConnection");
        } else {
            return gqlErrors(
                200, QStringLiteral("Cannot query field \"%1\" on type \"Query\".").arg(field.name));
        }
        ojson projected;
        if (!gql::project(value, field.selection, typeName, &projected, &error))
            return gqlErrors(200, error);
        data[field.responseKey().toStdString()] = projected;
    }
    ojson reply;
    reply["data"] = data;
    return jsonReply(200, reply);
}

HttpReply ServiceApi::storeLogin(const HttpRequest& request)
{
    const TokenInfo token = checkToken(request.queryValue(QStringLiteral("token")).toUtf8());
    HttpReply reply;
    reply.contentType = "text/html; charset=utf-8";
    QString page = QStringLiteral("<!DOCTYPE html><html lang=\"ko\"><head><meta charset=\"utf-8\">"
                                  "<title>펀칠리 매장 관리</title></head><body>");
    // A valid token for a shop the state lacks gets its own text. The message, the shop name and
    // the shop id are HTML-escaped before they go into the page.
    if (token.check != TokenCheck::Valid || !m_state.hasShop(token.shopId)) {
        reply.status = 401;
        page += QStringLiteral("<h1>로그인할 수 없습니다</h1><p>%1</p>")
                    .arg(htmlEscape(token.check == TokenCheck::Valid
                            ? QStringLiteral("매장 정보를 찾을 수 없습니다.")
                            : tokenRefusalText(token.check)));
    } else {
        // %1 appears twice, so the shop name fills both the heading and the sentence.
        page += QStringLiteral("<h1>%1</h1><p id=\"shop\" data-shop-id=\"%2\">%1 매장 관리 페이지에 "
                               "로그인되었습니다.</p>")
                    .arg(htmlEscape(m_state.shopName(token.shopId)), htmlEscape(token.shopId));
    }
    page += QStringLiteral("</body></html>");
    reply.body = page.toUtf8();
    return reply;
}

} // namespace demo
