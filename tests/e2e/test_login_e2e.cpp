// Signing in end to end against the demo service: a manual sign-in through
// the real controller and login screen, then real runs of the PunchlyPos2
// binary that sign in by themselves from what that sign-in stored (read back
// from the log file, setting.ini and the service's journal).
#include "ui/LoginTestHelpers.h"

#include "app/DefaultViewFactory.h"
#include "base/Redaction.h"
#include "service/AccessToken.h"
#include "ui/PosController.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include <csignal>

#ifndef PUNCHLY_APP_PATH
#error "PUNCHLY_APP_PATH must name the PunchlyPos2 executable"
#endif

using namespace logintest;

namespace {

// Seconds in one day, used to set token expiries relative to the current time.
constexpr qint64 kDay = 86400;

class LoginEndToEnd : public DemoBackedTest {
protected:
    void TearDown() override { stopProgram(); }

    // Starts the program binary against the demo service with this test's
    // data folder. Lines already in the day's log are not looked at again.
    void startProgram()
    {
        // m_logStart records how many lines the day's log already holds. programLog() then skips
        // output from earlier runs and from the in-process controller in the same test.
        m_logStart = int(dir.logMessages().size());
        m_program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_program->setProcessEnvironment(env);
        m_program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Every endpoint and the CA file come from the demo service, and the data folder is this
        // test's, so the program reads the setting.ini written here.
        m_program->start(QStringLiteral(PUNCHLY_APP_PATH),
            { QStringLiteral("--service-url"), service().serviceUrl(), QStringLiteral("--ws-url"),
                service().wsUrl(), QStringLiteral("--log-url"), service().logUrl(),
                QStringLiteral("--update-feed"), service().updateFeedUrl(), QStringLiteral("--ca-file"),
                service().caFile(), QStringLiteral("--data-dir"), dir.root() });
        ASSERT_TRUE(m_program->waitForStarted(10000));
    }

    void stopProgram()
    {
        // With no program started this returns at once. TearDown can therefore call it after tests
        // that never started one, or after the program was already stopped.
        if (!m_program)
            return;
        if (m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished(5000);
        }
        // reset makes programRunning() false, so a loop can start a fresh process for the next
        // case.
        m_program.reset();
    }

    bool programRunning() const { return m_program && m_program->state() == QProcess::Running; }

    // The log lines the program wrote since startProgram().
    QStringList programLog() const { return dir.logMessages().mid(m_logStart); }

    bool waitForLogLine(const QString& line, int timeoutMs = 15000)
    {
        // The wait also ends when the program exits, and the line is checked once more afterwards.
        // A program that dies early therefore gives false without waiting out the whole timeout.
        return testsupport::waitFor(
                   [&] { return programLog().contains(line) || !programRunning(); }, timeoutMs)
            && programLog().contains(line);
    }

    // Writes the stored sign-in the program reads at start.
    void storeSignIn(const QString& token)
    {
        // AutoLogin=1 together with the token makes the next start try the automatic sign-in.
        // LoginSmsPw is filled with the demo service's SMS code.
        dir.writeFile(QStringLiteral("setting.ini"),
            QStringLiteral(
                "[PunchlyPos2]\r\nToken=%1\r\nLoginPhone=010-1111-2222\r\nLoginSmsPw=%2\r\n"
                "ShopId=1001\r\nPointShop=0\r\nPercent=0\r\nPointCeil=0\r\nAutoLogin=1\r\nAdmin=1\r\n")
                .arg(token, service().smsCode())
                .toUtf8());
    }

    static bool isSignInRequest(const QString& line)
    {
        // Both paths belong to signing in by phone and code, which a start with a stored token
        // must not send.
        return line.contains(QStringLiteral("/shops/login_sms_send"))
            || line.contains(QStringLiteral("/jauth/shop/auth"));
    }

