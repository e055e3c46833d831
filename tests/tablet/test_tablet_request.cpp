// The tablet's messages read into requests: each kind with its fields, the
// fields a use carries in either kind of shop, and where a faulty message
// stops reading.
#include "tablet/TabletRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Kind = TabletRequest::Kind;

// One message and everything its reading must yield. The defaults (kind Unreadable, no msg, phone,
// count, benefits or error) are what a case expects of each field it leaves out.
struct Case {
    const char* what = nullptr;
    const char* json = nullptr;
    bool pointShop = false;
    // Stays Unreadable for the faults met before both cmd and type are read: not JSON, not an
    // object, no cmd, no type.
    Kind kind = Kind::Unreadable;
    QString msg {};
    // phone, count and benefits are optional, so a case can tell a field read as empty from one
    // never read.
    std::optional<QString> phone {};
    std::optional<QString> count {};
    // Each benefit as "cards_id|memcards_id|count|name".
    std::optional<QStringList> benefits {};
    // Empty when reading succeeded; otherwise the reason it stopped, with every field read before
    // the fault kept.
    QString error {};
};

// Turns the request's benefits into the cases' text form, keeping nullopt apart from an empty
// list. An empty list comes from a benefit count failing inside the list; nullopt comes from an
// empty or over-long list.
std::optional<QStringList> benefitTexts(const std::optional<QList<TBenefitList>>& benefits)
{
    if (!benefits)
        return std::nullopt;
    QStringList texts;
    for (const TBenefitList& b : *benefits)
        texts << QStringList { b.card_id, b.memcards_id, b.count, b.name }.join(u'|');
    return texts;
}

// The error for every count that is not a whole number from 0 to 999999999, whether given as text
// or as a JSON number. Such a count stays unset, while the kind and phone read before it remain. A
// valid count comes back rewritten as its number: "007" gives "7".
const QString kNotACount = QStringLiteral("\"count\" is not a whole number from 0 to 999999999");
const QString kPhone = QStringLiteral("01012345678");

