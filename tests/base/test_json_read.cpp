#include "base/JsonRead.h"

#include <gtest/gtest.h>

#include <limits>

using nlohmann::json;

TEST(JsonRead, MemberLookupIgnoresLetterCasePreferringExactSpelling)
{
    const json o = json::parse(R"({"Count":"1","count":"2","Level_Name":"골드"})");
    EXPECT_EQ(jsonread::text(o, "count"), QStringLiteral("2"));
    EXPECT_EQ(jsonread::text(o, "COUNT"), QStringLiteral("1"));
    EXPECT_EQ(jsonread::text(o, "level_name"), QStringLiteral("골드"));
    EXPECT_THROW(jsonread::text(o, "missing"), jsonread::Error);
    EXPECT_EQ(jsonread::find(json::array(), "count"), nullptr);
}

TEST(JsonRead, TextOfEveryKindOfValue)
{
    const json o = json::parse(
        R"({"s":"가나","i":1234,"neg":-7,"f":2.5,"whole":5.0,"n":null,"t":true,"o":{"a":[1,"x"]},"a":[]})");
    const struct {
        const char* name;
        QString expected;
    } cases[] = {
        { "s", QStringLiteral("가나") },
        { "i", QStringLiteral("1234") },
        { "neg", QStringLiteral("-7") },
        { "f", QStringLiteral("2.5") },
        { "whole", QStringLiteral("5") },
        { "n", QStringLiteral("null") },
        { "t", QStringLiteral("true") },
        { "o", QStringLiteral(R"({"a":[1,"x"]})") },
        { "a", QStringLiteral("[]") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonread::text(o, c.name), c.expected) << c.name;
    EXPECT_EQ(jsonread::textOr(o, "none", QStringLiteral("fallback")), QStringLiteral("fallback"));
}

TEST(JsonRead, FlagAcceptsBooleansAndTrueFalseTextOnly)
{
    const json o = json::parse(R"({"a":true,"b":false,"c":"TRUE","d":"False","e":"yes","f":1,"g":null})");
    EXPECT_TRUE(jsonread::flag(o, "a"));
    EXPECT_FALSE(jsonread::flag(o, "b"));
    EXPECT_TRUE(jsonread::flag(o, "c"));
    EXPECT_FALSE(jsonread::flag(o, "d"));
    for (const char* bad : { "e", "f", "g", "missing" })
        EXPECT_THROW(jsonread::flag(o, bad), jsonread::Error) << bad;
    EXPECT_TRUE(jsonread::flagOr(o, "e", true));
}

TEST(JsonRead, IntegerReadsNumbersOnly)
{
    const json o = json::parse(R"({"i":5,"f":7.9,"s":"5","n":null})");
    EXPECT_EQ(jsonread::integer(o, "i"), 5);
    EXPECT_EQ(jsonread::integer(o, "f"), 7);
    EXPECT_THROW(jsonread::integer(o, "s"), jsonread::Error);
    EXPECT_THROW(jsonread::integer(o, "n"), jsonread::Error);
    EXPECT_EQ(jsonread::integerOr(o, "s", -1), -1);
    EXPECT_DOUBLE_EQ(jsonread::number(o, "f"), 7.9);
    EXPECT_THROW(jsonread::number(o, "s"), jsonread::Error);
}

TEST(JsonRead, ParseObjectRefusesNonObjectsAndBrokenText)
{
    EXPECT_NO_THROW(jsonread::parseObject(QStringLiteral(R"({"result":true})")));
    for (const char* bad : { "", "{\"result\":", "[1,2]", "\"text\"", "null" })
        EXPECT_THROW(jsonread::parseObject(QString::fromUtf8(bad)), jsonread::Error) << bad;
    EXPECT_TRUE(jsonread::has(json::parse(R"({"x":null})"), "X"));
    EXPECT_FALSE(jsonread::hasValue(json::parse(R"({"x":null})"), "x"));
}

namespace {

std::string nested(int levels, const std::string& inner = "1")
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += i % 2 ? "[" : "{\"a\":";
    text += inner;
    for (int i = levels - 1; i >= 0; --i)
        text += i % 2 ? "]" : "}";
    return text;
}

} // namespace

TEST(JsonRead, NestingIsLimitedWhileParsing)
{
    // Up to the limit a value is read whole; one level more, or a reply
    // nested 100,000 deep (which would overflow the stack once copied or
    // printed), is an error for both kinds of value.
    const std::string atLimit = nested(jsonread::kMaxDepth);
    EXPECT_EQ(jsonread::parseBytes<nlohmann::json>(atLimit).dump(), atLimit);
    EXPECT_EQ(jsonread::parseBytes<nlohmann::ordered_json>(atLimit).dump(), atLimit);
    for (const int levels : { jsonread::kMaxDepth + 1, 100000 }) {
        const std::string text = nested(levels);
        EXPECT_THROW(jsonread::parseBytes<nlohmann::json>(text), jsonread::Error) << levels;
        EXPECT_THROW(jsonread::parseBytes<nlohmann::ordered_json>(text), jsonread::Error) << levels;
        EXPECT_THROW(jsonread::parseObject(QString::fromStdString(text)), jsonread::Error) << levels;
    }
    // Brackets inside texts are not levels, also after an escaped quote;
    // an escaped backslash ends no text early nor late.
    for (const std::string& quote : { std::string(), std::string("\\\"") }) {
        const std::string inText = "{\"a\":\"" + quote + std::string(1000, '[') + "\"}";
        EXPECT_EQ(jsonread::parse(QString::fromStdString(inText)).dump(), inText);
    }
    const std::string afterBackslash = "{\"a\":\"\\\\\",\"b\":" + nested(jsonread::kMaxDepth) + "}";
    EXPECT_THROW(jsonread::parseBytes<nlohmann::json>(afterBackslash), jsonread::Error);
    try {
        jsonread::parse(QString::fromStdString(nested(100000)));
    } catch (const jsonread::Error& e) {
        EXPECT_STREQ(e.what(), "JSON nested more than 64 levels deep");
    }
}

TEST(JsonRead, IntegersBeyondTheSignedRangeAreUnreadable)
{
    const json o
        = json::parse(R"({"big":18446744073709551615,"max":9223372036854775807,"min":-9223372036854775808})");
    EXPECT_THROW(jsonread::integer(o, "big"), jsonread::Error);
    EXPECT_EQ(jsonread::integer(o, "max"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(jsonread::integer(o, "min"), std::numeric_limits<qint64>::min());
}
