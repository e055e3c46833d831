#include "TabletRequest.h"

#include "base/JsonRead.h"

#include <exception>

TabletRequest readTabletMessage(const QByteArray& data, bool pointShop)
{
    using Kind = TabletRequest::Kind;
    TabletRequest request;
    try {
        const nlohmann::json message = jsonread::parseObject(QString::fromUtf8(data));
        const QString cmd = jsonread::text(message, "cmd");
        if (cmd == QStringLiteral("error")) {
            // Whatever else it holds: no "type" is needed.
            request.kind = Kind::Error;
            request.msg = jsonread::text(message, "msg");
            return request;
        }
        if (jsonread::text(message, "type") != QStringLiteral("member_send")) {
            request.kind = Kind::Other;
            return request;
        }
        if (cmd == QStringLiteral("temp_finish") || cmd == QStringLiteral("temp_cancel")) {
            request.kind = Kind::SaveEnd;
            return request;
        }
        const bool use = cmd == QStringLiteral("use_point") || cmd == QStringLiteral("use_stamp");
        request.kind = use ? Kind::Use : Kind::Save;
        request.phone = jsonread::text(message, "phone");
        if (pointShop || !use) {
            request.count = jsonread::text(message, "count");
            return request;
        }
        const nlohmann::json& list = jsonread::member(message, "list");
        if (!list.is_array())
            throw jsonread::Error("\"list\" is not an array");
        request.benefits.emplace();
        for (const nlohmann::json& item : list) {
            TBenefitList benefit;
            benefit.card_id = jsonread::text(item, "cards_id");
            benefit.memcards_id = jsonread::text(item, "memcards_id");
            benefit.count = jsonread::text(item, "count");
            benefit.name = jsonread::text(item, "name");
            request.benefits->append(benefit);
        }
    } catch (const std::exception& e) {
        request.error = QString::fromUtf8(e.what());
    }
    return request;
}
