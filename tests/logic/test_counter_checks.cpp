// The counter screens' checks and readers, and the popup's history reader,
// from texts and JSON literals alone.
#include "base/JsonRead.h"
#include "logic/CounterChecks.h"
#include "logic/MemberHistory.h"

#include <gtest/gtest.h>

using namespace counter;

// StepCount adds delta to the count text: "−" stops at 1 but leaves 0 as 0, text that is no number
// gives 1 on either button, and the largest 64-bit value is returned unchanged instead of
// wrapping.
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
    for (const Case& c : cases)
        EXPECT_EQ(StepCount(QString::fromUtf8(c.text), c.delta), QString::fromUtf8(c.expected))
            << c.text << " " << c.delta;
}

TEST(CounterChecks, ConfirmChecksAndKeypadBack)
{
    // A number is complete only with a full last group: "010-123-456" lacks a digit, while middle
    // groups of 3 or 4 digits both pass.
    EXPECT_FALSE(PhoneComplete(QStringLiteral("010-")));
    EXPECT_FALSE(PhoneComplete(QStringLiteral("010-123-456")));
    EXPECT_TRUE(PhoneComplete(QStringLiteral("010-123-4567")));
    EXPECT_TRUE(PhoneComplete(QStringLiteral("010-1234-5678")));
    // Empty, blank and all-zero texts count as no amount; "1,200" shows that grouping commas are
    // accepted.
    for (const char* refused : { "", "0", "00", " " })
        EXPECT_FALSE(AmountGiven(QString::fromUtf8(refused))) << refused;
    for (const char* given : { "1", "10", "1,200" })
        EXPECT_TRUE(AmountGiven(QString::fromUtf8(given))) << given;

    // KeypadBack drops the last character, and a dash left at the end goes with it: "010-1" gives
    // "010".
    EXPECT_EQ(KeypadBack(QStringLiteral("010-1234-5678")), QStringLiteral("010-1234-567"));
    EXPECT_EQ(KeypadBack(QStringLiteral("010-1")), QStringLiteral("010"));
    EXPECT_EQ(KeypadBack(QStringLiteral("12")), QStringLiteral("1"));
    EXPECT_EQ(KeypadBack(QString()), QString());
    // The login screen's rule differs only where a dash is all that is left.
    EXPECT_EQ(KeypadBack(QStringLiteral("010-1"), true), QStringLiteral("010"));
    // With only "-5" the default rule also drops the dash and leaves nothing, while the login rule
    // keeps "-".
    EXPECT_EQ(KeypadBack(QStringLiteral("-5")), QString());
    EXPECT_EQ(KeypadBack(QStringLiteral("-5"), true), QStringLiteral("-"));
}

TEST(CounterChecks, RecordFromTheScreenTexts)
{
    // FillCustomer takes phone, staff, option and count from the screen texts; sex and price come
    // through unchanged from this base record.
    TCustomerInfo base;
    base.price = QStringLiteral("0");
    base.sex = QStringLiteral("girl");
    // The phone loses its dashes, the count " 3 " is trimmed, and the default option caption turns
    // into an empty option.
    TCustomerInfo c = FillCustomer(base, QStringLiteral("010-1234-5678"), QStringLiteral("김민지"),
        kOptionCaption, QStringLiteral(" 3 "));
    EXPECT_EQ(c.phone, QStringLiteral("01012345678"));
    EXPECT_EQ(c.staff, QStringLiteral("김민지"));
    EXPECT_EQ(c.option, QString()); // the default caption is no option
    EXPECT_EQ(c.count, QStringLiteral("3"));
    EXPECT_EQ(c.sex, QStringLiteral("girl"));
    EXPECT_EQ(c.price, QStringLiteral("0"));
    // Unlike the option, the default staff caption is kept as shown.
    c = FillCustomer(base, QStringLiteral("010-123-4567"), kStaffCaption, QStringLiteral("포장"), {});
    EXPECT_EQ(c.option, QStringLiteral("포장"));
    EXPECT_EQ(c.staff, kStaffCaption); // the caption as shown, even the default
}

