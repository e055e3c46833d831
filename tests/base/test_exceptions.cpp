// Exception tracking and its reports, against the demo service's log
// collector: thrown exceptions reported once when thrown, the ignore list,
// no report from inside a report, one notification at a time, exceptions
// escaping event handlers, and the report a fault leaves for the next start.
#include "base/ExceptionNotifier.h"
#include "platform/Platform.h"
#include "service/ServiceTestEnv.h"
#include "support/StubViews.h"
#include "ui/PosController.h"
#include "ui/PunchlyApplication.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <csignal>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <stdexcept>
#include <thread>
#include <vector>

// Types named like entries of the ignore list (global namespace, so the names
// match exactly), and a subclass that does not.
struct EIdReadTimeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct EOSError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct EIdReadTimeoutLate : EIdReadTimeout {
    using EIdReadTimeout::EIdReadTimeout;
};

namespace {

// The report as the controller makes it: for the shop signed in.
void reportForStoredShop(const TExceptionInfo& e) { LogException(e, LoginInfo().ShopId); }

constexpr int kThrowLine = __LINE__ + 4;
template <typename E> [[gnu::noinline]] void throwAndCatch(const char* message)
{
    try {
        throw E(message);
    } catch (const std::exception&) {
    }
}

// A throw in the program's own code two calls below its handler, and one in
// the standard library below a call of ours. The flag keeps the compiler from
// seeing that these never return, and the empty statement after each call
// from turning it into a jump that would leave no frame.
volatile bool g_throwNow = true;
[[gnu::noinline]] void throwsBelow()
{
    if (g_throwNow)
        throw std::runtime_error("deep");
}
[[gnu::noinline]] void callsTheThrower()
{
    throwsBelow();
    asm volatile("" ::: "memory");
}
[[gnu::noinline]] void readsPastTheEnd()
{
    const std::vector<int> empty;
    (void)empty.at(std::size_t(g_throwNow) + 2);
    asm volatile("" ::: "memory");
}
[[gnu::noinline]] void catchesFrom(void (*below)())
{
    try {
        below();
    } catch (const std::exception&) {
    }
    asm volatile("" ::: "memory");
}

QString fieldOf(const nlohmann::json& report, const char* name)
{
    for (const auto& field : report["fields"])
        if (field[0] == name)
            return QString::fromStdString(field[1].get<std::string>());
    return QString();
}

QStringList lines(const QString& text) { return text.split(QStringLiteral("\r\n")); }

class Exceptions : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        exceptiontracking::Start();
    }
    void TearDown() override
    {
        for (int id : m_ids)
            exceptiontracking::RemoveNotifier(id);
        exceptiontracking::Stop();
    }
    void notify(TExceptionNotifier notifier) { m_ids.push_back(exceptiontracking::AddNotifier(notifier)); }
    // Reports of mode "err" the service received.
    std::vector<nlohmann::json> errReports()
    {
        std::vector<nlohmann::json> out;
        for (const auto& r : reports())
            if (fieldOf(r, "mode") == QStringLiteral("err"))
                out.push_back(r);
        return out;
    }

    std::vector<int> m_ids;
};

