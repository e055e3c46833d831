// The counter screens' checks and readers, and the popup's history reader,
// from texts and JSON literals alone.
#include "screens/CounterShop.h"
#include "screens/MemberLog.h"
#include "service/JsonRead.h"

#include <gtest/gtest.h>

using namespace counter;

TEST(CounterChecks, StampCountSteps)
{
    struct Case {
        const char* text;
        int delta;
        const char* expected;
    } cases[] = {
        { "1", 1, "2" }, { "1", -1, "1" }, // "−" never goes below 1
        { "0", -1, "0" }, // ... and leaves a smaller count as it is
        { "5", -1, "4" }, { "", 1, "1" }, // not a number: 1 on either button
        { "", -1, "1" }, { "abc", 1, "1" },
        { "9223372036854775807", 1, "9223372036854775807" }, // no wrap-around
    };
    // StepCount never goes below 1 from 1 or more, leaves 0 as it is, turns non-numeric text into
    // 1 for either step, and keeps the largest 64-bit value instead of wrapping.
    for (const Case& c : cases)
        EXPECT_EQ(StepCount(QString::fromUtf8(c.text), c.delta), QString::fromUtf8(c.expected))
            << c.text << " " << c.delta;
}

TEST(CounterChecks, ConfirmChecksAndKeypadBack)
{
    EXPECT_FALSE(PhoneComplete(QStringLiteral("010-")));
    EXPECT_FALSE(PhoneComplete(QStringLiteral("010-123-456")));
    // A dashed number needs ten digits: "010-123-456" has nine and is refused, while
    // "010-123-4567" passes.
    EXPECT_TRUE(PhoneComplete(QStringLiteral("010-123-4567")));
    EXPECT_TRUE(PhoneComplete(QStringLiteral("010-1234-5678")));
    // Empty text, "0", "00" and a blank are refused. "1,200" passes, so grouping commas are
    // accepted.
    for (const char* refused : { "", "0", "00", " " })
        EXPECT_FALSE(AmountGiven(QString::fromUtf8(refused))) << refused;
    for (const char* given : { "1", "10", "1,200" })
        EXPECT_TRUE(AmountGiven(QString::fromUtf8(given))) << given;

    // KeypadBack removes the last digit and any dash left trailing ("010-1" becomes "010") without
    // regrouping. The stamp screen regroups "010-1234-567" to "010-123-4567".
    EXPECT_EQ(KeypadBack(QStringLiteral("010-1234-5678")), QStringLiteral("010-1234-567"));
    EXPECT_EQ(KeypadBack(QStringLiteral("010-1")), QStringLiteral("010"));
    EXPECT_EQ(KeypadBack(QStringLiteral("12")), QStringLiteral("1"));
    EXPECT_EQ(KeypadBack(QString()), QString());
}

TEST(CounterChecks, RecordFromTheScreenTexts)
{
    TCustomerInfo base;
    base.price = QStringLiteral("0");
    base.sex = QStringLiteral("girl");
    // Dashes are stripped from the phone and the count is trimmed. The default option caption
    // becomes an empty option, and sex and price are carried over from `base`.
    TCustomerInfo c = FillCustomer(base, QStringLiteral("010-1234-5678"), QStringLiteral("김민지"),
        kOptionCaption, QStringLiteral(" 3 "));
    EXPECT_EQ(c.phone, QStringLiteral("01012345678"));
    EXPECT_EQ(c.staff, QStringLiteral("김민지"));
    EXPECT_EQ(c.option, QString()); // the default caption is no option
    EXPECT_EQ(c.count, QStringLiteral("3"));
    EXPECT_EQ(c.sex, QStringLiteral("girl"));
    EXPECT_EQ(c.price, QStringLiteral("0"));
    // The staff caption is stored as shown, even when it is the default.
    c = FillCustomer(base, QStringLiteral("010-123-4567"), kStaffCaption, QStringLiteral("포장"), {});
    EXPECT_EQ(c.option, QStringLiteral("포장"));
    EXPECT_EQ(c.staff, kStaffCaption); // the caption as shown, even the default
}

TEST(CounterChecks, SaveAndUseReplies)
{
    struct Case {
        const char* reply;
        Reply::Kind kind;
        const char* msg;
    } cases[] = {
        { "", Reply::NoReply, "" },
        { R"({"result":true,"msg":"적립되었습니다."})", Reply::Accepted, "" },
        { R"({"result":"true"})", Reply::Accepted, "" },
        { R"({"RESULT":false,"Msg":"보유 스탬프가 부족합니다."})", Reply::Refused,
            "보유 스탬프가 부족합니다." },
        { R"({"result":false})", Reply::Unreadable, "" }, // no "msg" to show
        { R"({"msg":"x"})", Reply::Unreadable, "" },
        { R"({"result":)", Reply::Unreadable, "" },
        { "<html>502</html>", Reply::Unreadable, "" },
        { "[true]", Reply::Unreadable, "" },
    };
    for (const Case& c : cases) {
        const Reply r = ReadReply(QString::fromUtf8(c.reply));
        EXPECT_EQ(r.kind, c.kind) << c.reply;
        EXPECT_EQ(r.msg, QString::fromUtf8(c.msg)) << c.reply;
        // error is filled exactly when the reply is Unreadable.
        EXPECT_EQ(r.error.isEmpty(), c.kind != Reply::Unreadable) << c.reply;
    }
}

