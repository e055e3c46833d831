// The control interface that tests drive the service with: faults, the
// journal, the WebSocket refusal, made-up save logs and members, notices,
// tokens and a reset.
#include "DemoServer.h"

#include "base/JsonRead.h"

#include <QDateTime>

namespace demo {

namespace {

    // Long enough for timing the save-log grid, small enough to stay quick.
    constexpr qint64 kMaxSaveLog = 100000;
    constexpr qint64 kMaxSeededMembers = 10000;

} // namespace

// Routes one control request by its exact path. The journal answers only GET and the state answers
// any method. Every other path needs POST with a body that is empty or a JSON object, and anything
// unmatched ends in 404. Successful commands answer 200 with {"result":true}, sometimes with added
// members.
HttpReply DemoServer::control(const HttpRequest& request)
{
    const QString& path = request.path;
    const bool post = request.method == "POST";
    if (path == QStringLiteral("/control/journal")) {
        if (request.method != "GET")
            return jsonReply(405, fail(QStringLiteral("use GET")));
        // Written out directly: the lists can be large, and a copy of them
        // all would double what the service holds for a moment.
        HttpReply reply;
        // The three journal dumps are joined into one object with the members requests, ws and
        // logs. Status and content type are left at HttpReply's defaults.
        reply.body = QByteArray::fromStdString(R"({"requests":)" + m_requests.dump() + R"(,"ws":)"
            + m_ws.dump() + R"(,"logs":)" + m_logs.dump() + "}");
        return reply;
    }
    if (path == QStringLiteral("/control/state")) {
        // Any method reaches this branch, since the POST check comes only after it.
        ojson state = m_state.document();
        return jsonReply(200, state);
    }
    if (!post)
        return jsonReply(405, fail(QStringLiteral("use POST")));
    // A blank body counts as {}, so commands with no parameters, such as reset, can be posted
    // empty. A body that does not parse comes back discarded and is refused just below.
    const json body = request.body.trimmed().isEmpty()
        ? json::object()
        : jsonread::parseBytesOrDiscarded<json>(request.body.toStdString());
    if (body.is_discarded() || !body.is_object())
        return jsonReply(400, fail(QStringLiteral("body must be a JSON object")));
    // Shared success reply; some branches add members to it before answering.
    ojson ok;
    ok["result"] = true;

    if (path == QStringLiteral("/control/reset")) {
        // resetAll also drops every queued fault and clears the journals, so a test starts from
        // the seed.
        resetAll();
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/fault")) {
        Fault fault;
        fault.path = textOf(body, "path");
        // The kind falls back to "status" only when the member is absent; a present kind must be
        // one of the five names.
        fault.kind = body.contains("kind") ? textOf(body, "kind") : QStringLiteral("status");
        static const QStringList kinds = { QStringLiteral("status"), QStringLiteral("empty"),
            QStringLiteral("malformed"), QStringLiteral("delay"), QStringLiteral("hang") };
        if (!fault.path.startsWith(u'/') || !kinds.contains(fault.kind))
            return jsonReply(
                400, fail(QStringLiteral("need \"path\" (starting with /) and a known \"kind\"")));
        // Reads an optional integer member. Absent or null gives the fallback with *ok true, and
        // any other non-integer gives the fallback with *ok false. For example, {"count":"2"} sets
        // okCount false and the request gets 400.
        const auto intOf = [&body](const char* name, int fallback, bool* ok) {
            *ok = true;
            if (!body.contains(name) || body[name].is_null())
                return fallback;
            if (!body[name].is_number_integer()) {
                *ok = false;
                return fallback;
            }
            return body[name].get<int>();
        };
        bool okCount, okStatus, okDelay;
        fault.remaining = intOf("count", 1, &okCount);
        fault.status = intOf("status", 500, &okStatus);
        fault.delayMs = intOf("delay_ms", 0, &okDelay);
        // {"path":"/x"} alone passes with count 1, status 500 and delay 0.
        // {"path":"/x","status":600} is refused.
        if (!okCount || !okStatus || !okDelay || fault.remaining < 1 || fault.status < 100
            || fault.status > 599 || fault.delayMs < 0)
            return jsonReply(
                400, fail(QStringLiteral("\"count\" >= 1, \"status\" 100-599, \"delay_ms\" >= 0")));
        // Without a text body, a status fault answers the usual failure object with a fixed
        // message.
        if (body.contains("body") && body["body"].is_string())
            fault.body = QByteArray::fromStdString(body["body"].get<std::string>());
        else
            fault.body = QByteArray::fromStdString(fail(QStringLiteral("서버 오류")).dump());
        // Faults are kept in order. takeFault uses the first one whose path matches, so two faults
        // on one path fire one after the other, the earlier until its count runs out.
        m_faults.push_back(fault);
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/ws")) {
        // refuse and accept only set a flag on the hub. drop and close act on the shop connections
        // open now and report what the hub returns.
        const QString action = textOf(body, "action");
        if (action == QStringLiteral("refuse")) {
            m_hub->setRefuseShops(true);
        } else if (action == QStringLiteral("accept")) {
            m_hub->setRefuseShops(false);
        } else if (action == QStringLiteral("drop")) {
            ok["dropped"] = m_hub->dropShops();
        } else if (action == QStringLiteral("close")) {
            ok["closed"] = m_hub->closeShops();
        } else {
            return jsonReply(400, fail(QStringLiteral("\"action\" is refuse, accept, drop or close")));
        }
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/ws/send")) {
        const QString shopId = textOf(body, "shop_id");
        if (shopId.isEmpty() || !body.contains("message"))
            return jsonReply(400, fail(QStringLiteral("need \"shop_id\" and \"message\"")));
        if (body.contains("binary") && !body["binary"].is_boolean())
            return jsonReply(400, fail(QStringLiteral("\"binary\" is true or false")));
        // Read again keeping member order: the message goes out as written.
        const ojson ordered = jsonread::parseBytesOrDiscarded<ojson>(request.body.toStdString());
        // Dereferenced without a check: the same bytes were already read as an object that
        // contains "message".
        const ojson& message = *ordered.find("message");
        // A text message goes out as its text, and anything else as compact JSON in its original
        // member order. For example, {"message":{"b":1,"a":2}} sends {"b":1,"a":2}.
        const std::string text = message.is_string() ? message.get<std::string>() : message.dump();
        // An absent "binary" means a text frame; a present one was checked to be a boolean above.
        const bool binary = body.contains("binary") && body["binary"].get<bool>();
        ok["sent"] = m_hub->sendToShop(shopId, QByteArray::fromStdString(text), binary);
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/savelog")) {
        const QString shopId = textOf(body, "shop_id");
        // The range is checked on the 64-bit value, so an oversized count is refused and the
        // get<int> below only sees 0 to kMaxSaveLog.
        const bool countOk = body.contains("count") && body["count"].is_number_integer()
            && body["count"].get<qint64>() >= 0 && body["count"].get<qint64>() <= kMaxSaveLog;
        if (shopId.isEmpty() || !countOk)
            return jsonReply(400,
                fail(QStringLiteral("need \"shop_id\" and an integer \"count\" from 0 to %1")
                         .arg(kMaxSaveLog)));
        // False from the state means the shop id is unknown.
        if (!m_state.fillSaveLog(shopId, body["count"].get<int>()))
            return jsonReply(404, fail(QStringLiteral("unknown shop")));
        ok["count"] = body["count"];
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/members")) {
        const QString shopId = textOf(body, "shop_id");
        // The suffix must be exactly four characters, all kept by digitsOnly. For example, "12a4"
        // is refused.
        const QString suffix = body.contains("suffix") ? textOf(body, "suffix") : QStringLiteral("4321");
        const bool countOk = body.contains("count") && body["count"].is_number_integer()
            && body["count"].get<qint64>() >= 0 && body["count"].get<qint64>() <= kMaxSeededMembers;
        if (shopId.isEmpty() || !countOk || suffix.size() != 4 || digitsOnly(suffix) != suffix)
            return jsonReply(400,
                fail(QStringLiteral(
                    "need \"shop_id\", an integer \"count\" from 0 to %1 and a 4-digit \"suffix\"")
                         .arg(kMaxSeededMembers)));
        if (!m_state.seedMembers(shopId, body["count"].get<int>(), suffix))
            return jsonReply(404, fail(QStringLiteral("unknown shop")));
        // Seeded members are written to the state file at once, unlike the save log above.
        persist();
        ok["count"] = body["count"];
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/notice")) {
        // True when the member is absent or holds text.
        const auto textOrAbsent
            = [&body](const char* name) { return !body.contains(name) || body[name].is_string(); };
        if (!body.contains("no") || !body["no"].is_number_integer()
            || (body.contains("type") && !body["type"].is_number_integer()) || !textOrAbsent("title")
            || !textOrAbsent("content") || !textOrAbsent("createdAt"))
            return jsonReply(
                400, fail(QStringLiteral("need an integer \"no\"; \"type\" an integer, the others texts")));
        // Missing members take fixed defaults: type 9, empty title and content, and a fixed
        // createdAt text.
        json notice = { { "no", body["no"].get<int>() }, { "type", body.value("type", 9) },
            { "title", body.value("title", std::string()) },
            { "content", body.value("content", std::string()) },
            { "createdAt", body.value("createdAt", std::string("2024-12-12T10:00:00+09:00")) } };
        // The notice is written to the state file right away.
        m_state.publishNotice(notice);
        persist();
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/token")) {
        const QString shopId = textOf(body, "shop_id");
        if (shopId.isEmpty() || !body.contains("exp") || !body["exp"].is_number_integer())
            return jsonReply(400, fail(QStringLiteral("need \"shop_id\" and an integer \"exp\"")));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        ojson reply;
        // The exp member is signed as given and is not compared with now, so tests can make
        // expired tokens. The token carries the shop's owner phone and is issued at now.
        reply["token"] = m_signer->sign(shopId, m_state.ownerPhone(shopId), body["exp"].get<qint64>(), now)
                             .toStdString();
        return jsonReply(200, reply);
    }
    // Also reached by POSTs to unknown paths under /control/.
    return jsonReply(404, fail(QStringLiteral("unknown control path")));
}

} // namespace demo
