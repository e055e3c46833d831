/*
 * Tests the text helpers that format phone numbers and amounts, shorten labels and split delimited
 * fields, plus the browser launcher. The browser tests replace PATH with a temporary folder
 * holding small shell scripts that record the arguments they receive. They then check the log
 * lines through TempDataDir and the messages shown to the user through presenter().
 */
#include "TestSupport.h"

#include "base/Browser.h"
#include "base/TextHelpers.h"
#include "platform/Platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include <gtest/gtest.h>

using namespace testsupport;

// In these cases, numbers starting 010 get dashes: up to three digits stay as typed, four to ten
// digits split 3-3-rest, eleven split 3-4-4, and digits beyond eleven are dropped. Other prefixes
// come back as bare digits.
TEST(TextHelpers, FormatPhone)
{
    const std::pair<const char*, const char*> cases[] = {
        { "", "" },
        { "0", "0" },
        { "010", "010" },
        { "0101", "010-1" },
        { "010-123", "010-123" },
        { "0101234567", "010-123-4567" },
        { "01012345678", "010-1234-5678" },
        { "021234567", "021234567" },
        { "010-1234-56789", "010-1234-5678" },
        { "010-123-45678", "010-1234-5678" },
        { "010-1234", "010-123-4" },
        { "02-123-4567", "021234567" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FormatPhone(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    // Typed digit by digit from "010-", the box reads as the shop expects,
    // and a twelfth digit is dropped.
    QString box = QStringLiteral("010-");
    QStringList shown;
    // Each keystroke reformats the whole box, so the grouping shifts from 010-123-4567 to
    // 010-1234-5678 when the eleventh digit arrives.
    for (QChar d : QStringLiteral("123456789")) {
        box = FormatPhone(box + d);
        shown << box;
    }
    EXPECT_EQ(shown,
        (QStringList { "010-1", "010-12", "010-123", "010-123-4", "010-123-45", "010-123-456", "010-123-4567",
            "010-1234-5678", "010-1234-5678" }));
}

// DigitsOnly keeps only 0-9, dropping dashes, commas, brackets and spaces. RemoveLineBreaks drops
// every CR and LF, whether alone or paired.
TEST(TextHelpers, DigitsOnlyAndLineBreaks)
{
    const std::pair<const char*, const char*> cases[] = {
        { "010-1234-5678", "01012345678" },
        { "1,200", "1200" },
        { "(010-123-4567)", "0101234567" },
        { "010-", "010" },
        { "  12 34  ", "1234" },
        { "", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DigitsOnly(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    EXPECT_EQ(RemoveLineBreaks(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("abcd"));
}

// Text longer than the limit keeps its first limit-1 characters plus "…", so the result is exactly
// limit characters long; text at or under the limit is returned unchanged.
TEST(TextHelpers, EllipsizeCountsCharacters)
{
    EXPECT_EQ(Ellipsize(QStringLiteral("abcdefg"), 5), QStringLiteral("abcd…"));
    EXPECT_EQ(Ellipsize(QStringLiteral("abcde"), 5), QStringLiteral("abcde"));
    const QString hangul26 = QString(26, QChar(0xAC00));
    EXPECT_EQ(Ellipsize(hangul26, 26), hangul26);
    const QString cut = Ellipsize(hangul26 + QChar(0xAC01), 26);
    EXPECT_EQ(cut, QString(25, QChar(0xAC00)) + QChar(0x2026));
    // A character outside the basic plane counts as one and is never split.
    const QString emoji = QString::fromUtf8("😀😀😀😀");
    // Four emoji, each two UTF-16 units, with a limit of 3 keep two emoji plus the ellipsis.
    EXPECT_EQ(Ellipsize(emoji, 3), QString::fromUtf8("😀😀…"));
}

// Parts are numbered from zero. Index 2 of "12|34|" and an index past the last part both give an
// empty string. The line break in "a|b\r\nc" also separates parts, so index 2 is "c".
TEST(TextHelpers, SplitPartAndCommaList)
{
    const QString level = QStringLiteral("7#PUNCH#VIP#PUNCH#3");
    EXPECT_EQ(SplitPart("#PUNCH#", level, 0), QStringLiteral("7"));
    EXPECT_EQ(SplitPart("#PUNCH#", level, 1), QStringLiteral("VIP"));
    EXPECT_EQ(SplitPart("#PUNCH#", level, 2), QStringLiteral("3"));
    EXPECT_EQ(SplitPart("#PUNCH#", level, 3), QString());
    EXPECT_EQ(SplitPart("|", QStringLiteral("12|34|"), 2), QString());
    EXPECT_EQ(SplitPart("|", QStringLiteral("a|b\r\nc"), 2), QStringLiteral("c"));
    EXPECT_EQ(SplitPart(".", QStringLiteral("h.p.s"), 1), QStringLiteral("p"));

    // IndexInCommaList compares without regard to case, ignores spaces and tabs around entries,
    // and returns -1 when nothing matches, including for an empty name.
    const QString ages = QStringLiteral("age10, age20, age30, age40, age50");
    EXPECT_EQ(IndexInCommaList("age30", ages), 2);
    EXPECT_EQ(IndexInCommaList("AGE10", ages), 0);
    EXPECT_EQ(IndexInCommaList("age60", ages), -1);
    EXPECT_EQ(IndexInCommaList("", ages), -1);
    EXPECT_EQ(IndexInCommaList("boy", QStringLiteral("girl,\tboy")), 1);
}

// Amounts are grouped by thousands with commas. Doubles are first rounded to the nearest whole
// number, and -0.4 rounds to a plain "0" with no minus sign.
TEST(TextHelpers, AmountFormat)
{
    EXPECT_EQ(FormatAmount(qint64(0)), QStringLiteral("0"));
    EXPECT_EQ(FormatAmount(qint64(999)), QStringLiteral("999"));
    EXPECT_EQ(FormatAmount(qint64(12345)), QStringLiteral("12,345"));
    EXPECT_EQ(FormatAmount(qint64(1234567)), QStringLiteral("1,234,567"));
    EXPECT_EQ(FormatAmount(qint64(-1000)), QStringLiteral("-1,000"));
    EXPECT_EQ(FormatAmount(1234.6), QStringLiteral("1,235"));
    EXPECT_EQ(FormatAmount(-0.4), QStringLiteral("0"));
    // The extremes neither overflow nor lose their grouping.
    EXPECT_EQ(FormatAmount(std::numeric_limits<qint64>::min()), QStringLiteral("-9,223,372,036,854,775,808"));
    EXPECT_EQ(FormatAmount(1e20), QStringLiteral("100,000,000,000,000,000,000"));
}

namespace {

// Lets the browser launch see only the programs of one temporary folder.
class BrowserPath {
public:
    // Replacing PATH with the temporary folder alone keeps any browser installed on the system
    // from being found; the destructor puts the old value back.
    BrowserPath()
        : m_oldPath(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    ~BrowserPath() { qputenv("PATH", m_oldPath); }
    // A stand-in browser that writes its arguments, one per line, to a file.
    QString install(const QString& name)
    {
        const QString out = m_dir.path() + QLatin1Char('/') + name + QStringLiteral(".args");
        QFile script(m_dir.path() + QLatin1Char('/') + name);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // The script prints each argument on its own line into name.args, giving the test a file
        // it can read once the launched process has run.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(out) + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return out;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

// The browser starts as a separate process, so the file is polled until it holds four lines: the
// three options plus the URL.
QStringList argumentsWritten(const QString& file)
{
    QStringList args;
    waitFor([&] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        args = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return args.size() == 4;
    });
    return args;
}

} // namespace

// With no browser on PATH, both candidates fail and each failure is logged; then one message is
// logged and shown to the user. The first log line keeps the URL up to "token=" but must not
// contain the long token value.
TEST(TextHelpers, ShowBrowserWithoutABrowserLogsBothFailuresAndTellsOnce)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "its stand-in browsers are shell scripts";
#endif
    TempDataDir dir;
    BrowserPath path;
    ShowBrowser(QStringLiteral("https://h/store/login?token=aaaaaaaaaaaaaaaaaaaaSECRET"));
    const QStringList log = dir.logMessages();
    ASSERT_EQ(log.size(), 4) << log.join('\n').toStdString();
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("[ShowBrowser] https://h/store/login?token=")));
    EXPECT_FALSE(log[0].contains(QStringLiteral("aaaaaaaaaaaaaaaaaaaa")));
    EXPECT_EQ(log[1], QStringLiteral("[ShowBrowser] fail res 1 : 2"));
    EXPECT_EQ(log[2], QStringLiteral("[ShowBrowser] fail res 2 : 2"));
    EXPECT_EQ(log[3], QStringLiteral("[MsgBox] 크롬 전용 페이지 입니다. 크롬을 설치해주세요."));
    EXPECT_EQ(presenter().messages(),
        QStringList { QStringLiteral("크롬 전용 페이지 입니다. 크롬을 설치해주세요.") });
}

// Candidates are tried in browserCandidates order, each with the cache-limiting options and
// private mode. The first one that starts ends the search, so only the URL line is logged.
TEST(TextHelpers, ShowBrowserStartsTheFirstBrowserThatLaunchesInPrivateMode)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "its stand-in browsers are shell scripts";
#endif
    const QString url = QStringLiteral("https://h/store/login?token=abc");
    const QStringList expected = { QStringLiteral("--media-cache-size=1"),
        QStringLiteral("--disk-cache-size=1"), QStringLiteral("--incognito"), url };
    const QStringList browsers = platform::browserCandidates();
    ASSERT_EQ(browsers.size(), 2);
    {
        // The first browser starts: nothing else is tried or said.
        TempDataDir dir;
        BrowserPath path;
        const QString out = path.install(browsers[0]);
        ShowBrowser(url);
        EXPECT_EQ(argumentsWritten(out), expected);
        EXPECT_EQ(dir.logMessages().size(), 1) << dir.logMessages().join('\n').toStdString();
        EXPECT_TRUE(presenter().messages().isEmpty());
    }
    {
        // Only the second one exists: the first failure is logged, then it starts.
        TempDataDir dir;
        BrowserPath path;
        const QString out = path.install(browsers[1]);
        ShowBrowser(url);
        EXPECT_EQ(argumentsWritten(out), expected);
        // The log holds the URL line, then the first candidate's failure.
        const QStringList log = dir.logMessages();
        ASSERT_EQ(log.size(), 2) << log.join('\n').toStdString();
        EXPECT_EQ(log[1], QStringLiteral("[ShowBrowser] fail res 1 : 2"));
        EXPECT_TRUE(presenter().messages().isEmpty());
    }
}