TEST(CounterChecks, PickerCodesAndCaptions)
{
    // Picker positions map to codes: sex 0 and 1 and age 0 to 4. Any other position gives an empty
    // code.
    EXPECT_EQ(SexCode(0), QStringLiteral("boy"));
    EXPECT_EQ(SexCode(1), QStringLiteral("girl"));
    EXPECT_EQ(SexCode(2), QString());
    EXPECT_EQ(AgeCode(0), QStringLiteral("age10"));
    EXPECT_EQ(AgeCode(4), QStringLiteral("age50"));
    EXPECT_EQ(AgeCode(5), QString());
    EXPECT_EQ(SexCaption(QStringLiteral("girl")), QStringLiteral("여자"));
    EXPECT_EQ(SexCaption(QStringLiteral("null")), kSexCaption);
    // Captions match codes without regard to case ("AGE30"). An unknown code, "null" or an empty
    // code shows the default caption.
    EXPECT_EQ(AgeCaption(QStringLiteral("AGE30")), QStringLiteral("30대"));
    EXPECT_EQ(AgeCaption(QStringLiteral("age60")), kAgeCaption);
    EXPECT_EQ(AgeCaption(QString()), kAgeCaption);

    // A level entry is id#PUNCH#name#PUNCH#value. Its text is "name : value" followed by the given
    // unit.
    const QString vip = QStringLiteral("12#PUNCH#VIP#PUNCH#2");
    EXPECT_EQ(LevelId(vip), QStringLiteral("12"));
    EXPECT_EQ(LevelValue(vip), QStringLiteral("2"));
    EXPECT_EQ(LevelEntryText(vip, QStringLiteral("개")), QStringLiteral("VIP : 2개"));
    EXPECT_EQ(LevelEntryText(QStringLiteral("21#PUNCH#실버#PUNCH#2.5"), QStringLiteral("%")),
        QStringLiteral("실버 : 2.5%"));
    // Heights for 0, 3 and 10 entries are 0, 114 and 180.
    EXPECT_EQ(ListHeight(0), 0);
    EXPECT_EQ(ListHeight(3), 114);
    EXPECT_EQ(ListHeight(10), 180);
}

TEST(MemberLogReader, RowsPhoneAndDeductions)
{
    const auto list = nlohmann::json::parse(R"([
        {"member_phone":"01012345678","time_create":"2024-12-01","content":"적립","point2":"+2"},
        {"member_phone":"01012345678","time_create":"2024-12-02","content":"사용","point2":-3},
        {"member_phone":"01099998888","time_create":"2024-12-03","content":"혜택","point2":"10"}
    ])");
    const memberlog::History h = memberlog::ReadHistory(list);
    // The phone line for this list is the first entries' number, grouped 3-4-4 in parentheses.
    EXPECT_EQ(h.phoneLine, QStringLiteral("(010-1234-5678)"));
    ASSERT_EQ(h.rows.size(), 3);
    EXPECT_EQ(h.rows[1].date, QStringLiteral("2024-12-02"));
    EXPECT_EQ(h.rows[1].kind, QStringLiteral("사용"));
    // point2 is read as number or text. A negative amount ("-3") marks a deduction, while "+2" and
    // "10" do not.
    EXPECT_EQ(h.rows[1].amount, QStringLiteral("-3"));
    EXPECT_FALSE(h.rows[0].deduction);
    EXPECT_TRUE(h.rows[1].deduction);
    EXPECT_FALSE(h.rows[2].deduction);

    // An empty array, an object, null, and an entry without time_create all throw.
    for (const char* bad : { "[]", "{}", "null", R"([{"member_phone":"010","content":"x","point2":"1"}])" })
        EXPECT_THROW(memberlog::ReadHistory(nlohmann::json::parse(bad)), jsonread::Error) << bad;
}

TEST(MemberLogReader, HeadersCountersAndSavedMemo)
{
    EXPECT_EQ(memberlog::AmountHeader(true), QStringLiteral("포인트"));
    EXPECT_EQ(memberlog::AmountHeader(false), QStringLiteral("스탬프 수"));
    EXPECT_EQ(memberlog::MemoCounter(40), QStringLiteral("(40/100)"));
    // The saved memo is trimmed, and an all-blank memo saves as empty text.
    EXPECT_EQ(memberlog::SavedMemo(QStringLiteral("  hello  ")), QStringLiteral("hello"));
    EXPECT_EQ(memberlog::SavedMemo(QStringLiteral("   ")), QString());
}
