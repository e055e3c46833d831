// The shop information as the sign-in maps it, from reply literals alone.
#include "base/JsonRead.h"
#include "logic/SignIn.h"

#include <gtest/gtest.h>

using signin::ReadShopInfo;
using signin::ShopInfo;

namespace {

// nlohmann::json::parse throws on a malformed literal before ReadShopInfo ever runs, so every
// literal here is well-formed JSON.
ShopInfo read(const char* json) { return ReadShopInfo(nlohmann::json::parse(json)); }

} // namespace

TEST(ShopInfo, PointShopTakesRateAndRoundingFromItsCardOption)
{
    // The "option" fields are JSON text inside JSON strings and are parsed a second time. isPoint
    // "A_1" makes a point shop, which takes percent and ceil from card.option.
    const ShopInfo s = read(R"({"lastCard":{"id":1},"isPoint":"A_1",
        "card":{"option":"{\"percent\":5,\"ceil\":true}"},
        "levels":{"edges":[{"node":{"pk":"7","name":"VIP","percent":3}},
                           {"node":{"pk":8,"name":"일반","percent":"1.5"}}]},
        "option":"{\"detail_option\":[\"아메리카노\",\"라떼\"],\"detail_staff\":[\"민수\",\"지영\"]}"})");
    EXPECT_TRUE(s.hasCard);
    EXPECT_TRUE(s.pointShop);
    EXPECT_DOUBLE_EQ(s.percent, 5);
    EXPECT_TRUE(s.pointCeil);
    // Each level is joined as pk#PUNCH#name#PUNCH#percent. pk and percent are accepted as number
    // or text: pk 8 becomes "8" and percent "1.5" stays "1.5".
    EXPECT_EQ(s.levels, (QStringList { "7#PUNCH#VIP#PUNCH#3", "8#PUNCH#일반#PUNCH#1.5" }));
    // "직접입력" is appended after the shop's own detail_option entries.
    EXPECT_EQ(s.options, (QStringList { "아메리카노", "라떼", "직접입력" }));
    EXPECT_EQ(s.staff, (QStringList { "민수", "지영" }));
}

TEST(ShopInfo, StampShopsAndShopsWithoutLevelsOrOptions)
{
    struct Case {
        const char* name;
        const char* json;
        QStringList options;
        QStringList staff;
    } cases[] = {
        { "options null", R"({"lastCard":{},"isPoint":"A_0","levels":null,"option":null})", { "직접입력" },
            {} },
        { "options empty text", R"({"lastCard":{},"isPoint":"","levels":null,"option":""})", { "직접입력" },
            {} },
        { "option lists null", R"({"lastCard":{},"isPoint":"A_0",
              "option":"{\"detail_option\":null,\"detail_staff\":null}"})",
            { "직접입력" }, {} },
        { "staff only", R"({"lastCard":{},"isPoint":"A_0","option":"{\"detail_staff\":[\"하나\"]}"})",
            { "직접입력" }, { "하나" } },
    };
    for (const Case& c : cases) {
        const ShopInfo s = read(c.json);
        EXPECT_TRUE(s.hasCard) << c.name;
        EXPECT_FALSE(s.pointShop) << c.name;
        EXPECT_DOUBLE_EQ(s.percent, 0) << c.name; // a stamp shop reads no card option
        EXPECT_TRUE(s.levels.isEmpty()) << c.name;
        EXPECT_EQ(s.options, c.options) << c.name;
        EXPECT_EQ(s.staff, c.staff) << c.name;
    }
}

TEST(ShopInfo, WithoutACardNothingElseIsRead)
{
    // The rest of such a reply may be anything: the sign-in stops at the card.
    for (const char* json : { R"({"lastCard":null,"isPoint":"A_1"})", R"({"isPoint":[1]})" }) {
        const ShopInfo s = read(json);
        EXPECT_FALSE(s.hasCard) << json;
        EXPECT_EQ(s.options, QStringList()) << json;
    }
}

TEST(ShopInfo, NumbersOutOfTheirRangeReadAsTheDefault)
{
    // A percent outside 0..100 reads as 0: -50, 1e308, 100.5 and -0.01 all give 0.
    for (const char* percent : { "-50", "1e308", "100.5", "-0.01" }) {
        const std::string json
            = std::string(R"({"lastCard":{},"isPoint":"A_1","card":{"option":"{\"percent\":)") + percent
            + R"(,\"ceil\":false}"},"option":""})";
        EXPECT_DOUBLE_EQ(ReadShopInfo(nlohmann::json::parse(json)).percent, 0) << percent;
    }
    const ShopInfo edges
        = read(R"({"lastCard":{},"isPoint":"A_1","card":{"option":"{\"percent\":100,\"ceil\":false}"},
        "levels":{"edges":[{"node":{"pk":null,"name":[1,2],"percent":null}},
                           {"node":{"pk":"9","name":"골드","percent":-5}},
                           {"node":{"pk":"10","name":{"a":1},"percent":"250"}}]},"option":null})");
    // 100, the top of the range, is kept.
    EXPECT_DOUBLE_EQ(edges.percent, 100);
    // Level fields of the wrong type become empty text, and level percents null, -5 and the text
    // "250" all become 0, so each level still yields an entry.
    EXPECT_EQ(edges.levels, (QStringList { "#PUNCH##PUNCH#0", "9#PUNCH#골드#PUNCH#0", "10#PUNCH##PUNCH#0" }));
}

TEST(ShopInfo, MissingMembersAreAnUnreadableReply)
{
    for (const char* json :
        {
            R"({"lastCard":{},"option":null})", // no isPoint
            R"({"lastCard":{},"isPoint":"A_1","option":null})", // point shop without card
            R"({"lastCard":{},"isPoint":"A_0","levels":{"edges":[{"node":{"pk":"1","name":"a"}}]},"option":null})",
            R"({"lastCard":{},"isPoint":"A_0","option":"not json"})",
        })
        EXPECT_THROW(read(json), jsonread::Error) << json;
}
