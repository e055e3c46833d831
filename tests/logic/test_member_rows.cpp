// What the member panel and the benefit use read and decide, from JSON
// literals, without widgets or the service.
#include "base/JsonRead.h"
#include "logic/MemberRows.h"
#include "logic/StampBenefit.h"

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Builds a string of n copies of one Hangul syllable. Memo lengths are therefore counted in
// characters, while the UTF-8 JSON holds three bytes for each one; a reader that counted bytes
// would move every boundary below.
QString chars(int n) { return QString(n, QChar(u'가')); }

// Builds one search edge, {"node": {...}}, around a complete member. Keys in `overrides` replace
// the defaults, and the nested "card" lives inside "lastCard".
json node(json overrides = json::object())
{
    // These defaults produce the first stamp row checked below: memberAuth "0" shows "X", the two
    // card counts 12 and 10 show "12/10", and totalSave "23" is the total.
    json n = { { "memberAuth", "0" }, { "member", { { "dbid", "70001" }, { "no", "1" } } },
        { "phone", "01012345678" }, { "isBenefit", false },
        { "lastCard", { { "count", 12 }, { "card", { { "count", 10 } } } } }, { "totalSave", "23" },
        { "memo", "라떼" }, { "level", "VIP" } };
    // update() merges at the top level only. An override of "lastCard" replaces the whole object,
    // nested "card" included, so null or a card-less object reaches the reader as given.
    n.update(overrides);
    return { { "node", n } };
}

TEST(MemberPanelData, SearchNeedsFourCharacters)
{
    // The search boundary is four characters: "123" is refused and "1234" is accepted.
    EXPECT_FALSE(memberpanel::SearchAccepted(QStringLiteral("123")));
    EXPECT_TRUE(memberpanel::SearchAccepted(QStringLiteral("1234")));
    EXPECT_TRUE(memberpanel::SearchAccepted(QStringLiteral("01012345678")));
    // A negative count leaves the number off the label, while zero is printed as "0".
    EXPECT_EQ(memberpanel::CountLabel(-1), QStringLiteral("총 : "));
    EXPECT_EQ(memberpanel::CountLabel(0), QStringLiteral("총 : 0"));
}

TEST(MemberPanelData, SearchAnswerCountsItsEdges)
{
    // std::nullopt, meaning no reply at all, is its own kind, NoReply. A reply that lacks usable
    // edges is Unreadable instead.
    EXPECT_EQ(memberpanel::ReadSearch(std::nullopt).kind, memberpanel::Search::NoReply);
    const auto listed = memberpanel::ReadSearch(json { { "edges", { node(), node(), node() } } });
    EXPECT_EQ(listed.kind, memberpanel::Search::Listed);
    EXPECT_EQ(listed.count, 3);
    // The key is matched without regard to case: "Edges" is read and counts an empty array as 0.
    EXPECT_EQ(memberpanel::ReadSearch(json { { "Edges", json::array() } }).count, 0) << "any letter case";
    // A null "edges" and a missing one are both Unreadable, not an empty listing of 0.
    EXPECT_EQ(memberpanel::ReadSearch(json { { "edges", nullptr } }).kind, memberpanel::Search::Unreadable);
    EXPECT_EQ(memberpanel::ReadSearch(json::object()).kind, memberpanel::Search::Unreadable);
}

TEST(MemberPanelData, MemberRowsOfBothScreens)
{
    // Three variants: the first has auth "1" and isBenefit as the text "true". The second has a
    // null level, a null lastCard and a CRLF memo. The third has the text "null" in place of each
    // value, a null memo, and memberAuth as the number 1.
    const json edges = json::array({
        node({ { "memberAuth", "1" }, { "isBenefit", "true" } }),
        node({ { "level", nullptr }, { "lastCard", nullptr }, { "memo", "줄\r\n바꿈" } }),
        node({ { "level", "null" }, { "lastCard", "null" }, { "memo", nullptr }, { "memberAuth", 1 } }),
    });
    const QVector<memberpanel::Member> stamp = memberpanel::ReadMembers(edges, memberpanel::StampLayout());
    ASSERT_EQ(stamp.size(), 3);
    // The first column is the auth mark, then " / ", a carriage return, and the eleven digits
    // grouped 3-4-4 with dashes.
    EXPECT_EQ(stamp[0].first, QStringLiteral("O / \r010-1234-5678"));
    EXPECT_EQ(stamp[0].level, QStringLiteral("VIP"));
    EXPECT_EQ(stamp[0].card, QStringLiteral("12/10"));
    EXPECT_EQ(stamp[0].total, QStringLiteral("23"));
    // isBenefit given as the text "true" still reads as true.
    EXPECT_TRUE(stamp[0].benefit);
    EXPECT_EQ(stamp[0].phone, QStringLiteral("01012345678"));
    EXPECT_EQ(stamp[0].id, QStringLiteral("70001"));
    EXPECT_EQ(stamp[1].first, QStringLiteral("X / \r010-1234-5678"));
    // A JSON null and the text "null" read the same: level "-", and the card "/" with both counts
    // empty.
    for (int i : { 1, 2 }) {
        EXPECT_EQ(stamp[i].level, QStringLiteral("-")) << i;
        EXPECT_EQ(stamp[i].card, QStringLiteral("/")) << i;
    }
    // CR and LF are removed from the memo rather than replaced: "줄\r\n바꿈" becomes "줄바꿈".
    EXPECT_EQ(stamp[1].memo, QStringLiteral("줄바꿈"));
    EXPECT_EQ(stamp[2].memo, QString()) << "no memo shows nothing, not \"null\"";
    EXPECT_EQ(stamp[2].first.left(4), QStringLiteral("O / ")) << "memberAuth as a number";

    // The same edges read with the point layout show only lastCard.count. The benefit is false
    // even though isBenefit is "true", and the total is left empty.
    const QVector<memberpanel::Member> point = memberpanel::ReadMembers(edges, memberpanel::PointLayout());
    EXPECT_EQ(point[0].card, QStringLiteral("12")) << "points only";
    EXPECT_FALSE(point[0].benefit);
    EXPECT_TRUE(point[0].total.isEmpty());
}

