// A FIFO put in place of a file the program reads or writes at start (the
// pending fault report, setting.ini, the day's log) used to block the start
// in open(), before any window and holding the single-instance lock.
#include "TestSupport.h"

#include "base/AppConfig.h"
#include "base/Clock.h"
#include "base/ErrorManager.h"
#include "base/ExceptionNotifier.h"
#include "base/IniStore.h"
#include "base/LoginInfo.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace testsupport;

namespace {

bool makeFifo(const QString& path)
{
#ifdef Q_OS_UNIX
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

TEST(SpecialFiles, AFifoInPlaceOfAFileIsRefusedWithoutBlocking)
{
    TempDataDir dir;
    if (!makeFifo(settingIniPath()) || !makeFifo(PendingReportPath()))
        GTEST_SKIP() << "no FIFOs on this system";

    const IniStore ini(settingIniPath());
    EXPECT_FALSE(ini.loaded());
    EXPECT_EQ(ini.error(), QStringLiteral("not a regular file"));

    EXPECT_FALSE(SendPendingReport(QStringLiteral("1001")));
    EXPECT_TRUE(dir.logMessages().contains(QStringLiteral("[SendPendingReport] err : not a regular file")));
    // Removed, so the next start does not meet it again.
    EXPECT_FALSE(QFileInfo::exists(PendingReportPath()));

    // The day's log: the line goes to the debugger channel instead.
    const QString today
        = dir.logFolder() + appclock::now().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    QFile::remove(today);
    ASSERT_TRUE(makeFifo(today));
    QStringList debug;
    platform::setDebugOutputHook([&](const QString& t) { debug << t; });
    WriteLog(QStringLiteral("a line"));
    platform::setDebugOutputHook({});
    EXPECT_EQ(debug, QStringList { QStringLiteral("Exception : not a regular file") });
}

TEST(SpecialFiles, RegularFilesOpenInEveryModeTheProgramUses)
{
    TempDataDir dir;
    const QString path = dir.root() + QStringLiteral("/plain.txt");
    struct Case {
        QIODevice::OpenMode mode;
        QByteArray write;
        QByteArray after;
    };
    const Case cases[] = {
        { QIODevice::WriteOnly | QIODevice::Append, "ab", "ab" },
        { QIODevice::WriteOnly | QIODevice::Append, "cd", "abcd" },
        { QIODevice::ReadOnly, "", "abcd" },
        { QIODevice::WriteOnly | QIODevice::Truncate, "x", "x" },
    };
    for (const Case& c : cases) {
        QFile file(path);
        QString error;
        ASSERT_TRUE(platform::openRegularFile(file, c.mode, &error)) << error.toStdString();
        if (!c.write.isEmpty())
            EXPECT_EQ(file.write(c.write), c.write.size());
        else
            EXPECT_EQ(file.readAll(), c.after);
        file.close();
        // The file keeps its name: callers remove or reopen it by it.
        EXPECT_EQ(file.fileName(), path);
        QFile check(path);
        ASSERT_TRUE(check.open(QIODevice::ReadOnly));
        EXPECT_EQ(check.readAll(), c.after);
    }
    QFile missing(dir.root() + QStringLiteral("/missing.txt"));
    QString error;
    EXPECT_FALSE(platform::openRegularFile(missing, QIODevice::ReadOnly, &error));
    EXPECT_FALSE(error.isEmpty());
}
