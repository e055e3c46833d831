#include "TabletRequest.h"

#include "base/JsonRead.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

namespace {

// A count of stamps or points: a whole number from 0 to kMaxCount, sent as a
// JSON number or as its decimal text. Anything else ("1.5", "-12.50", "1e3",
// "") would be shown one way and saved another, since the save keeps only
// the digits.
constexpr qint64 kMaxCount = 999999999;
// The most benefits one use may carry: far more than a stamp card has.
constexpr int kMaxBenefits = 100;

QString wholeCount(const nlohmann::json& parent, std::string_view name)
{
    const nlohmann::json& v = jsonread::member(parent, name);
    // Saturates just past the range, so any length of digits stays linear
    // and out of range.
    qint64 value = -1;
    if (v.is_number_unsigned()) {
        value = qint64(std::min<std::uint64_t>(v.get<std::uint64_t>(), kMaxCount + 1));
    } else if (v.is_number_integer()) {
        value = v.get<qint64>();
    } else if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        if (!text.empty()
            && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            value = 0;
            for (char c : text)
                value = std::min<qint64>(value * 10 + (c - '0'), kMaxCount + 1);
        }
    }
    if (value < 0 || value > kMaxCount)
        throw jsonread::Error(
            "\"" + std::string(name) + "\" is not a whole number from 0 to " + std::to_string(kMaxCount));
    return QString::number(value);
}

} // namespace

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
            request.count = wholeCount(message, "count");
            return request;
        }
        const nlohmann::json& list = jsonread::member(message, "list");
        if (!list.is_array())
            throw jsonread::Error("\"list\" is not an array");
        // A use of nothing is no use; and each benefit costs a request while
        // the screen waits.
        if (list.empty())
            throw jsonread::Error("\"list\" holds no benefit");
        if (list.size() > std::size_t(kMaxBenefits))
            throw jsonread::Error("\"list\" holds more than " + std::to_string(kMaxBenefits) + " benefits");
        request.benefits.emplace();
        for (const nlohmann::json& item : list) {
            TBenefitList benefit;
            benefit.card_id = jsonread::text(item, "cards_id");
            benefit.memcards_id = jsonread::text(item, "memcards_id");
            benefit.count = wholeCount(item, "count");
            benefit.name = jsonread::text(item, "name");
            request.benefits->append(benefit);
        }
    } catch (const std::exception& e) {
        request.error = QString::fromUtf8(e.what());
    }
    return request;
}