TEST_F(Exceptions, CaughtExceptionIsReportedOnceWithTypeNameHeadlineAndSourceLines)
{
    notify(reportForStoredShop);
    LoginInfo().ShopId.clear(); // a first start: nothing signed in yet
    throwAndCatch<std::runtime_error>("  disk full \n");

    const auto got = errReports();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(fieldOf(got[0], "method"), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(fieldOf(got[0], "shop_id"), QString());
    const QString text = fieldOf(got[0], "msg");
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    const QStringList l = lines(text);
    ASSERT_GE(l.size(), 4);
    EXPECT_EQ(l[0], QStringLiteral("ShopId : "));
    EXPECT_EQ(l[1], QStringLiteral("Exception std::runtime_error: disk full"));
    const QRegularExpression at(QString::fromUtf8(
        R"re(^Exception occured at \$[0-9A-F]{8,} \(Module "test_exceptions", Procedure "(.*)", Unit "test_exceptions.cpp", Line (\d+)\)$)re"));
    const auto m = at.match(l[2]);
    ASSERT_TRUE(m.hasMatch()) << l[2].toStdString();
    EXPECT_TRUE(m.captured(1).contains(QStringLiteral("throwAndCatch"))) << l[2].toStdString();
    EXPECT_EQ(m.captured(2).toInt(), kThrowLine);
    // The throw was handled where it was made: the caller, this test, is the
    // only frame line.
    ASSERT_EQ(l.size(), 5) << text.toStdString();
    EXPECT_TRUE(l[3].contains(QStringLiteral("Exceptions_CaughtExceptionIsReported"))) << text.toStdString();
}

TEST_F(Exceptions, ShopIdLineAndLibraryThrowWithoutDebugInformation)
{
    notify(reportForStoredShop);
    LoginInfo().ShopId = QStringLiteral("1001");
    // Thrown inside the standard library, which carries no debug information.
    try {
        std::vector<int> empty;
        (void)empty.at(3);
    } catch (const std::out_of_range&) {
    }
    const auto got = errReports();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(fieldOf(got[0], "method"), QStringLiteral("std::out_of_range"));
    EXPECT_EQ(fieldOf(got[0], "shop_id"), QStringLiteral("1001"));
    const QStringList l = lines(fieldOf(got[0], "msg"));
    EXPECT_EQ(l[0], QStringLiteral("ShopId : 1001"));
    EXPECT_TRUE(l[1].startsWith(QStringLiteral("Exception std::out_of_range: vector::_M_range_check")));
    EXPECT_TRUE(QRegularExpression(
        QString::fromUtf8(
            R"re(^Exception occured at \$[0-9A-F]{8,} \(Module "", Procedure "", Unit "", Line 0\)$)re"))
                    .match(l[2])
                    .hasMatch())
        << l[2].toStdString();
}

TEST_F(Exceptions, FrameLinesEndAtTheFirstFrameOfTheProgramsOwnCode)
{
    notify(reportForStoredShop);
    const struct {
        const char* name;
        void (*below)(); // called by the handler
        const char* lastFrame; // the last frame line's procedure
    } cases[] = {
        { "thrown by our code", callsTheThrower, "callsTheThrower" },
        { "thrown in the standard library", readsPastTheEnd, "readsPastTheEnd" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = errReports().size();
        catchesFrom(c.below);
        const auto got = errReports();
        ASSERT_EQ(got.size(), before + 1);
        QStringList frames = lines(fieldOf(got.back(), "msg")).mid(3);
        ASSERT_EQ(frames.takeLast(), QString()) << "the text ends with a line break";
        ASSERT_FALSE(frames.isEmpty());
        EXPECT_TRUE(frames.last().contains(QLatin1String(c.lastFrame)))
            << frames.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(frames.last().contains(QStringLiteral("Unit \"test_exceptions.cpp\"")));
        // Nothing from the handler outwards.
        EXPECT_FALSE(frames.join(QString()).contains(QStringLiteral("catchesFrom")))
            << frames.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(Exceptions, IgnoredNamesAreComparedExactlySubclassesReported)
{
    notify(reportForStoredShop);
    throwAndCatch<EIdReadTimeout>("timed out");
    throwAndCatch<EOSError>("no such file");
    EXPECT_TRUE(errReports().empty());
    throwAndCatch<EIdReadTimeoutLate>("late");
    const auto got = errReports();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(fieldOf(got[0], "method"), QStringLiteral("EIdReadTimeoutLate"));
    EXPECT_EQ(NeverReportedClasses().size(), 7);
}

TEST_F(Exceptions, TheSameExceptionIsReportedOnceAMinuteWithItsRepeatsCounted)
{
    // A device sending the same malformed message again and again.
    configure([](AppConfig& c) { c.reportRepeatWindowMs = 60000; });
    notify(reportForStoredShop);
    for (int i = 0; i < 5; ++i)
        throwAndCatch<std::runtime_error>("member \"cmd\" not found");
    throwAndCatch<std::runtime_error>("another message"); // same place, other message
    throwAndCatch<std::logic_error>("member \"cmd\" not found"); // other place
    auto got = errReports();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(log()
                  .filter(QStringLiteral("[LogException] repeated within 60 s, held back : "
                                         "Exception std::runtime_error: member \"cmd\" not found"))
                  .size(),
        1);

    // Once the window has passed, the next one goes out with the count.
    configure([](AppConfig& c) { c.reportRepeatWindowMs = 0; });
    throwAndCatch<std::runtime_error>("member \"cmd\" not found");
    got = errReports();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_FALSE(fieldOf(got[0], "msg").contains(QStringLiteral("Repeated")));
    EXPECT_TRUE(fieldOf(got[3], "msg")
                    .endsWith(QStringLiteral("\r\nRepeated 4 more times since the last report\r\n")))
        << fieldOf(got[3], "msg").toStdString();
}

TEST_F(Exceptions, NothingIsNotifiedFromInsideANotification)
{
    // A notifier that throws (and catches) while the report is being made,
    // and one whose exception escapes: neither causes another report.
    std::atomic<int> calls { 0 };
    notify([&calls](const TExceptionInfo&) {
        ++calls;
        throwAndCatch<std::logic_error>("inside the notifier");
    });
    notify(reportForStoredShop);
    notify([](const TExceptionInfo&) { throw std::runtime_error("escapes the notifier"); });
    // The report's own post fails too (nobody listens there).
    TErrorManager::SetSendURL(QStringLiteral("http://127.0.0.1:1/api/log"));
    throwAndCatch<std::invalid_argument>("once");
    TErrorManager::SetSendURL(URL_Log());
    throwAndCatch<std::invalid_argument>("twice");

    EXPECT_EQ(calls.load(), 2);
    const auto got = errReports();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(fieldOf(got[0], "method"), QStringLiteral("std::invalid_argument"));
    EXPECT_EQ(logStartingWith(QStringLiteral("[SendError LogList] Exception : ")).size(), 1);
}

TEST_F(Exceptions, NotificationsOfDifferentThreadsRunOneAtATime)
{
    std::atomic<int> running { 0 }, most { 0 }, calls { 0 };
    notify([&](const TExceptionInfo&) {
        const int now = ++running;
        most = std::max(most.load(), now);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        --running;
        ++calls;
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] { throwAndCatch<std::runtime_error>("worker"); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(calls.load(), 4);
    EXPECT_EQ(most.load(), 1);
}

TEST_F(Exceptions, EscapingAClickHandlerIsConsumedAndTheProgramGoesOn)
{
    // The real controller installs its hooks: the notifier and FExceptionEvent.
    TFakeOptions options;
    auto fake = std::make_unique<TFm_POSFake>(options, std::make_unique<testsupport::StubViewFactory>());
    TErrorManager::SetSendURL(URL_Log());
    testsupport::presenter().clear();

#if defined(__SANITIZE_ADDRESS__)
    // The exception unwinds through Qt's event delivery, which is built
    // without clean-ups: what Qt made for this button's events is never freed.
    // That is the cost of the safety net tested here, inside Qt, and not
    // counted as a leak; the report's own path is checked by the tests above.
    const __lsan::ScopedDisabler qtUnwoundByTheException;
#endif
    QPushButton button(QStringLiteral("저장"));
    button.resize(80, 30);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        ++clicks;
        throw std::runtime_error("click handler failed");
    });
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);

    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(testsupport::presenter().messages().isEmpty());
    const auto got = errReports();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(fieldOf(got[0], "msg")
                    .contains(QStringLiteral("Exception std::runtime_error: click handler failed")));
    fake.reset();

    // Without the controller, the application still consumes it.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 3);
}

// ---- Faults -------------------------------------------------------------------

// The two faults must reach the processor: in the sanitizer build UBSan would
// otherwise stop them first with its own report.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void accessViolation()
{
    volatile std::uintptr_t address = 0;
    *reinterpret_cast<volatile int*>(address) = 1;
}

[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void divideByZero()
{
    // Both read at run time, so the compiler keeps the division instruction.
    volatile int dividend = 1000;
    volatile int zero = 0;
    volatile int result = dividend / zero;
    (void)result;
}

class Faults : public ServiceTest {
protected:
    void TearDown() override
    {
        // Later faults of this test process write nothing.
        platform::installFaultHandler(QString(), QString());
    }
};

TEST_F(Faults, ForcedFaultInAChildLeavesOnePendingReportSentOnceAtTheNextStart)
{
    struct Case {
        void (*fault)();
        int signal;
        const char* headline;
    };
    const Case cases[] = {
        { accessViolation, SIGSEGV,
            "Exception SIGSEGV: Access violation at address $00000000 (OS Exception)" },
        { divideByZero, SIGFPE, "Exception SIGFPE: Division by zero (OS Exception)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline);
        freshStart();
        TErrorManager::SetSendURL(URL_Log());
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        InstallFaultReport();
        EXPECT_EXIT(c.fault(), ::testing::KilledBySignal(c.signal), "");

        // The child wrote its log line and the pending report.
        const QStringList logged = logStartingWith(QStringLiteral("[TFm_Fake.LogException] "));
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].contains(QLatin1String(c.headline))) << logged[0].toStdString();
        ASSERT_TRUE(QFile::exists(PendingReportPath()));

        // The next start sends it, once.
        LoginInfo().ShopId = QStringLiteral("1001");
        EXPECT_TRUE(SendPendingReport(LoginInfo().ShopId));
        EXPECT_FALSE(SendPendingReport(LoginInfo().ShopId));
        const nlohmann::json got = reports();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(fieldOf(got[0], "mode"), QStringLiteral("err"));
        EXPECT_EQ(fieldOf(got[0], "method"), QString::fromLatin1(c.headline).section(u' ', 1, 1).chopped(1));
        const QStringList l = lines(fieldOf(got[0], "msg"));
        ASSERT_GE(l.size(), 3);
        EXPECT_EQ(l[0], QStringLiteral("ShopId : 1001"));
        EXPECT_EQ(l[1], QLatin1String(c.headline));
        EXPECT_TRUE(QRegularExpression(
            QString::fromUtf8(
                R"re(^Exception occured at \$[0-9A-F]{8,} \(Module "test_exceptions", Procedure "", Unit "", Line 0\)$)re"))
                        .match(l[2])
                        .hasMatch())
            << l[2].toStdString();
    }
}

#ifdef PUNCHLY_FAULTING_MODULE
TEST_F(Faults, AFaultInALibraryLoadedLaterNamesThatLibrary)
{
    freshStart();
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    InstallFaultReport();
    // Loaded at first use, as libcurl and the tablet's module are.
    QLibrary library(QStringLiteral(PUNCHLY_FAULTING_MODULE));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    const auto fault = reinterpret_cast<void (*)()>(library.resolve("punchlyTestFault"));
    ASSERT_TRUE(fault);
    platform::refreshFaultModules();
    EXPECT_EXIT(fault(), ::testing::KilledBySignal(SIGSEGV), "");
    const QStringList logged = logStartingWith(QStringLiteral("[TFm_Fake.LogException] "));
    ASSERT_EQ(logged.size(), 1);
    const QString name = QFileInfo(QStringLiteral(PUNCHLY_FAULTING_MODULE)).fileName();
    EXPECT_TRUE(logged[0].contains(QStringLiteral("(Module \"%1\"").arg(name))) << logged[0].toStdString();
}
#endif

TEST_F(Faults, UnreadablePendingReportIsDroppedWithALogLine)
{
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    QFile file(PendingReportPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("garbage without the report's shape");
    file.close();
    EXPECT_FALSE(SendPendingReport(LoginInfo().ShopId));
    EXPECT_FALSE(QFile::exists(PendingReportPath()));
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(logStartingWith(QStringLiteral("[SendPendingReport] err : ")).size(), 1);
}

} // namespace