    std::unique_ptr<QProcess> m_program;
    int m_logStart = 0;
};

TEST_F(LoginEndToEnd, ManualSignInEndsAtTheIconAndARestartSignsInByItself)
{
    {
        TFakeOptions options;
        options.first = true;
        options.commonDesktop = dir.root() + QStringLiteral("/desktop");
        // The controller runs in this test process with the default view factory. Its sign-in is
        // what writes the setting.ini that the later binary run reads.
        TFm_POSFake controller(options, std::make_unique<DefaultViewFactory>());
        auto* login = qobject_cast<TFm_Login*>(controller.Fm_Login.data());
        ASSERT_NE(login, nullptr) << "the controller shows no login screen";
        ASSERT_TRUE(showActive(*login));

        // Only eight digits are typed. The LoginPhone checked after the controller ends is
        // 010-1111-2222.
        pressKeys(*login, QStringLiteral("11112222"));
        click(btn(login, "btn_sendsms"));
        EXPECT_EQ(testsupport::presenter().messages(),
            QStringList { QStringLiteral("인증번호가 발송되었습니다.") });
        pressKeys(*login, service().smsCode());
        // Ticking auto sign-in makes setting.ini hold AutoLogin=1, which the restart below relies
        // on.
        click(btn(login, "check_autologin"));
        click(btn(login, "btn_login"));

        ASSERT_TRUE(
            testsupport::waitFor([&] { return controller.Fm_Wait && controller.Fm_Wait->isVisible(); }));
        EXPECT_FALSE(login->isVisible());
        EXPECT_TRUE(LoginInfo().Login);
        const QStringList log = dir.logMessages();
        // The SMS sign-in line must come before the last wait-screen line, so the wait screen
        // follows the sign-in rather than an earlier display.
        EXPECT_LT(log.indexOf(QStringLiteral("[TFm_Login.AuthSmsLogin]")),
            log.lastIndexOf(QStringLiteral("[Wait_Fomview]")));

        // A logout in the same run: the screen comes back with the tick set
        // and a good token stored, and still never signs in by itself.
        const int requestsBefore = int(requestLines(service().journal()).size());
        const int logBefore = int(dir.logMessages().size());
        controller.SaveForm_Logout();
        ASSERT_TRUE(login->isVisible());
        // No update library here: the check released the timer at once; wait
        // until it has fired.
        ASSERT_TRUE(ctl<QTimer>(login, "Timer_AutoLogin")->isActive());
        ASSERT_TRUE(testsupport::waitFor([&] { return !ctl<QTimer>(login, "Timer_AutoLogin")->isActive(); }));
        QTest::qWait(100); // anything a sign-in would have queued
        EXPECT_TRUE(login->isVisible());
        EXPECT_TRUE(btn(login, "check_autologin")->down());
        EXPECT_FALSE(LoginInfo().Login);
        // An unchanged request count proves the login screen sent nothing to the service after the
        // logout.
        EXPECT_EQ(int(requestLines(service().journal()).size()), requestsBefore);
        const QStringList after = dir.logMessages().mid(logBefore);
        EXPECT_TRUE(after.contains(QStringLiteral("[TFm_Login.FormShow]")));
        for (const QString& line : after) {
            EXPECT_FALSE(line.startsWith(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer]")))
                << line.toStdString();
            EXPECT_NE(line, QStringLiteral("[Wait_Fomview]"));
        }
    }
    // After the controller is destroyed, setting.ini holds a token whose id claim is 1001. That
    // token is reused by the restart below.
    const QString token = setting(QStringLiteral("Token"));
    ASSERT_EQ(JwtGetString(token, QStringLiteral("id")), QStringLiteral("1001"));
    EXPECT_EQ(setting(QStringLiteral("LoginPhone")), QStringLiteral("010-1111-2222"));
    EXPECT_EQ(setting(QStringLiteral("AutoLogin")), QStringLiteral("1"));

    // The restart: the real program signs in with the stored token.
    service().reset();
    startProgram();
    ASSERT_TRUE(waitForLogLine(QStringLiteral("[Wait_Fomview]"))) << programLog().join('\n').toStdString();
    const QStringList log = programLog();
    EXPECT_TRUE(
        log.contains(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer] old : ") + RedactSecret(token)));
    EXPECT_FALSE(log.join('\n').contains(token)) << "the token reached the log";
    const QStringList requests = requestLines(service().journal());
    ASSERT_FALSE(requests.isEmpty());
    // The first request is the GraphQL shop load, with no sign-in or refresh before it.
    EXPECT_EQ(requests.first(), QStringLiteral("POST /v2/gql"));
    for (const QString& r : requests) {
        EXPECT_FALSE(isSignInRequest(r)) << r.toStdString();
        EXPECT_FALSE(r.contains(QStringLiteral("/jauth/refresh"))) << "a year-long token was renewed";
    }
    EXPECT_EQ(setting(QStringLiteral("Token")), token);
}

TEST_F(LoginEndToEnd, ATokenWithLessThan100DaysLeftIsRenewedOnceAndStored)
{
    const QString old
        = service().mintToken(QStringLiteral("1001"), QDateTime::currentSecsSinceEpoch() + 50 * kDay);
    storeSignIn(old);
    startProgram();
    ASSERT_TRUE(waitForLogLine(QStringLiteral("[Wait_Fomview]"))) << programLog().join('\n').toStdString();

    const QString renewed = setting(QStringLiteral("Token"));
    EXPECT_NE(renewed, old);
    // The renewed token must expire more than 100 days from now, so the next start would not renew
    // it again.
    EXPECT_GT(JwtGetInt(renewed, QStringLiteral("exp")), QDateTime::currentSecsSinceEpoch() + 100 * kDay);
    const nlohmann::json journal = service().journal();
    const QStringList requests = requestLines(journal);
    EXPECT_EQ(requests.count(QStringLiteral("GET /v2/jauth/refresh")), 1);
    ASSERT_GE(requests.size(), 2);
    EXPECT_EQ(requests[0], QStringLiteral("GET /v2/jauth/refresh"));
    EXPECT_EQ(requests[1], QStringLiteral("POST /v2/gql"));
    // The refresh request carries the old token as its bearer.
    EXPECT_EQ(journal["requests"][0]["headers"].value("authorization", ""), "Bearer " + old.toStdString());
    // The shop is loaded with the new token.
    EXPECT_EQ(
        journal["requests"][1]["headers"].value("authorization", ""), "Bearer " + renewed.toStdString());
    for (const QString& r : requests)
        EXPECT_FALSE(isSignInRequest(r)) << r.toStdString();

    const QStringList log = programLog();
    const int oldAt
        = int(log.indexOf(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer] old : ") + RedactSecret(old)));
    const int newAt
        = int(log.indexOf(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer] new : ") + RedactSecret(renewed)));
    // Both log lines hold only redacted tokens, and the new one must come after the old one.
    ASSERT_GE(oldAt, 0);
    EXPECT_GT(newAt, oldAt);
    const QString all = log.join('\n');
    EXPECT_FALSE(all.contains(old) || all.contains(renewed)) << "a token reached the log";
}

TEST_F(LoginEndToEnd, ARefusedRenewalLeavesTheScreenOpenAndTheTokenUnchanged)
{
    struct Case {
        const char* name;
        qint64 expIn; // seconds from now
        bool faultRefusal; // the service answers result false instead of refusing the token
    } cases[] = {
        { "expired token refused", -kDay, false },
        { "result false", 10 * kDay, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting in each case gives every case its own journal and faults.
        service().reset();
        const QString old
            = service().mintToken(QStringLiteral("1001"), QDateTime::currentSecsSinceEpoch() + c.expIn);
        storeSignIn(old);
        if (c.faultRefusal)
            service().fault(QStringLiteral("/v2/jauth/refresh"), QStringLiteral("status"), 1, 200,
                QStringLiteral(R"({"result":false})"));
        startProgram();
        // The line with the old token is logged before the refresh, so waiting for it means the
        // refresh has been attempted.
        ASSERT_TRUE(
            waitForLogLine(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer] old : ") + RedactSecret(old)))
            << programLog().join('\n').toStdString();
        // Time for anything that would wrongly follow.
        QTest::qWait(1500);

        // After a refusal the program stays up with no wait screen, no new token line and no
        // message box.
        EXPECT_TRUE(programRunning());
        const QStringList log = programLog();
        EXPECT_FALSE(log.contains(QStringLiteral("[Wait_Fomview]")));
        for (const QString& line : log) {
            EXPECT_FALSE(line.startsWith(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer] new : ")));
            EXPECT_FALSE(line.startsWith(QStringLiteral("[MsgBox]"))) << line.toStdString();
        }
        // The journal holds only the refresh request, exactly once, and nothing after it.
        EXPECT_EQ(requestLines(service().journal()), QStringList { QStringLiteral("GET /v2/jauth/refresh") });
        EXPECT_EQ(setting(QStringLiteral("Token")), old);
        // Stopping inside the loop lets the next case start a new process with a new m_logStart.
        stopProgram();
    }
}

TEST_F(LoginEndToEnd, SignedInProgramPollsNoticesAndAFaultIsReportedOnceAtTheNextStart)
{
    storeSignIn(service().tokenFor(QStringLiteral("1001")));
    startProgram();
    // The automatic sign-in polls the notices at once.
    ASSERT_TRUE(waitForLogLine(QStringLiteral("[TFm_Fake.Timer_new_noticeTimer]")))
        << programLog().join('\n').toStdString();

    // A fault ends the program and leaves its report.
    ::kill(pid_t(m_program->processId()), SIGSEGV);
    // The SIGSEGV is sent from outside. The program must still end with a crash exit, leave
    // pending_report.txt and log the headline below.
    ASSERT_TRUE(m_program->waitForFinished(10000));
    EXPECT_EQ(m_program->exitStatus(), QProcess::CrashExit);
    const QString pending = dir.dataFolder() + QStringLiteral("/pending_report.txt");
    EXPECT_TRUE(QFile::exists(pending));
    const QString headline = QStringLiteral("Exception SIGSEGV: Sent by another process (OS Exception)");
    EXPECT_TRUE(programLog().join('\n').contains(QStringLiteral("[TFm_Fake.LogException] ") + headline));
    stopProgram();

    // faultReports collects field 6 of each logged record whose field 5 is SIGSEGV, following the
    // field layout of the demo service's journal.
    const auto faultReports = [this] {
        QStringList out;
        const nlohmann::json journal = service().journal();
        for (const auto& r : journal["logs"])
            if (r["fields"][5][1] == "SIGSEGV")
                out << QString::fromStdString(r["fields"][6][1].get<std::string>());
        return out;
    };
    EXPECT_TRUE(faultReports().isEmpty());
    // Over two starts, the first sends the pending report. The second must not send it again,
    // giving exactly one.
    for (int run = 0; run < 2; ++run) {
        startProgram();
        ASSERT_TRUE(waitForLogLine(QStringLiteral("[Login_Fomview]")));
        // The first start sends it, on the report thread.
        if (run == 0) {
            // Only the first run waits, because the report goes out on a separate thread and may
            // arrive after the login screen is shown.
            ASSERT_TRUE(testsupport::waitFor([&] { return !faultReports().isEmpty(); }, 15000));
        }
        stopProgram();
    }
    const QStringList sent = faultReports();
    ASSERT_EQ(sent.size(), 1);
    // The sent report begins with the shop id line, then the headline, each ending in CRLF.
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("ShopId : 1001\r\n") + headline + QStringLiteral("\r\n")))
        << sent[0].toStdString();
    // Sending the report removes pending_report.txt, which is why the second start had nothing to
    // send.
    EXPECT_FALSE(QFile::exists(pending));
}

} // namespace
