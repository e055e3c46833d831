// Reports to the log service.
#include "ServiceTestEnv.h"

#include "base/ReportSender.h"
#include "base/SystemInfo.h"
#include "support/SilentLogHost.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QThread>

#include <atomic>

#include <cstdio>
#include <cstdlib>

namespace {

// Builds the [name, value] two-element array that reports() holds for each form field, with the
// value as a UTF-8 std::string.
nlohmann::json pair(const char* name, const QString& value)
{
    return nlohmann::json::array({ name, value.toStdString() });
}

} // namespace

// Worked example: the name before the first '=' is kept as it is, and the value is percent-encoded
// from UTF-8. A space becomes %20 (not '+'), CR LF becomes %0D%0A, and the Hangul syllable becomes
// its three UTF-8 bytes. The characters &, =, % and + become %26, %3D, %25 and %2B. "shop_id="
// keeps its empty value, "x=y=z" encodes only the second '=', and the pairs are joined with '&'.
TEST(ReportForm, ValuesPercentEncodedFromUtf8NamesAsTheyAre)
{
    EXPECT_EQ(EncodeReportForm({ QStringLiteral("class=PunchlyPos2"), QStringLiteral("msg=a b\r\n한&=%+"),
                  QStringLiteral("shop_id="), QStringLiteral("x=y=z") }),
        QByteArray("class=PunchlyPos2&msg=a%20b%0D%0A%ED%95%9C%26%3D%25%2B&shop_id=&x=y%3Dz"));
}

// Service-backed fixture with nothing added; the tests use its log, reports, configure and svc
// helpers.
class Reports : public ServiceTest { };

// The argument order of SendLog is shop id, method, message, mode, while the form order is class,
// mode, shop_id, winos, appver, method, msg.
TEST_F(Reports, FieldsInOrderAndAMultiLineMessageAsOneValue)
{
    const QString msg = QStringLiteral("첫 줄\r\n둘째 줄 & 100% = \"끝\"");
    SendLog(QStringLiteral("1001"), QStringLiteral("Exception"), msg, QStringLiteral("info"));
    // An empty shop id is still sent, as an empty field in slot 2.
    SendLog(QString(), QStringLiteral("Reconnect"), QStringLiteral("x"), QStringLiteral("err"));

    // The demo log service's record of posts, in arrival order.
    const nlohmann::json logs = reports();
    ASSERT_EQ(logs.size(), 2u);
    const nlohmann::json expected = nlohmann::json::array({
        pair("class", QStringLiteral("PunchlyPos2")),
        pair("mode", QStringLiteral("info")),
        pair("shop_id", QStringLiteral("1001")),
        pair("winos", GetOSProductName()),
        pair("appver", QStringLiteral("2.0.0.0")),
        pair("method", QStringLiteral("Exception")),
        pair("msg", msg),
    });
    EXPECT_EQ(logs[0]["fields"], expected);
    // Slot 2 is shop_id and slot 1 is mode, following the expected order above.
    EXPECT_EQ(logs[1]["fields"][2], pair("shop_id", QString())); // nothing signed in yet
    EXPECT_EQ(logs[1]["fields"][1], pair("mode", QStringLiteral("err")));
    // The log line carries the message as it is, line break included.
    EXPECT_TRUE(log().join(QStringLiteral("\r\n")).contains(QStringLiteral("[SendLog] ") + msg));
    // One [SendLog] line per call, and no failure line, because the service accepted both posts.
    EXPECT_EQ(logStartingWith(QStringLiteral("[SendLog] ")).size(), 2);
    EXPECT_TRUE(logStartingWith(QStringLiteral("[SendError LogList]")).isEmpty());
}

