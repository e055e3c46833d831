#include "base/SystemInfo.h"
#include "platform/Platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The start-with-the-system entry of POSIX desktops; the Windows Run value is
// tested against the registry in tests/win32.
TEST(RunEntry, EmptyValueMeansOffAndKeepsTheEntry)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the Run value is tested in tests/win32";
#endif
    QTemporaryDir home;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));

    EXPECT_FALSE(IsAutoRunSet(QStringLiteral("PunchlyPos2")));
    WriteRunValue(QStringLiteral("PunchlyPos2"), QStringLiteral("/opt/punchly/PunchlyPos2"));
    EXPECT_TRUE(IsAutoRunSet(QStringLiteral("PunchlyPos2")));
    WriteRunValue(QStringLiteral("PunchlyPos2"), QString());
    EXPECT_FALSE(IsAutoRunSet(QStringLiteral("PunchlyPos2")));
    EXPECT_TRUE(QFile::exists(home.path() + "/autostart/PunchlyPos2.desktop"));
    // A value with a line break cannot add lines to the entry.
    WriteRunValue(QStringLiteral("PunchlyPos2"), QStringLiteral("/bin/true\nExec=/bin/evil"));
    QString value;
    ASSERT_TRUE(platform::readRunValue(QStringLiteral("PunchlyPos2"), &value));
    EXPECT_EQ(value, QStringLiteral("/bin/trueExec=/bin/evil"));

    // A path with blanks is one quoted argument of the entry's command and
    // reads back as written, whatever it holds.
    const QStringList paths = { QStringLiteral("/home/kim/내 프로그램/PunchlyPos2"),
        QStringLiteral("/opt/a\\b/100%/\"x\" $HOME `id`/PunchlyPos2") };
    for (const QString& path : paths) {
        WriteRunValue(QStringLiteral("PunchlyPos2"), path);
        ASSERT_TRUE(platform::readRunValue(QStringLiteral("PunchlyPos2"), &value));
        EXPECT_EQ(value, path);
    }
    QFile entry(home.path() + "/autostart/PunchlyPos2.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains(QByteArrayLiteral(
        "\nExec=\"/opt/a\\\\\\\\b/100%%/\\\\\"x\\\\\" \\\\$HOME \\\\`id\\\\`/PunchlyPos2\"\n")));

    qputenv("XDG_CONFIG_HOME", old);
}

TEST(Platform, DataRootOverrideAndRootedPaths)
{
    platform::setAppDataRootOverride(QStringLiteral("/tmp/x"));
    EXPECT_EQ(platform::appDataRoot(), QStringLiteral("/tmp/x"));
    platform::setAppDataRootOverride(QString());
    EXPECT_NE(platform::appDataRoot(), QStringLiteral("/tmp/x"));
    EXPECT_FALSE(platform::isRootedPath(QStringLiteral("var/log")));
#ifdef Q_OS_WIN
    // A drive letter is required; the all-users desktop exists.
    EXPECT_TRUE(platform::isRootedPath(QStringLiteral("C:\\log")));
    EXPECT_FALSE(platform::isRootedPath(QStringLiteral("/var/log")));
    EXPECT_FALSE(platform::commonDesktopPath().isEmpty());
#else
    EXPECT_TRUE(platform::isRootedPath(QStringLiteral("/var/log")));
    EXPECT_TRUE(platform::commonDesktopPath().isEmpty());
#endif
    EXPECT_LE(platform::launch(QStringLiteral("/nonexistent/program"), {}), 32);
}