// ReadReply sorts a save or use reply: empty is NoReply, a true result (boolean or "true") is
// Accepted, false with a message is Refused, and anything else is Unreadable.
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
        // error is filled exactly when the reply is Unreadable, and empty for the three other
        // kinds.
        EXPECT_EQ(r.error.isEmpty(), c.kind != Reply::Unreadable) << c.reply;
    }
}

TEST(CounterChecks, PickerCodesAndCaptions)
{
    // Picker indexes map to codes; an index past the last entry gives an empty code.
    EXPECT_EQ(SexCode(0), QStringLiteral("boy"));
    EXPECT_EQ(SexCode(1), QStringLiteral("girl"));
    EXPECT_EQ(SexCode(2), QString());
    EXPECT_EQ(AgeCode(0), QStringLiteral("age10"));
    EXPECT_EQ(AgeCode(4), QStringLiteral("age50"));
    EXPECT_EQ(AgeCode(5), QString());
    // Captions are looked up ignoring case ("AGE30"); an unknown or empty code falls back to the
    // default caption.
    EXPECT_EQ(SexCaption(QStringLiteral("girl")), QStringLiteral("여자"));
    EXPECT_EQ(SexCaption(QStringLiteral("null")), kSexCaption);
    EXPECT_EQ(AgeCaption(QStringLiteral("AGE30")), QStringLiteral("30대"));
    EXPECT_EQ(AgeCaption(QStringLiteral("age60")), kAgeCaption);
    EXPECT_EQ(AgeCaption(QString()), kAgeCaption);

    // A level entry is id, name and value joined by "#PUNCH#"; the entry text is name, " : ",
    // value and the unit.
    const QString vip = QStringLiteral("12#PUNCH#VIP#PUNCH#2");
    EXPECT_EQ(LevelId(vip), QStringLiteral("12"));
    EXPECT_EQ(LevelValue(vip), QStringLiteral("2"));
    EXPECT_EQ(LevelEntryText(vip, QStringLiteral("개")), QStringLiteral("VIP : 2개"));
    EXPECT_EQ(LevelEntryText(QStringLiteral("21#PUNCH#실버#PUNCH#2.5"), QStringLiteral("%")),
        QStringLiteral("실버 : 2.5%"));
    // 3 rows give 114, which is 38 per row, while 10 rows give 180, not 380.
    EXPECT_EQ(ListHeight(0), 0);
    EXPECT_EQ(ListHeight(3), 114);
    EXPECT_EQ(ListHeight(10), 180);
}

TEST(MemberLogReader, RowsPhoneAndDeductions)
{
    // point2 may be a string or a number: the second row's -3 is a number and still reads as "-3"
    // and as a deduction.
    const auto list = nlohmann::json::parse(R"([
        {"member_phone":"01012345678","time_create":"2024-12-01","content":"적립","point2":"+2"},
        {"member_phone":"01012345678","time_create":"2024-12-02","content":"사용","point2":-3},
        {"member_phone":"01099998888","time_create":"2024-12-03","content":"혜택","point2":"10"}
    ])");
    const memberlog::History h = memberlog::ReadHistory(list);
    // The phone line is built from the first row's phone; the third row's other number does not
    // change it.
    EXPECT_EQ(h.phoneLine, QStringLiteral("(010-1234-5678)"));
    ASSERT_EQ(h.rows.size(), 3);
    EXPECT_EQ(h.rows[1].date, QStringLiteral("2024-12-02"));
    EXPECT_EQ(h.rows[1].kind, QStringLiteral("사용"));
    EXPECT_EQ(h.rows[1].amount, QStringLiteral("-3"));
    EXPECT_FALSE(h.rows[0].deduction);
    EXPECT_TRUE(h.rows[1].deduction);
    EXPECT_FALSE(h.rows[2].deduction);

    // An object, null, or a row without time_create all throw jsonread::Error.
    for (const char* bad : { "{}", "null", R"([{"member_phone":"010","content":"x","point2":"1"}])" })
        EXPECT_THROW(memberlog::ReadHistory(nlohmann::json::parse(bad)), jsonread::Error) << bad;
    // A member without history yet.
    const memberlog::History none = memberlog::ReadHistory(nlohmann::json::array());
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_TRUE(none.phoneLine.isEmpty());
}