// Grouped as requests, then faults. Member names match in any letter case, and a number is read as
// its text. An error reads msg and no phone. A save reads phone and count. A use reads the phone,
// then a count in a point shop or list in a stamp shop. temp_finish and temp_cancel read nothing
// more. Any other cmd is a save, and any other type is Other. The 8 in "not JSON (8 bytes)" is the
// length of {"cmd":".
const std::vector<Case> kCases = {
    // What the tablet asks for.
    { .what = "error shows its msg, whatever else it holds",
        .json
        = R"({"cmd":"error","type":"member_send","phone":"01012345678","msg":"태블릿 연결이 원활하지 않습니다."})",
        .kind = Kind::Error,
        .msg = QStringLiteral("태블릿 연결이 원활하지 않습니다.") },
    { .what = "error needs no type",
        .json = R"({"cmd":"error","msg":"잠시 후"})",
        .kind = Kind::Error,
        .msg = QStringLiteral("잠시 후") },
    { .what = "save",
        .json = R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"2"})",
        .kind = Kind::Save,
        .phone = kPhone,
        .count = QStringLiteral("2") },
    { .what = "any other cmd saves; a number is its text; names in any letter case",
        .json = R"({"CMD":"whatever","Type":"member_send","PHONE":"01098765678","count":3})",
        .kind = Kind::Save,
        .phone = QStringLiteral("01098765678"),
        .count = QStringLiteral("3") },
    { .what = "save in a point shop",
        .json = R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"350"})",
        .pointShop = true,
        .kind = Kind::Save,
        .phone = kPhone,
        .count = QStringLiteral("350") },
    { .what = "use_point in a stamp shop carries the benefits, not a count",
        .json
        = R"({"cmd":"use_point","type":"member_send","phone":"01012345678","count":"9","list":[{"cards_id":"501","memcards_id":"9001","count":"10","name":"아메리카노 1잔"},{"cards_id":502,"memcards_id":"9002","count":"6","name":"조각 케이크"}]})",
        .kind = Kind::Use,
        .phone = kPhone,
        .benefits = QStringList { QStringLiteral("501|9001|10|아메리카노 1잔"),
            QStringLiteral("502|9002|6|조각 케이크") } },
    { .what = "use_stamp in a point shop carries a count, not the benefits",
        .json = R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678","count":"500","list":"x"})",
        .pointShop = true,
        .kind = Kind::Use,
        .phone = kPhone,
        .count = QStringLiteral("500") },
    { .what = "temp_finish needs nothing more",
        .json = R"({"cmd":"temp_finish","type":"member_send"})",
        .kind = Kind::SaveEnd },
    { .what = "temp_cancel",
        .json = R"({"cmd":"temp_cancel","type":"member_send"})",
        .pointShop = true,
        .kind = Kind::SaveEnd },
    { .what = "another type",
        .json = R"({"cmd":"save","type":"shop_notice","phone":"01012345678","count":"1"})",
        .kind = Kind::Other },

    // Faults: reading stops there, what came before stays.
    { .what = "not JSON", .json = R"({"cmd":")", .error = QStringLiteral("not JSON (8 bytes)") },
    { .what = "not an object",
        .json = R"(["cmd","save"])",
        .error = QStringLiteral("the reply is not a JSON object") },
    { .what = "no cmd",
        .json = R"({"type":"member_send","phone":"01012345678"})",
        .error = QStringLiteral("member \"cmd\" not found") },
    { .what = "no type",
        .json = R"({"cmd":"save","phone":"01012345678","count":"1"})",
        .error = QStringLiteral("member \"type\" not found") },
    { .what = "error without msg",
        .json = R"({"cmd":"error","type":"member_send"})",
        .kind = Kind::Error,
        .error = QStringLiteral("member \"msg\" not found") },
    { .what = "no phone",
        .json = R"({"cmd":"use_point","type":"member_send","list":[]})",
        .kind = Kind::Use,
        .error = QStringLiteral("member \"phone\" not found") },
    { .what = "a save without count keeps the phone",
        .json = R"({"cmd":"save","type":"member_send","phone":"01012345678"})",
        .kind = Kind::Save,
        .phone = kPhone,
        .error = QStringLiteral("member \"count\" not found") },
    { .what = "a use in a stamp shop without list",
        .json = R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678","count":"2"})",
        .kind = Kind::Use,
        .phone = kPhone,
        .error = QStringLiteral("member \"list\" not found") },
    { .what = "a list that is not an array",
        .json = R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678","list":{"cards_id":"1"}})",
        .kind = Kind::Use,
        .phone = kPhone,
        .error = QStringLiteral("\"list\" is not an array") },
    { .what = "an empty list: a use of nothing",
        .json = R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678","list":[]})",
        .kind = Kind::Use,
        .phone = kPhone,
        .error = QStringLiteral("\"list\" holds no benefit") },
    { .what = "a benefit without name keeps the whole ones before it",
        .json
        = R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678","list":[{"cards_id":"1","memcards_id":"2","count":"3","name":"a"},{"cards_id":"4","memcards_id":"5","count":"6"},{"cards_id":"7","memcards_id":"8","count":"9","name":"c"}]})",
        .kind = Kind::Use,
        .phone = kPhone,
        .benefits = QStringList { QStringLiteral("1|2|3|a") },
        .error = QStringLiteral("member \"name\" not found") },
    // Counts are whole numbers from 0 to 999999999: anything else would be
    // shown as sent and saved as its digits ("1.5" as 15 stamps).
    { .what = "a count with leading zeros is its number",
        .json = R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"007"})",
        .kind = Kind::Save,
        .phone = kPhone,
        .count = QStringLiteral("7") },
    { .what = "the largest count",
        .json = R"({"cmd":"save","type":"member_send","phone":"01012345678","count":999999999})",
        .kind = Kind::Save,
        .phone = kPhone,
        .count = QStringLiteral("999999999") },
    { .what = "a decimal count",
        .json = R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"1.5"})",
        .kind = Kind::Save,
        .phone = kPhone,
        .error = kNotACount },
    { .what = "a negative decimal point count",
        .json = R"({"cmd":"use_point","type":"member_send","phone":"01012345678","count":"-12.50"})",
        .pointShop = true,
        .kind = Kind::Use,
        .phone = kPhone,
        .error = kNotACount },
    { .what = "a decimal number",
        .json = R"({"cmd":"save","type":"member_send","phone":"01012345678","count":1.5})",
        .kind = Kind::Save,
        .phone = kPhone,
        .error = kNotACount },
    { .what = "a negative number",
        .json = R"({"cmd":"save","type":"member_send","phone":"01012345678","count":-3})",
        .kind = Kind::Save,
        .phone = kPhone,
        .error = kNotACount },
    { .what = "an exponent",
        .json = R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"1e3"})",
        .kind = Kind::Save,
        .phone = kPhone,
        .error = kNotACount },
    { .what = "an empty count",
        .json = R"({"cmd":"save","type":"member_send","phone":"01012345678","count":""})",
        .kind = Kind::Save,
        .phone = kPhone,
        .error = kNotACount },
    { .what = "a count past the range",
        .json = R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"1000000000"})",
        .kind = Kind::Save,
        .phone = kPhone,
        .error = kNotACount },
    { .what = "a benefit count that is not whole",
        .json
        = R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678","list":[{"cards_id":"1","memcards_id":"2","count":"0.5","name":"a"}]})",
        .kind = Kind::Use,
        .phone = kPhone,
        .benefits = QStringList {},
        .error = kNotACount },
};

} // namespace

TEST(TabletRequest, MessagesReadIntoRequests)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each message is read from its raw bytes together with the kind of shop, which decides
        // whether a use reads a count or a list.
        const TabletRequest r = readTabletMessage(QByteArray(c.json), c.pointShop);
        // Every field is compared in every case, so a case also asserts that the fields it leaves
        // out were not read.
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.msg, c.msg);
        EXPECT_EQ(r.phone, c.phone);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(benefitTexts(r.benefits), c.benefits);
        // The error text is compared in full, so its wording is part of what the reader must keep.
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(TabletRequest, AUseOfMoreThanAHundredBenefitsIsRefused)
{
    // Each benefit is a request of its own while the screen waits.
    auto useOf = [](int benefits) {
        QByteArray list;
        for (int i = 0; i < benefits; ++i)
            list += (i ? "," : "")
                + QByteArray(R"({"cards_id":"1","memcards_id":"2","count":"3","name":"a"})");
        // The items are joined with commas, with none before the first, and wrapped into a
        // stamp-shop use.
        return R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678","list":[)" + list + "]}";
    };
    // 100 benefits is the most accepted: no error, and all 100 are read.
    const TabletRequest most = readTabletMessage(useOf(100), false);
    EXPECT_EQ(most.error, QString());
    // ASSERT stops the test here if benefits is unset, before size() is read through it.
    ASSERT_TRUE(most.benefits);
    EXPECT_EQ(most.benefits->size(), 100);
    // One more is refused as a whole: the error names the bound and benefits stays unset, unlike a
    // fault inside the list.
    const TabletRequest tooMany = readTabletMessage(useOf(101), false);
    EXPECT_EQ(tooMany.error, QStringLiteral("\"list\" holds more than 100 benefits"));
    EXPECT_FALSE(tooMany.benefits);
}
