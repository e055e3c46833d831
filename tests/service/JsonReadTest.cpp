/*
 * Tests jsonread, a lookup layer over nlohmann::json. It finds members by name regardless of
 * letter case and turns any kind of value into text. Its strict readers for flags and numbers
 * throw jsonread::Error when a member is missing or has the wrong kind, and the matching ...Or
 * readers return a fallback instead. parseObject accepts only text that parses to a JSON object.
 */
#include "service/JsonRead.h"

#include <gtest/gtest.h>

using nlohmann::json;

TEST(JsonRead, MemberLookupIgnoresLetterCasePreferringExactSpelling)
{
    // Both "Count" and "count" are present. An exact spelling wins, so "count" gives "2", while
    // "COUNT" has no exact match and gets "Count" by letter case alone. Looking up a name in an
    // array returns nullptr rather than throwing.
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
    // Whole numbers print with no decimal point, even when written as 5.0. Null and true print as
    // words, and objects and arrays as compact JSON.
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
    // Only booleans and the words true or false, in any letter case, count as flags. "yes", 1,
    // null and a missing member all throw, while flagOr returns its fallback for them.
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
    // integer truncates a fractional number, so 7.9 gives 7. It refuses number text such as "5"
    // and refuses null.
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
    // Empty text, cut-off JSON, and valid JSON that is an array, a string or null all throw.
    for (const char* bad : { "", "{\"result\":", "[1,2]", "\"text\"", "null" })
        EXPECT_THROW(jsonread::parseObject(QString::fromUtf8(bad)), jsonread::Error) << bad;
    // has reports a member that is present even when it is null, and ignores letter case. hasValue
    // also requires the value to be non-null.
    EXPECT_TRUE(jsonread::has(json::parse(R"({"x":null})"), "X"));
    EXPECT_FALSE(jsonread::hasValue(json::parse(R"({"x":null})"), "x"));
}