// memoHeight is 32 for a single row and 48 for a tall one. The stamp screen turns tall above 68
// characters and the point screen above 56: 57 gives 32 and 48, and 69 gives 48 on both.
TEST(MemberPanelData, LongMemosMakeTallRowsByTheScreensLimit)
{
    struct Case {
        int length;
        int stamp;
        int point;
    } cases[] = { { 56, 32, 32 }, { 57, 32, 48 }, { 68, 32, 48 }, { 69, 48, 48 }, { 70, 48, 48 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const json edges = json::array({ node({ { "memo", chars(c.length).toStdString() } }) });
        EXPECT_EQ(memberpanel::ReadMembers(edges, memberpanel::StampLayout())[0].memoHeight, c.stamp);
        EXPECT_EQ(memberpanel::ReadMembers(edges, memberpanel::PointLayout())[0].memoHeight, c.point);
    }
    // A saved memo: longer than 56 on either screen.
    EXPECT_EQ(memberpanel::MemoRowHeight(chars(60), memberpanel::kSavedMemoLimit), 48);
    // kSavedMemoLimit also turns tall above 56: 56 characters stay at 32 and 60 go to 48.
    EXPECT_EQ(memberpanel::MemoRowHeight(chars(56), memberpanel::kSavedMemoLimit), 32);
}

TEST(MemberPanelData, EntriesThatCannotBeLaidOutThrow)
{
    // Each variant must throw: "nodes" in place of "node", a lastCard without its "card" object,
    // isBenefit as "maybe", and a null member.
    const json bad[] = {
        json::array({ json { { "nodes", node()["node"] } } }),
        json::array({ node({ { "lastCard", { { "count", 3 } } } }) }), // no card object
        json::array({ node({ { "isBenefit", "maybe" } }) }),
        json::array({ node({ { "member", nullptr } }) }),
    };
    for (const json& edges : bad)
        EXPECT_THROW(memberpanel::ReadMembers(edges, memberpanel::StampLayout()), jsonread::Error)
            << edges.dump();
}

TEST(MemberPanelData, ColumnsDifferAsData)
{
    const auto& s = memberpanel::StampLayout();
    const auto& p = memberpanel::PointLayout();
    // The widths are plain data per layout. The stamp layout has six widths over eight columns and
    // the point layout four over six, so columnCount() exceeds the width count by two in both.
    EXPECT_EQ(s.widths, (QVector<int> { 84, 66, 40, 42, 56, 35 }));
    EXPECT_EQ(p.widths, (QVector<int> { 99, 85, 73, 64 }));
    EXPECT_EQ(s.headers.size(), s.widths.size());
    // "\r" in a header is its line break, as in the row's first column.
    EXPECT_EQ(p.headers.at(2), QStringLiteral("현재\r포인트"));
    EXPECT_EQ(s.columnCount(), 8);
    EXPECT_EQ(p.columnCount(), 6);
    EXPECT_EQ(s.mergeSpan, 5);
    EXPECT_EQ(p.mergeSpan, 3);
    EXPECT_EQ(p.memoEditColumn, p.saveUseColumn) << "the point memo row's edit image sits under save/use";
}

TEST(StampBenefitData, PanelLinesNumberCardsAndCut)
{
    // count arrives both as text ("10", "6") and as a number (5). The first two lines share
    // cards_id 501 and memcards_id 9001; the third has 502 and 9002.
    const QString reply = QStringLiteral(R"({"result":true,"list":[
        {"cards_id":"501","memcards_id":"9001","name":"아메리카노 1잔","count":"10"},
        {"cards_id":"501","memcards_id":"9001","name":"쿠키 1개","count":5},
        {"cards_id":"502","memcards_id":"9002","name":"시즌 한정 딸기 생크림 케이크 한 조각","count":"6"}]})");
    const stampbenefit::ListReply r = stampbenefit::ReadBenefitList(reply);
    ASSERT_EQ(r.kind, stampbenefit::ListReply::Listed);
    ASSERT_EQ(r.lines.size(), 3);
    // Lines are labelled by card in order of appearance: both 501/9001 lines are card 1, and
    // 502/9002 is card 2.
    EXPECT_EQ(r.lines[0].text, QStringLiteral("(카드1) 아메리카노 1잔"));
    EXPECT_EQ(r.lines[1].text, QStringLiteral("(카드1) 쿠키 1개"));
    EXPECT_EQ(r.lines[2].text, QStringLiteral("(카드2) 시즌 한정 딸기 생크림 케이크 한 …"));
    // Untrimmed, the third line would be 27 characters: a six-character prefix and a 21-character
    // name. It is cut to 25 characters and "…" is appended, making 26.
    EXPECT_EQ(r.lines[2].text.size(), 26);
    // The key is cards_id|memcards_id|count, with the numeric count 5 written as "5".
    EXPECT_EQ(r.lines[1].key, QStringLiteral("501|9001|5"));

    EXPECT_TRUE(stampbenefit::OnePerCard({ r.lines[0].key, r.lines[2].key }));
    EXPECT_FALSE(stampbenefit::OnePerCard({ r.lines[0].key, r.lines[1].key }));
    EXPECT_TRUE(stampbenefit::OnePerCard({}));
}

