#pragma once
// Reading the service's JSON replies the way the program expects them:
// member names match without regard to letter case, "text" reads accept any
// value (a number gives its decimal text, null gives "null"), "flag" reads
// also accept the texts "true" and "false". Reading a missing member is an
// error (jsonread::Error); the *Or forms give a fallback instead.
#include <QString>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace jsonread {

// What the throwing reads raise; what() is the text logged after " err : ".
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Containers nested deeper than this are refused while parsing: copying,
// printing or comparing a parsed value recurses once per level, so a reply
// nested some 100,000 levels would overflow the stack later on.
inline constexpr int kMaxDepth = 64;

// UTF-8 `text` parsed as JSON (any value) with containers nested at most
// kMaxDepth levels; throws Error when it is not JSON or nested deeper. For
// both value kinds of the library (ordered_json keeps the member order).
namespace detail {
    // True when `text` may nest containers deeper than `limit`: counts the
    // brackets outside strings, which is never less than the parser would
    // reach. A text it clears is parsed without the depth callback, which
    // costs a call per value of a large reply. Inline: the demo service
    // reads with this header alone.
    inline bool mayNestDeeperThan(std::string_view text, int limit)
    {
        int depth = 0;
        bool inString = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > limit)
                    return true;
            } else if (c == ']' || c == '}') {
                // A close without its open: not JSON, but never fewer levels counted.
                if (depth > 0)
                    --depth;
            }
        }
        return false;
    }

    // The parse behind both readers below: a text that is not JSON gives a
    // discarded value without an exception (every exception thrown is
    // reported, and an unreadable reply is an expected answer); nesting past
    // the limit stops the parser with Error.
    template <typename Json> Json parseOrDiscard(std::string_view text)
    {
        // The parser itself keeps its own stack; the callback stops it before a
        // value deeper than the limit is built.
        const auto limit = [](int depth, nlohmann::json::parse_event_t event, Json&) {
            if (depth >= kMaxDepth
                && (event == nlohmann::json::parse_event_t::object_start
                    || event == nlohmann::json::parse_event_t::array_start))
                throw Error("JSON nested more than " + std::to_string(kMaxDepth) + " levels deep");
            return true;
        };
        if (!mayNestDeeperThan(text, kMaxDepth))
            return Json::parse(text.begin(), text.end(), nullptr, false);
        return Json::parse(text.begin(), text.end(), limit, false);
    }
} // namespace detail

// UTF-8 `text` parsed as JSON (any value) with containers nested at most
// kMaxDepth levels; throws Error when it is not JSON or nested deeper. For
// both value kinds of the library (ordered_json keeps the member order).
template <typename Json> Json parseBytes(std::string_view text)
{
    Json value = detail::parseOrDiscard<Json>(text);
    if (value.is_discarded())
        throw Error("not JSON (" + std::to_string(text.size()) + " bytes)");
    return value;
}

// Like parseBytes, but a text that is not JSON or nested too deeply gives a
// discarded value (is_discarded()) instead of an error.
template <typename Json> Json parseBytesOrDiscarded(std::string_view text)
{
    try {
        return detail::parseOrDiscard<Json>(text);
    } catch (const Error&) {
        return Json(Json::value_t::discarded);
    }
}

// `text` parsed as JSON (any value) like parseBytes; throws Error when it is
// not JSON or nested too deeply.
nlohmann::json parse(const QString& text);
// Like parse, and the value must be an object.
nlohmann::json parseObject(const QString& text);

// The member `name` of `object`: the exact spelling first, then any letter
// case. nullptr when `object` is not an object or has no such member.
const nlohmann::json* find(const nlohmann::json& object, std::string_view name);
// Present (a JSON null counts as present).
bool has(const nlohmann::json& object, std::string_view name);
// Present and not JSON null.
bool hasValue(const nlohmann::json& object, std::string_view name);
// The member; throws Error when it is missing.
const nlohmann::json& member(const nlohmann::json& object, std::string_view name);
// The same for a value of the caller's own, whose members it may move out
// (a long list is then never copied).
inline nlohmann::json* find(nlohmann::json& object, std::string_view name)
{
    return const_cast<nlohmann::json*>(find(std::as_const(object), name));
}
inline nlohmann::json& member(nlohmann::json& object, std::string_view name)
{
    return const_cast<nlohmann::json&>(member(std::as_const(object), name));
}

// A value as text: a string as it is, a number as its decimal text, null as
// "null", true/false, an object or array as its compact JSON text.
QString asText(const nlohmann::json& value);
// JSON true/false, or the texts "true"/"false" in any letter case; throws
// Error for anything else.
bool asFlag(const nlohmann::json& value);
// A JSON number as an integer (a fraction is cut off); throws Error for
// anything else.
qint64 asInt(const nlohmann::json& value);
// A JSON number as a double; throws Error for anything else.
double asNumber(const nlohmann::json& value);

// Member reads; each throws Error when the member is missing or unreadable.
QString text(const nlohmann::json& object, std::string_view name);
bool flag(const nlohmann::json& object, std::string_view name);
qint64 integer(const nlohmann::json& object, std::string_view name);
double number(const nlohmann::json& object, std::string_view name);

// Member reads that never throw: `fallback` when missing or unreadable.
QString textOr(const nlohmann::json& object, std::string_view name, const QString& fallback = {});
bool flagOr(const nlohmann::json& object, std::string_view name, bool fallback = false);
qint64 integerOr(const nlohmann::json& object, std::string_view name, qint64 fallback = 0);

// UTF-8 text of a QString for nlohmann, and back.
std::string utf8(const QString& text);
QString fromUtf8(const std::string& text);

} // namespace jsonread
