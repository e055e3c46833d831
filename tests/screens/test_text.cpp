/*
 * Checks the text helpers that screens use: phone formatting, digit extraction, line-break
 * removal, ellipsizing by character count, splitting on a separator, comma-list lookup, amount
 * formatting with thousands separators, and what ShowBrowser logs and shows when no browser can be
 * started. The table tests run each input in turn and add it to any failure message, so the
 * message names the case that broke.
 */
#include "TestSupport.h"

#include "screens/TextHelpers.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(TextHelpers, FormatPhone)
{
    // The input is first reduced to its digits, so "02-123-4567" and "010-123-45678" lose their
    // old dashes. A number starting with 010 is then regrouped by how many digits it has. With 7
    // digits, "010-1234" becomes "010-123-4". The middle group holds three digits up to 10 digits
    // and four at 11, and digits past the eleventh are dropped. A number not starting with 010,
    // such as the 02 cases, comes back as bare digits.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"0", "0"},
        {"010", "010"},
        {"0101", "010-1"},
        {"010-123", "010-123"},
        {"0101234567", "010-123-4567"},
        {"01012345678", "010-1234-5678"},
        {"021234567", "021234567"},
        {"010-1234-56789", "010-1234-5678"},
        {"010-123-45678", "010-1234-5678"},
        {"010-1234", "010-123-4"},
        {"02-123-4567", "021234567"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FormatPhone(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    // Typed digit by digit from "010-", the box reads as the shop expects.
    QString box = QStringLiteral("010-");
    // Each keystroke reformats the whole box, so the box passes through states such as "010-123-4"
    // and must regroup cleanly as each digit arrives. The eighth digit makes 11, giving the final
    // form.
    for (QChar d : QStringLiteral("12345678"))
        box = FormatPhone(box + d);
    EXPECT_EQ(box, QStringLiteral("010-1234-5678"));
}

TEST(TextHelpers, DigitsOnlyAndLineBreaks)
{
    // DigitsOnly drops everything that is not a digit: dashes, commas, brackets and spaces. Empty
    // input stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"010-1234-5678", "01012345678"},
        {"1,200", "1200"},
        {"(010-123-4567)", "0101234567"},
        {"010-", "010"},
        {"  12 34  ", "1234"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DigitsOnly(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // All three line-ending forms are removed: CR LF, LF alone and CR alone. Nothing is put in
    // their place.
    EXPECT_EQ(RemoveLineBreaks(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("abcd"));
}

TEST(TextHelpers, EllipsizeCountsCharacters)
{
    // The limit includes the ellipsis. At a limit of 5, seven characters keep four plus "…", while
    // exactly five are returned unchanged.
    EXPECT_EQ(Ellipsize(QStringLiteral("abcdefg"), 5), QStringLiteral("abcd…"));
    EXPECT_EQ(Ellipsize(QStringLiteral("abcde"), 5), QStringLiteral("abcde"));
    // Twenty-six Hangul syllables, each a single UTF-16 unit, fit a limit of 26. A 27th character
    // makes the result 25 syllables plus the ellipsis.
    const QString hangul26 = QString(26, QChar(0xAC00));
    EXPECT_EQ(Ellipsize(hangul26, 26), hangul26);
    const QString cut = Ellipsize(hangul26 + QChar(0xAC01), 26);
    EXPECT_EQ(cut, QString(25, QChar(0xAC00)) + QChar(0x2026));
    // A character outside the basic plane counts as one and is never split.
    const QString emoji = QString::fromUtf8("😀😀😀😀");
    // Each emoji takes two UTF-16 units, yet a limit of 3 keeps two whole emoji plus "…". So the
    // count is by character, not by QString length.
    EXPECT_EQ(Ellipsize(emoji, 3), QString::fromUtf8("😀😀…"));
}

TEST(TextHelpers, SplitPartAndCommaList)
{
    // SplitPart takes a multi-character separator and a zero-based index. An index past the last
    // piece gives QString().
    const QString level = QStringLiteral("7#PUNCH#VIP#PUNCH#3");
    EXPECT_EQ(SplitPart("#PUNCH#", level, 0), QStringLiteral("7"));
    EXPECT_EQ(SplitPart("#PUNCH#", level, 1), QStringLiteral("VIP"));
    EXPECT_EQ(SplitPart("#PUNCH#", level, 2), QStringLiteral("3"));
    EXPECT_EQ(SplitPart("#PUNCH#", level, 3), QString());
    // The trailing separator leaves an empty third piece, and that piece compares equal to
    // QString().
    EXPECT_EQ(SplitPart("|", QStringLiteral("12|34|"), 2), QString());
    // Piece 2 comes out as "c", so here the CR LF splits "b" from "c" the way the separator does.
    EXPECT_EQ(SplitPart("|", QStringLiteral("a|b\r\nc"), 2), QStringLiteral("c"));
    // The "." separator is matched literally; it is not treated as a pattern that matches any
    // character.
    EXPECT_EQ(SplitPart(".", QStringLiteral("h.p.s"), 1), QStringLiteral("p"));

    const QString ages = QStringLiteral("age10, age20, age30, age40, age50");
    // IndexInCommaList skips the spaces after each comma and ignores letter case. A name that is
    // absent, or empty, gives -1.
    EXPECT_EQ(IndexInCommaList("age30", ages), 2);
    EXPECT_EQ(IndexInCommaList("AGE10", ages), 0);
    EXPECT_EQ(IndexInCommaList("age60", ages), -1);
    EXPECT_EQ(IndexInCommaList("", ages), -1);
}

TEST(TextHelpers, AmountFormat)
{
    // Groups of three digits are marked off from the right. A negative amount keeps its sign in
    // front of the first group, and a double is rounded to the nearest whole amount, so 1234.6
    // gives "1,235".
    EXPECT_EQ(FormatAmount(qint64(0)), QStringLiteral("0"));
    EXPECT_EQ(FormatAmount(qint64(999)), QStringLiteral("999"));
    EXPECT_EQ(FormatAmount(qint64(12345)), QStringLiteral("12,345"));
    EXPECT_EQ(FormatAmount(qint64(1234567)), QStringLiteral("1,234,567"));
    EXPECT_EQ(FormatAmount(qint64(-1000)), QStringLiteral("-1,000"));
    EXPECT_EQ(FormatAmount(1234.6), QStringLiteral("1,235"));
}

TEST(TextHelpers, ShowBrowserWithoutABrowserLogsBothFailuresAndTellsOnce)
{
    TempDataDir dir;
    // Both launch attempts fail. The log must hold exactly four lines: the URL line, with the long
    // run of token characters left out, and one failure line per attempt with result 2. The user
    // is shown a single message.
    ShowBrowser(QStringLiteral("https://h/store/login?token=aaaaaaaaaaaaaaaaaaaaSECRET"));
    const QStringList log = dir.logMessages();
    ASSERT_EQ(log.size(), 4) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("[ShowBrowser] https://h/store/login?token=")));
    EXPECT_FALSE(log[0].contains(QStringLiteral("aaaaaaaaaaaaaaaaaaaa")));
    EXPECT_EQ(log[1], QStringLiteral("[ShowBrowser] fail res 1 : 2"));
    EXPECT_EQ(log[2], QStringLiteral("[ShowBrowser] fail res 2 : 2"));
    EXPECT_EQ(presenter().messages(), QStringList{QStringLiteral("크롬 전용 페이지 입니다. 크롬을 설치해주세요.")});
}