TEST(MemberLogReader, DateLinesPutTheTimeUnderTheDay)
{
    // DateLines trims the text and splits date from time on whitespace, even on a run of spaces;
    // an empty date still gives one empty line.
    const struct {
        const char* date;
        QStringList lines;
    } cases[] = {
        { "2024-11-20 08:55:12", { QStringLiteral("2024-11-20"), QStringLiteral("08:55:12") } },
        { " 2024-11-20  08:55 ", { QStringLiteral("2024-11-20"), QStringLiteral("08:55") } },
        { "2024-11-20", { QStringLiteral("2024-11-20") } },
        { "", { QString() } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(memberlog::DateLines(QString::fromUtf8(c.date)), c.lines) << c.date;
}

TEST(MemberLogReader, HeadersCountersAndSavedMemo)
{
    EXPECT_EQ(memberlog::AmountHeader(true), QStringLiteral("포인트"));
    EXPECT_EQ(memberlog::AmountHeader(false), QStringLiteral("스탬프 수"));
    // The counter shows the length against a limit of 100; a saved memo is trimmed, and only
    // spaces become empty.
    EXPECT_EQ(memberlog::MemoCounter(40), QStringLiteral("(40/100)"));
    EXPECT_EQ(memberlog::SavedMemo(QStringLiteral("  hello  ")), QStringLiteral("hello"));
    EXPECT_EQ(memberlog::SavedMemo(QStringLiteral("   ")), QString());
}

// ProposedPoints multiplies amount by percent without floating-point drift and rounds up or down;
// it gives no value for a result above the 32-bit limit or for an amount or percent that is not
// plain decimal digits.
TEST(PointArithmetic, ProposedPointsAreExactAndRoundedAsTheShopSays)
{
    struct Case {
        const char* amount;
        const char* percent;
        int up; // rounding up; -1: no proposal
        int down; // rounding down
    } cases[] = {
        { "12345", "5", 618, 617 }, // 617.25
        { "1000", "10", 100, 100 },
        { "10", "5", 1, 0 },
        { "100", "7", 7, 7 },
        { "1000", "2.5", 25, 25 },
        { "999", "2.5", 25, 24 }, // 24.975
        { "3", "0.1", 1, 0 }, // 0.003 (a binary double would drift here)
        { "1000", "0.3", 3, 3 }, // exactly 3, not 3.0000000000000004
        { "0", "5", 0, 0 },
        { "12345", "0", 0, 0 },
        { "00012345", "5", 618, 617 }, // leading zeros
        // The 32-bit limit: 2147483647 points fit, one more does not.
        { "2147483647", "100", 2147483647, 2147483647 },
        { "2147483648", "100", -1, -1 },
        { "4294967294", "50", 2147483647, 2147483647 },
        { "4294967295", "50", -1, 2147483647 }, // 2147483647.5 rounds up past the limit
        // Amounts beyond 64 bits, and percentages that are not plain decimals.
        { "9223372036854775807", "0", 0, 0 },
        { "9223372036854775808", "0", -1, -1 },
        { "99999999999999999999999", "1", -1, -1 },
        { "9223372036854775807", "99999999999999999999", -1, -1 }, // product beyond 128 bits
        { "100", "-5", -1, -1 },
        { "100", "1e2", -1, -1 },
        { "100", "", -1, -1 },
        { "100", ".", -1, -1 },
        { "", "5", -1, -1 },
        { "12a", "5", -1, -1 },
    };
    for (const Case& c : cases) {
        // Each case is run once with each rounding.
        for (const bool ceil : { true, false }) {
            const std::optional<qint32> p
                = ProposedPoints(QString::fromUtf8(c.amount), QString::fromUtf8(c.percent), ceil);
            const int expected = ceil ? c.up : c.down;
            // A -1 in the table means that no value is expected.
            if (expected < 0)
                EXPECT_FALSE(p.has_value()) << c.amount << " at " << c.percent << " ceil " << ceil;
            else
                EXPECT_EQ(p.value_or(-1), expected) << c.amount << " at " << c.percent << " ceil " << ceil;
        }
    }
}

TEST(PointArithmetic, PercentTextsHintsAndShownAmounts)
{
    // PercentText prints the shortest decimal form; PercentValue reads non-numbers and empty text
    // as 0.
    EXPECT_EQ(PercentText(5), QStringLiteral("5"));
    EXPECT_EQ(PercentText(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(PercentText(0), QStringLiteral("0"));
    EXPECT_EQ(PercentText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(PercentHint(PercentText(2.5)), QStringLiteral("(금액의 2.5%)"));
    EXPECT_EQ(PercentValue(QStringLiteral("3")), 3.0);
    EXPECT_EQ(PercentValue(QStringLiteral("2.5")), 2.5);
    EXPECT_EQ(PercentValue(QStringLiteral("abc")), 0.0);
    EXPECT_EQ(PercentValue(QString()), 0.0);

    // AmountShown drops old commas and leading zeros and regroups by thousands; digits beyond 64
    // bits come back bare.
    EXPECT_EQ(AmountShown(QStringLiteral("12345")), QStringLiteral("12,345"));
    EXPECT_EQ(AmountShown(QStringLiteral("1,2345")), QStringLiteral("12,345"));
    EXPECT_EQ(AmountShown(QStringLiteral("0012")), QStringLiteral("12"));
    EXPECT_EQ(AmountShown(QString()), QString());
    EXPECT_EQ(AmountShown(QStringLiteral("99999999999999999999")), QStringLiteral("99999999999999999999"))
        << "beyond 64 bits: the bare digits, no wrapped number";

    // PointsGiven refuses zero and anything above 2147483647, and accepts commas and leading
    // zeros.
    for (const char* refused : { "", "0", "000", "2147483648", "99999999999" })
        EXPECT_FALSE(PointsGiven(QString::fromUtf8(refused))) << refused;
    for (const char* given : { "1", "1,200", "2,147,483,647", "0001" })
        EXPECT_TRUE(PointsGiven(QString::fromUtf8(given))) << given;
}

// ReadBalance appends the suffix to current2, whether it is a string or a number; a false result
// is a reply without text or error, an empty reply is no reply, and HTML or a missing current2
// sets the error.
TEST(PointArithmetic, BalanceOfAMemberPointReply)
{
    struct Case {
        const char* reply;
        bool replied;
        const char* text;
        bool error;
    } cases[] = {
        { R"({"result":true,"current2":"1850"})", true, "1850P", false },
        { R"({"result":true,"current2":1850})", true, "1850P", false },
        { R"({"result":false,"msg":"회원 정보가 없습니다."})", true, "", false },
        { "", false, "", false },
        { "<html>", true, "", true },
        { R"({"result":true})", true, "", true },
    };
    for (const Case& c : cases) {
        const Balance b = ReadBalance(QString::fromUtf8(c.reply), QStringLiteral("P"));
        EXPECT_EQ(b.replied, c.replied) << c.reply;
        EXPECT_EQ(b.text, QString::fromUtf8(c.text)) << c.reply;
        EXPECT_EQ(!b.error.isEmpty(), c.error) << c.reply;
    }
}
