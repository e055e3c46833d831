// Reading the access token's claims and deciding when it is renewed.
#include "base/Base64.h"
#include "service/AccessToken.h"

#include "base/Clock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Encodes raw bytes in the chosen Base64 variant, so the tests can build claim parts in either
// alphabet, with or without padding.
QString part(const QByteArray& bytes, QByteArray::Base64Options options)
{
    return QString::fromLatin1(bytes.toBase64(options));
}

// Puts the claims part between a fixed first part and a fixed last part, joined by dots. Because
// the outer parts are the same in every test, each result depends only on the claims.
QString token(const QString& claimsPart)
{
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") + claimsPart + QStringLiteral(".c2lnbmF0dXJl");
}

QString tokenFor(const QByteArray& claimsJson)
{
    return token(part(claimsJson, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A fixed instant for FixedClock, so the validity checks measure exp against a known "now".
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

} // namespace

TEST(Token, ClaimsReadAsIntegerAndText)
{
    // JwtGetString returns a number claim as its decimal text. JwtGetInt gives 0 both for a text
    // claim and for a missing one, so a result of 0 cannot tell "absent" from "zero".
    const QString t = tokenFor(R"({"id":1234,"exp":1800000000,"name":"펀칠리 카페","flag":true})");
    EXPECT_EQ(JwtGetString(t, QStringLiteral("id")), QStringLiteral("1234"));
    EXPECT_EQ(JwtGetInt(t, QStringLiteral("id")), 1234);
    EXPECT_EQ(JwtGetInt(t, QStringLiteral("exp")), 1800000000);
    EXPECT_EQ(JwtGetString(t, QStringLiteral("name")), QStringLiteral("펀칠리 카페"));
    EXPECT_EQ(JwtGetInt(t, QStringLiteral("name")), 0);
    EXPECT_EQ(JwtGetInt(t, QStringLiteral("missing")), 0);
    EXPECT_EQ(JwtGetString(t, QStringLiteral("missing")), QString());
}

TEST(Token, UnreadableTokensGiveZeroEmptyAndNotValid)
{
    testsupport::FixedClock clock(kNow);
    // Each case fails at a different stage: a missing token, no separating dots, bad Base64, bytes
    // that are not JSON, and JSON that is not an object. Every case must yield 0, a null string
    // and "not valid".
    const QString cases[] = {
        QString(), QStringLiteral("no-dot-at-all"),
        QStringLiteral("a.!!!.c"), // not Base64
        QStringLiteral("a.") + part("not json", QByteArray::Base64UrlEncoding) + QStringLiteral(".c"),
        QStringLiteral("a.") + part("[1,2]", QByteArray::Base64UrlEncoding) + QStringLiteral(".c"),
        QStringLiteral("a.eyJpZCI6MX0x.c"), // one character over a multiple of 4
    };
    for (const QString& t : cases) {
        EXPECT_EQ(JwtGetInt(t, QStringLiteral("exp")), 0) << t.toStdString();
        EXPECT_EQ(JwtGetString(t, QStringLiteral("id")), QString()) << t.toStdString();
        EXPECT_FALSE(JwtIsValid(t, 100)) << t.toStdString();
    }
}

TEST(Token, BothAlphabetsAndOptionalPaddingDecodeAlike)
{
    // "???" and "~~~" encode to "Pz8/" and "fn5+": both alphabets differ here.
    const QByteArray claims = R"({"i":"???~~~","n":1})";
    const QString standard = part(claims, QByteArray::Base64Encoding);
    const QString url = part(claims, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    ASSERT_TRUE(standard.contains(QLatin1Char('/')) && standard.contains(QLatin1Char('+')));
    ASSERT_TRUE(standard.endsWith(QLatin1Char('=')));
    ASSERT_TRUE(
        url.contains(QLatin1Char('_')) && url.contains(QLatin1Char('-')) && !url.endsWith(QLatin1Char('=')));
    // The standard alphabet with padding, the URL-safe alphabet without it, and the URL-safe
    // alphabet with a stray "=" appended all decode to the same claims.
    for (const QString& p : { standard, url, url + QStringLiteral("=") }) {
        EXPECT_EQ(JwtGetString(token(p), QStringLiteral("i")), QStringLiteral("???~~~")) << p.toStdString();
        EXPECT_EQ(JwtGetInt(token(p), QStringLiteral("n")), 1) << p.toStdString();
    }
}

TEST(Token, Base64DecoderEdges)
{
    // Missing padding is accepted, as in "TWE" and "TQ". Extra padding, a lone character, "=" in
    // the middle or a space inside all set ok to false and return empty bytes. Empty input decodes
    // to empty bytes with ok set to true.
    const struct {
        const char* text;
        bool ok;
        QByteArray bytes;
    } cases[] = {
        { "TWE", true, "Ma" },
        { "TWE=", true, "Ma" },
        { "TQ", true, "M" },
        { "TQ==", true, "M" },
        { "TQ===", false, {} },
        { "T", false, {} },
        { "T=Q", false, {} },
        { "TW E", false, {} },
        { "", true, {} },
    };
    for (const auto& c : cases) {
        // ok starts as the opposite of the expected value, so the check proves that Base64Decode
        // actually wrote it.
        bool ok = !c.ok;
        EXPECT_EQ(Base64Decode(QString::fromLatin1(c.text), &ok), c.bytes) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    bool ok = true;
    // Characters outside Base64's ASCII alphabet also make ok false.
    Base64Decode(QStringLiteral("가나다라"), &ok);
    EXPECT_FALSE(ok);
}

TEST(Token, RenewedWhenHundredDaysOrLessRemain)
{
    // JwtIsValid(t, 100) is true only when exp is more than 100 days past now, that is, more than
    // 8,640,000 seconds ahead. A token with exactly 100 days left is therefore due for renewal.
    testsupport::FixedClock clock(kNow);
    const qint64 now = kNow.toSecsSinceEpoch();
    const qint64 hundredDays = 100LL * 86400;
    const struct {
        qint64 exp;
        bool valid;
    } cases[] = {
        { now + hundredDays, false }, // exactly 100 days: renewed
        { now + hundredDays + 1, true }, // 100 days and one second: kept
        { now + hundredDays - 1, false },
        { now - 10, false }, // expired
        { now + 365LL * 86400, true },
        // The extremes neither wrap around nor count as valid by accident.
        { std::numeric_limits<qint64>::min(), false },
        { std::numeric_limits<qint64>::min() + 1, false },
        { std::numeric_limits<qint64>::max(), true },
    };
    for (const auto& c : cases) {
        // The exp value is written straight into the JSON as a number, which lets the qint64
        // extremes be tested too.
        const QString t = tokenFor(QByteArray(R"({"id":"1001","exp":)") + QByteArray::number(c.exp) + "}");
        EXPECT_EQ(JwtIsValid(t, 100), c.valid) << c.exp;
    }
    // Beyond the 64-bit range the claim is unreadable, not wrapped to a small number.
    EXPECT_EQ(JwtGetInt(tokenFor(R"({"exp":18446744073709551615})"), QStringLiteral("exp")), 0);
    EXPECT_FALSE(JwtIsValid(tokenFor(R"({"exp":18446744073709551615})"), 100));
}
