// The program binary itself: one instance per data folder, the hand-over of a
// second start, the start-up log and the "first" argument.
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#ifndef PUNCHLY_APP_PATH
#error "PUNCHLY_APP_PATH must name the PunchlyPos2 executable"
#endif

using testsupport::TempDataDir;
using testsupport::waitFor;

namespace {

// Nothing listens on port 1: no run of these tests reaches a real service.
QStringList programArguments(const QString& dataRoot)
{
    // The update feed is the same unreachable host with the appcast path appended, so every URL
    // the program is given points at port 1.
    const QString nowhere = QStringLiteral("http://127.0.0.1:1");
    return { QStringLiteral("--service-url"), nowhere, QStringLiteral("--log-url"), nowhere,
        QStringLiteral("--update-feed"), nowhere + QStringLiteral("/download/update/appcast_PunchlyPos2.xml"),
        QStringLiteral("--data-dir"), dataRoot };
}

std::unique_ptr<QProcess> startProgram(const QStringList& arguments)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program create its windows with no display present.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    // The program's stderr is forwarded to the test's own output, while its stdout stays with the
    // QProcess.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral(PUNCHLY_APP_PATH), arguments);
    // EXPECT rather than ASSERT, because this helper returns a value. A failed start is reported,
    // and the process is still returned.
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
}

void stop(QProcess* p)
{
    // Only a running process is killed. The wait of up to 5 s lets it end before a following start
    // reuses the same data folder.
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
    }
}

class Entry : public ::testing::Test {
protected:
    // Starts the program on this test's data folder and waits for its login screen.
    std::unique_ptr<QProcess> startFirst(QStringList extra = {})
    {
        // Extra arguments go in front of the standard ones, so "first" becomes the program's first
        // argument.
        auto p = startProgram(extra + programArguments(dir.root()));
        EXPECT_TRUE(
            waitFor([&] { return dir.logMessages().contains(QStringLiteral("[Login_Fomview]")); }, 20000))
            << dir.logMessages().join(QLatin1Char('\n')).toStdString();
        return p;
    }
    TempDataDir dir;
};

TEST_F(Entry, SecondStartHandsOverToTheRunningInstanceAndEnds)
{
    auto first = startFirst();
    const QStringList startup = dir.logMessages();
    ASSERT_GE(startup.size(), 4);
    // The first four log lines must be a separator of 59 '=' characters, then the three form steps
    // in this order.
    EXPECT_EQ(startup.mid(0, 4),
        (QStringList { QString(59, QLatin1Char('=')), QStringLiteral("[TFm_Fake.FormCreate]"),
            QStringLiteral("[TFm_Fake.LoadLoginForm]"), QStringLiteral("[Login_Fomview]") }));

    auto second = startProgram(programArguments(dir.root()));
    // A second start on the same data folder must end by itself with a normal exit and code 0.
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);

    ASSERT_TRUE(
        waitFor([&] { return dir.logMessages().contains(QStringLiteral("[TFm_Fake.WMUser]")); }, 10000));
    const QStringList log = dir.logMessages();
    // FormCreate appearing once means only the first instance built its form.
    EXPECT_EQ(log.count(QStringLiteral("[TFm_Fake.FormCreate]")), 1) << "the second start showed nothing";
    EXPECT_FALSE(log.contains(QStringLiteral("[TFm_Fake.WMUser] restart"))) << "the login screen was up";
    EXPECT_EQ(first->state(), QProcess::Running);

    // Another data folder is another instance.
    QTemporaryDir otherRoot;
    auto other = startProgram(programArguments(otherRoot.path()));
    // The other instance writes its own log, named for today's date, under its own data root. That
    // file appearing while the process runs shows it started instead of handing over.
    const QString otherLog = otherRoot.path() + QStringLiteral("/Vendrix/PunchlyPos2/log/")
        + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    EXPECT_TRUE(waitFor([&] { return QFile::exists(otherLog); }, 20000));
    EXPECT_EQ(other->state(), QProcess::Running);
    stop(other.get());
    // Both are killed, not closed, so the first instance's lock stays in the data folder for the
    // next start.
    stop(first.get());

    // A killed instance leaves its lock behind; the next start takes it over.
    auto next = startProgram(programArguments(dir.root()));
    // A second FormCreate in the same log shows the new start built its own form instead of
    // handing over to the dead instance.
    EXPECT_TRUE(waitFor(
        [&] { return dir.logMessages().count(QStringLiteral("[TFm_Fake.FormCreate]")) == 2; }, 20000));
    stop(next.get());
}

TEST_F(Entry, FirstArgumentKeepsOldLogFiles)
{
    const QString old = dir.logFolder() + QStringLiteral("20200101.log");
    // makeOld writes a log named for a past day and sets its modification time 40 days back.
    auto makeOld = [&] {
        dir.writeFile(QStringLiteral("log/20200101.log"), "old");
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addDays(-40), QFileDevice::FileModificationTime));
    };
    makeOld();
    // With "first" given, the old log file must survive start-up.
    auto withFirst = startFirst({ QStringLiteral("first") });
    EXPECT_TRUE(QFile::exists(old));
    stop(withFirst.get());

    auto plain = startFirst();
    // Without "first", the old file is removed. The 5 s wait allows for the removal to come after
    // the login screen appears.
    EXPECT_TRUE(waitFor([&] { return !QFile::exists(old); }, 5000));
    stop(plain.get());
}

} // namespace
