/*
 * Parses service replies and reads their members. A QString goes to UTF-8 through utf8() and is
 * parsed by parseBytes with the depth limit. find() looks a member up by its exact name, then by
 * any letter case. The as* converters turn a value into text, flag, integer or number, and throw
 * Error when the value does not fit. The member reads add the quoted member name to that error.
 * The *Or forms catch Error and return their fallback.
 */
#include "JsonRead.h"

#include <cmath>
#include <limits>

namespace jsonread {

namespace {

    // Only ASCII A–Z are folded; other bytes, including each byte of a multibyte UTF-8 letter,
    // must match exactly, so "Ä" and "ä" stay different. The size check is enough up front because
    // folding never changes a length.
    bool equalsIgnoringCase(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]);
            unsigned char y = static_cast<unsigned char>(b[i]);
            if (x >= 'A' && x <= 'Z')
                x = static_cast<unsigned char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z')
                y = static_cast<unsigned char>(y - 'A' + 'a');
            if (x != y)
                return false;
        }
        return true;
    }

    std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

} // namespace

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString fromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

nlohmann::json parse(const QString& text) { return parseBytes<nlohmann::json>(utf8(text)); }

nlohmann::json parseObject(const QString& text)
{
    nlohmann::json value = parse(text);
    if (!value.is_object())
        throw Error("the reply is not a JSON object");
    return value;
}

// The exact lookup runs first and costs one map search. The scan afterwards returns the first
// case-insensitive match in the object's iteration order. With nlohmann::json that is sorted byte
// order: asking for "Id" when the object holds both "ID" and "id" returns "ID".
const nlohmann::json* find(const nlohmann::json& object, std::string_view name)
{
    if (!object.is_object())
        return nullptr;
    const auto exact = object.find(std::string(name));
    if (exact != object.end())
        return &*exact;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (equalsIgnoringCase(it.key(), name))
            return &it.value();
    }
    return nullptr;
}

bool has(const nlohmann::json& object, std::string_view name) { return find(object, name) != nullptr; }

// A member that is present but JSON null counts as absent here, unlike in has().
bool hasValue(const nlohmann::json& object, std::string_view name)
{
    const nlohmann::json* v = find(object, name);
    return v && !v->is_null();
}

const nlohmann::json& member(const nlohmann::json& object, std::string_view name)
{
    const nlohmann::json* v = find(object, name);
    if (!v)
        throw Error("member " + quoted(name) + " not found");
    return *v;
}

QString asText(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return fromUtf8(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::null:
        return QStringLiteral("null");
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case nlohmann::json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case nlohmann::json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    // The bound keeps the cast inside qint64. 5.0 becomes "5"; 2.5 and non-finite values use the
    // library's own number text.
    case nlohmann::json::value_t::number_float: {
        const double d = value.get<double>();
        // Whole numbers read as "5", not "5.0".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return fromUtf8(value.dump());
    }
    default:
        // Covers objects, arrays and the remaining kinds. The replace handler substitutes invalid
        // UTF-8 inside strings, so dump does not throw a library exception here.
        return fromUtf8(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
}

bool asFlag(const nlohmann::json& value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_string()) {
        const QString s = fromUtf8(value.get_ref<const std::string&>());
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // The value is dumped with replace so that a string with bad UTF-8 still yields this Error and
    // not a library exception.
    throw Error("not a flag: " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

qint64 asInt(const nlohmann::json& value)
{
    // Unsigned is tested first because is_number_integer is also true for unsigned values. An
    // unsigned value above the qint64 maximum fails both float and integer paths and ends in the
    // throw.
    if (value.is_number_unsigned()) {
        // Above the signed range a conversion would wrap to a negative number.
        if (value.get<quint64>() <= quint64(std::numeric_limits<qint64>::max()))
            return value.get<qint64>();
    } else if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 9.2e18 stays below 2^63 (about 9.22e18), so the cast is defined. trunc cuts toward zero:
        // 3.9 gives 3 and -3.9 gives -3.
        if (std::isfinite(d) && std::fabs(d) < 9.2e18)
            return static_cast<qint64>(std::trunc(d));
    }
    throw Error("not an integer: " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

double asNumber(const nlohmann::json& value)
{
    // Integers convert too; those beyond 2^53 lose precision.
    if (value.is_number())
        return value.get<double>();
    throw Error("not a number: " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// A missing member throws member()'s Error. asText raises no Error of its own, so there is nothing
// to prefix with the name.
QString text(const nlohmann::json& object, std::string_view name) { return asText(member(object, name)); }

namespace {

    // Reads member `name` with `read`, naming the member in the error.
    template <typename Read> auto readMember(const nlohmann::json& object, std::string_view name, Read read)
    {
        // member() stays outside the try, so a missing member's message is not prefixed a second
        // time. A conversion failure reads like "\"count\": not an integer: \"abc\"".
        const nlohmann::json& value = member(object, name);
        try {
            return read(value);
        } catch (const Error& e) {
            throw Error(quoted(name) + ": " + e.what());
        }
    }

} // namespace

bool flag(const nlohmann::json& object, std::string_view name) { return readMember(object, name, asFlag); }

qint64 integer(const nlohmann::json& object, std::string_view name)
{
    return readMember(object, name, asInt);
}

double number(const nlohmann::json& object, std::string_view name)
{
    return readMember(object, name, asNumber);
}

// A member that is present but null gives "null", not the fallback.
QString textOr(const nlohmann::json& object, std::string_view name, const QString& fallback)
{
    const nlohmann::json* v = find(object, name);
    return v ? asText(*v) : fallback;
}

bool flagOr(const nlohmann::json& object, std::string_view name, bool fallback)
{
    // Both a missing member and an unreadable one, such as "yes", give the fallback. Exceptions
    // other than Error still propagate.
    try {
        return flag(object, name);
    } catch (const Error&) {
        return fallback;
    }
}

qint64 integerOr(const nlohmann::json& object, std::string_view name, qint64 fallback)
{
    try {
        return integer(object, name);
    } catch (const Error&) {
        return fallback;
    }
}

} // namespace jsonread