TEST_F(Reports, UnreachableOrSilentLogServiceCostsTheTimeOutsAndLeavesTwoLines)
{
    // Nobody listens on the port of a server that was just closed.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // Redirects every later report post to that address.
    TErrorManager::SetSendURL(QStringLiteral("http://127.0.0.1:%1/api/log").arg(port));
    SendLog(
        QStringLiteral("1001"), QStringLiteral("Exception"), QStringLiteral("one"), QStringLiteral("info"));
    // A refused connection gives one failure line, and the report is still logged.
    EXPECT_EQ(logStartingWith(QStringLiteral("[SendError LogList] Exception : ")).size(), 1);
    EXPECT_EQ(logStartingWith(QStringLiteral("[SendLog] one")).size(), 1);

    // A log service that never answers: ended by the read time-out.
    configure([](AppConfig& c) { c.reportTimeoutMs = 600; });
    svc().fault(QStringLiteral("/api/log"), QStringLiteral("hang"), 1, 500, {}, 30000);
    SendLog(
        QStringLiteral("1001"), QStringLiteral("Exception"), QStringLiteral("two"), QStringLiteral("info"));
    const QStringList errs = logStartingWith(QStringLiteral("[SendError LogList] Exception : "));
    // Two failure lines in all: the refused post above and the hung one.
    ASSERT_EQ(errs.size(), 2);
    // Ended by the read time-out, not by the service letting go after 30 s.
    EXPECT_TRUE(errs[1].contains(QStringLiteral("timed out: nothing sent or received for 600 ms")))
        << errs[1].toStdString();
    EXPECT_EQ(logStartingWith(QStringLiteral("[SendLog] two")).size(), 1);
    // The order: the failure first, then the report line.
    EXPECT_EQ(log().last(), QStringLiteral("[SendLog] two"));
}

TEST_F(Reports, ErrorStatusOfTheLogServiceIsAFailure)
{
    // A 502 from the log service counts as a failure, and its status appears in the failure line.
    svc().fault(QStringLiteral("/api/log"), QStringLiteral("status"), 1, 502);
    SendLog(
        QStringLiteral("1001"), QStringLiteral("Exception"), QStringLiteral("three"), QStringLiteral("info"));
    const QStringList errs = logStartingWith(QStringLiteral("[SendError LogList] Exception : "));
    ASSERT_EQ(errs.size(), 1);
    EXPECT_TRUE(errs[0].contains(QStringLiteral("502")));
}

TEST_F(Reports, ASilentLogServiceNeverHoldsTheCaller)
{
    // A 600 ms time-out so the post to the silent host ends on its own during the test.
    configure([](AppConfig& c) { c.reportTimeoutMs = 600; });
    testsupport::SilentLogHost host;
    ASSERT_TRUE(host.start());
    TErrorManager::SetSendURL(host.url() + QStringLiteral("/api/log"));
    SendLog(
        QStringLiteral("1001"), QStringLiteral("Exception"), QStringLiteral("four"), QStringLiteral("info"));
    // Back at once: the post is still waiting for the log service.
    const QStringList now = m_dir->logMessages();
    EXPECT_TRUE(now.filter(QStringLiteral("[SendLog]")).isEmpty()) << now.join(u'\n').toStdString();
    // Neither line is there yet, so SendLog returned before its post finished.
    EXPECT_TRUE(now.filter(QStringLiteral("[SendError LogList]")).isEmpty());

    // Ended by its own time-out on the report thread, logged as before.
    const QStringList later = log();
    ASSERT_GE(later.size(), 2);
    // The failure line comes second to last and the report line last, the same order as with a
    // reachable service.
    EXPECT_TRUE(later[later.size() - 2].startsWith(QStringLiteral("[SendError LogList] Exception : ")));
    EXPECT_EQ(later.last(), QStringLiteral("[SendLog] four"));
}