TEST(StampBenefitData, ListAnswers)
{
    struct Case {
        const char* reply;
        stampbenefit::ListReply::Kind kind;
        const char* msg;
    } cases[] = {
        { "", stampbenefit::ListReply::NoReply, "" },
        { R"({"result":false,"msg":"회원 정보가 없습니다."})", stampbenefit::ListReply::Refused,
            "회원 정보가 없습니다." },
        { R"({"result":true,"list":[]})", stampbenefit::ListReply::Empty, "" },
        { R"({"result":true})", stampbenefit::ListReply::Unreadable, "" },
        { R"({"result":true,"list":[{"cards_id":"1","name":"a","count":"1"}]})",
            stampbenefit::ListReply::Unreadable, "" },
        { "{\"result\":", stampbenefit::ListReply::Unreadable, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const auto r = stampbenefit::ReadBenefitList(QString::fromUtf8(c.reply));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.msg, QString::fromUtf8(c.msg));
        EXPECT_TRUE(r.lines.isEmpty());
    }
}

TEST(StampBenefitData, WindowListPlaceNamesAndMessages)
{
    struct Case {
        int benefits, top, height;
    } cases[]
        = { { 0, 105, 0 }, { 1, 148, 28 }, { 2, 133, 56 }, { 3, 105, 84 }, { 4, 105, 112 }, { 5, 105, 114 } };
    for (const Case& c : cases) {
        const auto place = stampbenefit::WindowListPlace(c.benefits);
        EXPECT_EQ(place.top, c.top) << c.benefits;
        EXPECT_EQ(place.height, c.height) << c.benefits;
    }
    const QString cut = stampbenefit::WindowLine(QStringLiteral("시즌 한정 딸기 생크림 케이크 두 조각 세트"));
    // The 24-character name is cut to 21 characters plus "…", giving 22. A name that fits is
    // returned unchanged.
    EXPECT_EQ(cut.size(), 22);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_EQ(stampbenefit::WindowLine(QStringLiteral("쿠키 1개")), QStringLiteral("쿠키 1개"));
    EXPECT_EQ(stampbenefit::UseOkName(QStringLiteral("쿠키 1개"), 1), QStringLiteral("쿠키 1개"));
    // With more than one benefit, the name is followed by " 외 " and the count of the others, 3 − 1
    // = 2.
    EXPECT_EQ(stampbenefit::UseOkName(QStringLiteral("쿠키 1개"), 3), QStringLiteral("쿠키 1개 외 2개"));
    // The count is put into the fixed sentence, and the list text follows it byte for byte, CRLFs
    // included.
    EXPECT_EQ(stampbenefit::DoneMessage(2, QStringLiteral("\r\n- a\r\n- b")),
        QStringLiteral("혜택 2개 사용 처리하였습니다.\r\n- a\r\n- b"));
}

} // namespace