TEST_F(Reports, AFullQueueDropsTheOldestAndTheLogKeepsEveryReport)
{
    // 100 ms per post keeps the silent host from holding the test long while the queue backs up.
    configure([](AppConfig& c) { c.reportTimeoutMs = 100; });
    testsupport::SilentLogHost host;
    ASSERT_TRUE(host.start());
    TErrorManager::SetSendURL(host.url() + QStringLiteral("/api/log"));
    // kMaxWaitingReports plus three reports, sent faster than any of them can finish.
    const int total = kMaxWaitingReports + 3;
    // Texts made on the report thread (as exception reports are); a dropped
    // report is logged with its short form, its text never made.
    std::atomic<int> made { 0 }, madeOnCaller { 0 };
    // SendLogWith takes the short text and a function that builds the full text, which is called
    // only for reports that are actually sent.
    for (int i = 0; i < total; ++i)
        SendLogWith(
            QStringLiteral("1001"), QStringLiteral("Exception"), QStringLiteral("r%1").arg(i),
            [&, i] {
                ++made;
                if (QThread::currentThread() == qApp->thread())
                    ++madeOnCaller;
                return QStringLiteral("r%1 whole").arg(i);
            },
            QStringLiteral("info"));
    const QStringList lines = log();
    // One waits on the silent service, kMaxWaitingReports wait behind it;
    // the reports before them were dropped.
    const QStringList dropped = lines.filter(QStringLiteral("reports were waiting; the oldest was dropped"));
    // Worked bounds: one report is being posted and kMaxWaitingReports wait, out of
    // kMaxWaitingReports plus three. So 2 are dropped if the report thread had already taken the
    // first report before the queue filled, or 3 if it had not.
    EXPECT_GE(dropped.size(), 2);
    EXPECT_LE(dropped.size(), 3);
    // Each report is logged exactly once: in its short form if dropped, in its whole form if sent.
    for (int i = 0; i < total; ++i)
        EXPECT_EQ(lines.count(QStringLiteral("[SendLog] r%1").arg(i))
                + lines.count(QStringLiteral("[SendLog] r%1 whole").arg(i)),
            1)
            << i;
    // Full texts are built only for reports that were not dropped, and never on the caller's
    // thread.
    EXPECT_EQ(made.load(), total - dropped.size());
    EXPECT_EQ(madeOnCaller.load(), 0);
    // The newest is never the one dropped.
    EXPECT_EQ(lines.last(), QStringLiteral("[SendLog] r%1 whole").arg(total - 1));
    // Every report, dropped or sent, gets one failure line, because each sent one times out on the
    // silent host.
    EXPECT_EQ(logStartingWith(QStringLiteral("[SendError LogList] Exception : ")).size(), total);
}

TEST(ReportsAtTheEnd, WhatIsNotSentWhenTheProgramEndsIsLoggedAsAFailure)
{
    // The threadsafe style runs the body in a fresh run of the test binary, so the ending of
    // reports cannot touch other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Worked trace: a, b and c are queued and StopReports(200) ends the report thread. The report
    // being posted gives the one Abandoned line. The two still waiting and d, sent after the stop,
    // give the three "program is ending" lines, and each of a to d still gets its [SendLog] line.
    // Exit code 2 means the host could not start; exit code 1 prints the log to stderr.
    EXPECT_EXIT(
        {
            testsupport::TempDataDir dir;
            AppConfig config = appConfig();
            config.reportTimeoutMs = 60000; // only the end of the program stops the post
            installAppConfig(config);
            testsupport::SilentLogHost host;
            if (!host.start())
                std::exit(2);
            TErrorManager::SetSendURL(host.url() + QStringLiteral("/api/log"));
            for (const char* msg : { "a", "b", "c" })
                SendLog(QStringLiteral("1001"), QStringLiteral("Exception"), QString::fromLatin1(msg),
                    QStringLiteral("info"));
            StopReports(200);
            SendLog(QStringLiteral("1001"), QStringLiteral("Exception"), QStringLiteral("d"),
                QStringLiteral("info"));
            const QStringList lines = dir.logMessages();
            bool ok = lines.filter(QStringLiteral("[SendError LogList] Exception : Abandoned")).size() == 1
                && lines.filter(QStringLiteral("the program is ending; the report was not sent")).size() == 3;
            for (const char* msg : { "a", "b", "c", "d" })
                ok = ok && lines.count(QStringLiteral("[SendLog] ") + QString::fromLatin1(msg)) == 1;
            if (!ok)
                fprintf(stderr, "%s\n", qPrintable(lines.join(u'\n')));
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
