/*
 * Runs a soak week on its own thread against a demo service, with every touch of ShopCounter
 * handed to the GUI thread through gui(). gui() queues a lambda to m_gui's thread, times it under
 * a label and waits up to 120 s; if it does not come back, the process exits with status 3. setUp
 * starts the service and signs in, and run then walks k over the saves. Along the way it spreads
 * restarts, searches, drops, malformed messages and the silent log host over the run in proportion
 * to the counts, and samples memory. Per-phone byte counters filled by op are compared with the
 * service's save log, tallied before each restart and at the end. Findings are printed as they
 * happen and kept up to a cap.
 */
#include "SoakWeek.h"

#include "ShopCounter.h"
#include "support/SilentLogHost.h"

#include "base/AppConfig.h"
#include "logic/CounterChecks.h"
#include "support/DemoService.h"
#include "support/TabletLink.h"

#include <QFile>
#include <QMetaObject>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <type_traits>

namespace {

using namespace soak;
using Clock = std::chrono::steady_clock;

// Longest wait for one GUI hand-over before the run is declared hung.
constexpr auto kGuiTimeout = std::chrono::seconds(120);
// Limit, in milliseconds, for each wait on the tablet channel and on a relayed message being read.
constexpr int kReconnectTimeoutMs = 60000;
// Findings kept for the report; later ones are only counted and printed.
constexpr int kMaxFindingsKept = 40;

QString phoneOf(const QString& prefix, int n)
{
    // Zero-pads n to seven digits, so phoneOf("0102", 42) is "01020000042"; tally reads the index
    // back from that fixed layout.
    return prefix + QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Resident memory of this process (VmRSS), in KiB.
long rssKb()
{
    // Linux only; -1 when the file cannot be read or has no VmRSS line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Bytes malloc has handed out and not had back (every arena): what the
// process holds, as against what it keeps of the system (RSS).
long heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts bytes in use in the arenas and hblkhd bytes in mmapped blocks; together they
    // are what is still allocated, whatever has been returned to the system.
    return long((info.uordblks + info.hblkhd) / 1024);
}

// What a broken or hostile tablet sends: none of these may open a window or
// show a message; each is read, logged and dropped.
struct Shape {
    std::string json; // as it goes into the relay's "message"
    bool binary = false;
};
std::vector<Shape> malformedShapes()
{
    const std::string nested = std::string(100, '[') + std::string(100, ']');
    // malformed() cycles through these in order, so the list's order decides which shapes a small
    // count covers; the second "not json" goes as a binary frame.
    return {
        { R"("not json")" },
        { R"({})" },
        { R"({"cmd":"save"})" },
        { R"({"cmd":"save","type":"member_send"})" },
        { R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"1.5"})" },
        { R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678","list":"x"})" },
        { R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678","list":[{"cards_id":"501"}]})" },
        { R"([1,2,3])" },
        { "\"" + nested + "\"" },
        { R"("not json")", true },
        { R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"99999999999999999999"})" },
        { "\"" + std::string(300000, 'x') + "\"" },
        { R"("{\"cmd\":")" },
        { R"({"cmd":"error"})" },
    };
}

} // namespace

SoakWeek::SoakWeek(const SoakCounts& counts, QObject* gui, UiHeartbeat& heartbeat)
    : m_counts(counts)
    , m_gui(gui)
    , m_heartbeat(heartbeat)
{
    // Everything the week keeps is sized now: its own memory does not grow
    // with the saves whose memory is measured.
    const size_t n = size_t(std::max(m_counts.saves, 0));
    // Indexed by op number k; negative counts are clamped to empty vectors.
    m_doneSave.assign(n, 0);
    m_doneUse.assign(n, 0);
    m_recordedSave.assign(n, 0);
    m_recordedUse.assign(n, 0);
    m_reconnectMs.reserve(size_t(std::max(m_counts.drops, 0)));
    m_restartReconnectMs.reserve(size_t(std::max(m_counts.restarts, 0)));
    m_rssCurve.reserve(16);
    m_findings.reserve(kMaxFindingsKept);
}

SoakWeek::~SoakWeek() = default;

template <class F> auto SoakWeek::gui(const char* label, F f)
{
    using R = std::invoke_result_t<F&>;
    std::promise<R> promise;
    std::future<R> result = promise.get_future();
    // Posted to m_gui's thread event loop, so gui() must not be called from that thread: it would
    // wait on a loop that cannot run until the time-out ends the process.
    QMetaObject::invokeMethod(
        m_gui,
        [&] {
            const auto start = Clock::now();
            if constexpr (std::is_void_v<R>) {
                f();
                // The time covers f alone on the GUI thread, not the wait in the queue.
                noteAction(label, msSince(start));
                promise.set_value();
            } else {
                R value = f();
                noteAction(label, msSince(start));
                promise.set_value(std::move(value));
            }
        },
        Qt::QueuedConnection);
    if (result.wait_for(kGuiTimeout) != std::future_status::ready)
        hang(label);
    return result.get();
}

void SoakWeek::noteAction(const char* label, double ms)
{
    // m_actions is written on the GUI thread and read by report on the week's thread.
    std::lock_guard lock(m_actionsMutex);
    Action& a = m_actions[label];
    ++a.count;
    a.totalMs += ms;
    a.longestMs = std::max(a.longestMs, ms);
}

void SoakWeek::hang(const char* label) const
{
    std::printf("FINDING: the GUI thread did not come back from \"%s\" within %lld s: the program hangs\n",
        label, static_cast<long long>(kGuiTimeout.count()));
    std::fflush(stdout);
    // _Exit skips destructors, which could block on the stuck GUI thread, and does not flush
    // stdio, hence the flush above.
    std::_Exit(3);
}

void SoakWeek::finding(const std::string& text)
{
    // Past the cap a finding is still printed and counted in m_findingsCut, so run still returns
    // 1.
    if (m_findings.size() < size_t(kMaxFindingsKept))
        m_findings.push_back(text);
    else
        ++m_findingsCut;
    std::printf("FINDING: %s\n", text.c_str());
    std::fflush(stdout);
}

// ---- Set-up ----------------------------------------------------------------

bool SoakWeek::setUp()
{
    m_service = std::make_unique<testsupport::DemoService>();
    if (!m_service->started()) {
        std::printf("the demo service did not start: %s\n", qPrintable(m_service->startError()));
        return false;
    }
    // The config is installed before ShopCounter is created, so the controller it builds starts
    // with the shortened tablet intervals.
    const QString error = gui("sign-in", [this] {
        AppConfig config = appConfig();
        m_service->applyTo(config);
        // The tablet channel's intervals and time-outs, shortened so that a
        // week of drops and restarts fits in minutes. The report time-out
        // keeps its production value: a silent log host costs what it costs
        // at a shop.
        config.wsCheckIntervalMs = 250;
        config.wsWatchdogIntervalMs = 100;
        config.wsAbandonMs = 5000;
        config.wsConnectTimeoutMs = 5000;
        config.wsIoTimeoutMs = 3000;
        config.wsHeartbeatMs = 2000;
        config.wsHeartbeatTimeoutMs = 6000;
        config.httpsConnectTimeoutMs = 5000;
        config.httpsIoTimeoutMs = 5000;
        installAppConfig(config);
        m_link = std::make_unique<testsupport::TabletLink>(*m_service, kShop);
        m_counter = std::make_unique<ShopCounter>();
        return m_counter->signIn(m_service->smsCode());
    });
    if (!error.isEmpty()) {
        std::printf("the sign-in failed: %s\n", qPrintable(error));
        return false;
    }
    // Needs at least one connection and an open socket before the week starts.
    if (!waitForTablet(0, kReconnectTimeoutMs)) {
        std::printf("the tablet channel did not open after the sign-in\n");
        return false;
    }
    return true;
}

void SoakWeek::tearDown()
{
    // Everything owned by the GUI thread is closed there; the silent host and service are stopped
    // afterwards on this thread.
    gui("close", [this] {
        if (m_counter)
            m_counter->close();
        m_counter.reset();
        m_link.reset();
        m_heartbeat.stop();
    });
    if (m_silent)
        m_silent->stop();
    m_service.reset();
}

bool SoakWeek::waitForTablet(int connectionsAbove, int timeoutMs)
{
    const auto start = Clock::now();
    while (msSince(start) < timeoutMs) {
        // The connection count is an atomic read; the GUI hand-over for the socket state happens
        // only once it has risen past connectionsAbove.
        if (m_counter->connections() > connectionsAbove
            && gui("(tablet state)", [this] { return m_counter->tabletOpen(); }))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// ---- The counter ---------------------------------------------------------------

bool SoakWeek::counterOp(const QString& phoneDigits, bool use)
{
    if (!gui("icon click", [this] { return m_counter->clickIcon(); })) {
        finding("the icon click showed no stamp screen for " + phoneDigits.toStdString());
        gui("close cross", [this] { return m_counter->backToIcon(); });
        return false;
    }
    // "010-" is there already.
    for (const QChar c : phoneDigits.mid(3))
        gui("keypad key", [this, c] { return m_counter->key(c.digitValue()); });
    gui(use ? "use mode" : "+ (2 stamps)",
        [this, use] { return m_counter->click(use ? "radio_use" : "btn_plus"); });
    gui(use ? "confirm (use)" : "confirm (save)", [this] { return m_counter->click("btn_confirm_dual"); });
    const QStringList messages = gui("(messages)", [this] { return m_counter->takeMessages(); });
    // Done is judged only by the presenter's completion message for the mode used.
    const bool done = messages.contains(use ? counter::kUseDone : counter::kSaveDone);
    // Done: the screen went back to the icon by itself. Not done: the staff
    // closes it.
    const bool shownAfter = gui("(screen state)", [this] { return m_counter->screenShown(); });
    if (done && shownAfter)
        finding("the screen stayed open after a done " + std::string(use ? "use" : "save"));
    // Called in both cases: after a done operation it only confirms the icon is back.
    if (!gui("close cross", [this] { return m_counter->backToIcon(); }))
        finding("the waiting icon did not come back after " + phoneDigits.toStdString());
    return done;
}

void SoakWeek::op(int k)
{
    // Every fifth op uses a stamp on the phone saved by the op just before: k = 9 works on phone
    // 8.
    const bool use = k % kUseEvery == kUseEvery - 1 && k > m_epochStart;
    const int target = use ? k - 1 : k;
    const bool done = counterOp(phoneOf(kWeekPrefix, target), use);
    if (use) {
        // The use is counted against the saved phone's index, so each phone has at most one save
        // and one use.
        m_doneUse[size_t(target)] += done ? 1 : 0;
        return;
    }
    m_doneSave[size_t(target)] += done ? 1 : 0;
    // Feeds search, which looks for the last phone saved since the last restart.
    if (done)
        m_lastSaved = k;
    // A restart sets m_mustSave, and only the first save after it is held to this.
    if (m_mustSave && !done) {
        ++m_afterRestartFailed;
        finding("the first save after a restart of the service failed (op " + std::to_string(k) + ")");
    }
    m_mustSave = false;
    if (m_silentOn)
        ++m_silentSaves;
}

void SoakWeek::search()
{
    // The last four digits of a member saved since the last restart (the
    // service forgets members at a restart), else of a seed member.
    const QString suffix
        = m_lastSaved >= m_epochStart ? phoneOf(kWeekPrefix, m_lastSaved).right(4) : QStringLiteral("5678");
    ++m_searches;
    if (!gui("icon click", [this] { return m_counter->clickIcon(); })) {
        finding("the icon click showed no stamp screen for a search");
        gui("close cross", [this] { return m_counter->backToIcon(); });
        return;
    }
    gui("member tab", [this] { return m_counter->click("btn_member"); });
    for (const QChar c : suffix)
        gui("keypad key", [this, c] { return m_counter->key(c.digitValue()); });
    gui("search", [this] { return m_counter->click("btn_search"); });
    const int found = gui("(found count)", [this] { return m_counter->foundCount(); });
    const QStringList messages = gui("(messages)", [this] { return m_counter->takeMessages(); });
    if (found >= 1)
        ++m_searchesFound;
    else
        finding(
            "a search for " + suffix.toStdString() + " found nothing: " + messages.join(u'|').toStdString());
    gui("close cross", [this] { return m_counter->backToIcon(); });
}

// ---- The world around the shop ---------------------------------------------------

void SoakWeek::drop()
{
    const int before = m_counter->connections();
    // connections > before - 1 means the current connection is open before the drop is asked for.
    if (!waitForTablet(before - 1, kReconnectTimeoutMs)) {
        finding("the tablet channel was not open before a drop");
        return;
    }
    const nlohmann::json reply
        = m_service->control(QStringLiteral("POST"), QStringLiteral("/control/ws"), { { "action", "drop" } });
    const long long dropped = nowNs();
    // A reply that is not an object, or reports no dropped connection, counts as a missed drop and
    // leaves no reconnect to time.
    if (!reply.is_object() || reply.value("dropped", 0) < 1) {
        ++m_dropsMissed;
        finding("the service dropped no program connection");
        return;
    }
    // Waiting for a count above before requires a new connection, not the old one still reporting
    // open.
    if (!waitForTablet(before, kReconnectTimeoutMs)) {
        finding("the tablet channel did not open again within 60 s of a drop");
        return;
    }
    // Reconnect time is from the service's reply to the program's next connected signal, in ms.
    m_reconnectMs.push_back(double(m_counter->lastConnectedNs() - dropped) / 1e6);
}

void SoakWeek::restart(int number)
{
    // The service's save log is read before the stop, since its members are forgotten at a
    // restart.
    tally();
    const int before = m_counter->connections();
    m_service->stop();
    const long long stopped = nowNs();
    // A customer at the counter while the service is away.
    ++m_downSaves;
    // This save uses the down prefix so tally counts its records apart; any done or recorded one
    // fails countsAgree.
    if (counterOp(phoneOf(kDownPrefix, number), false)) {
        ++m_downSavesDone;
        finding("a save was reported done while the service was stopped");
    }
    if (!m_service->restart()) {
        finding("the demo service did not start again: " + m_service->startError().toStdString());
        return;
    }
    if (!waitForTablet(before, kReconnectTimeoutMs)) {
        finding("the tablet channel did not open again within 60 s of a restart");
        return;
    }
    // Measured from the stop, so it includes the service's own start-up time.
    m_restartReconnectMs.push_back(double(m_counter->lastConnectedNs() - stopped) / 1e6);
    // run sets m_epochStart after this returns.
    m_mustSave = true;
}

bool SoakWeek::relay(const std::string& json, bool binary)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A send that reaches no program connection means a drop is in progress: wait for the
        // channel and try again, up to three sends.
        if (m_link->tabletSends(json, binary) >= 1)
            break;
        // Dropped just now: the program is on its way back.
        waitForTablet(m_counter->connections() - 1, kReconnectTimeoutMs);
        if (attempt == 2)
            return false;
    }
    const QString sync = QStringLiteral("soak-sync-%1").arg(++m_seq);
    // A sentinel error message with a unique text; once it is shown, the message relayed before it
    // has been read.
    const std::string sentinel = R"({"cmd":"error","msg":")" + sync.toStdString() + R"("})";
    if (m_link->tabletSends(sentinel, false) < 1)
        return false;
    const auto start = Clock::now();
    QStringList shown;
    while (!shown.contains(sync)) {
        if (msSince(start) > kReconnectTimeoutMs)
            return false;
        // Messages are gathered across polls, 1 ms apart, for up to 60 s.
        shown += gui("(messages)", [this] { return m_counter->takeMessages(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ++m_syncs;
    // Anything shown besides the sentinel came from the malformed message.
    shown.removeAll(sync);
    if (!shown.isEmpty())
        finding("a malformed tablet message showed: " + shown.join(u'|').toStdString());
    if (gui("(screen state)", [this] { return m_counter->screenShown(); }))
        finding("a malformed tablet message opened the stamp screen");
    return true;
}

void SoakWeek::malformed(int number)
{
    static const std::vector<Shape> shapes = malformedShapes();
    // With 14 shapes, number 15 sends the second one, "{}".
    const Shape& shape = shapes[size_t(number) % shapes.size()];
    if (relay(shape.json, shape.binary))
        ++m_malformedSent;
    else
        finding("a malformed tablet message was not relayed, or the program did not read on after it");
}

void SoakWeek::startSilentLogHost()
{
    m_silent = std::make_unique<testsupport::SilentLogHost>();
    if (!m_silent->start()) {
        finding("no port for the silent log host");
        m_silent.reset();
        return;
    }
    // Reports now go to the silent host; the heartbeat phase keeps GUI gaps in this window apart
    // from the rest.
    gui("(report address)", [this] { m_counter->setReportUrl(m_silent->url()); });
    m_heartbeat.setPhase(UiHeartbeat::SilentLogHost);
    m_silentOn = true;
    m_silentStart = Clock::now();
    // A default time point makes the first tick raise a report at once.
    m_silentLastRaise = Clock::time_point();
}

void SoakWeek::tickSilentLogHost()
{
    if (!m_silentOn)
        return;
    // Ends after silentSeconds; the check runs once per op, so the end falls on the first tick
    // past it.
    if (msSince(m_silentStart) >= m_counts.silentSeconds * 1000.0) {
        endSilentLogHost();
        return;
    }
    // About one report a second: a tablet message that cannot be read
    // raises an exception, and the program reports it.
    if (msSince(m_silentLastRaise) < 1000)
        return;
    m_silentLastRaise = Clock::now();
    if (relay(R"("not json")", false))
        ++m_silentReports;
}

void SoakWeek::endSilentLogHost()
{
    // Puts back the program's own report address before the host is stopped.
    gui("(report address)", [this] { m_counter->setReportUrl(ShopCounter::programReportUrl()); });
    m_heartbeat.setPhase(UiHeartbeat::Normal);
    m_silentOn = false;
    m_silentSecondsRun = msSince(m_silentStart) / 1000;
    m_silentConnections = m_silent->connections();
    m_silent->stop();
}

// ---- The week --------------------------------------------------------------------

int SoakWeek::run()
{
    const auto start = Clock::now();
    // A failed set-up still tears down whatever it had started; exit status 2.
    if (!setUp()) {
        tearDown();
        return 2;
    }
    const SoakCounts& c = m_counts;
    const int n = c.saves;
    int searches = 0, drops = 0, malformedDone = 0, restarts = 0;
    // Restarts fall evenly between the saves, never between a save and the
    // use that follows it.
    auto restartAt = [&](int j) { return (j + 1) * n / (c.restarts + 1) / kUseEvery * kUseEvery; };
    const int silentAt = n / 2 / kUseEvery * kUseEvery;
    // At least every 100 ops; with 10000 saves, 1000/100*100 gives a sample every 1000 ops.
    const int curveStep = std::max(100, n / 10 / 100 * 100);
    for (int k = 0; k < n; ++k) {
        // A while, since with few saves several restarts can round to the same k.
        while (restarts < c.restarts && restartAt(restarts) == k) {
            m_heartbeat.setDoing("a restart of the service");
            restart(restarts++);
            m_epochStart = k;
        }
        if (k == silentAt && c.silentSeconds > 0)
            startSilentLogHost();
        m_heartbeat.setDoing("a save or use");
        op(k);
        const long long due = k + 1;
        m_heartbeat.setDoing("a member search");
        // Searches due after op k are c.searches*(k+1)/n: with 2000 searches and 10000 saves, the
        // first runs after op 4. due is long long so the product cannot overflow int.
        while (searches < c.searches && searches < c.searches * due / n) {
            search();
            ++searches;
        }
        m_heartbeat.setDoing("a tablet drop");
        while (drops < c.drops && drops < c.drops * due / n) {
            drop();
            ++drops;
        }
        m_heartbeat.setDoing("a malformed tablet message");
        while (malformedDone < c.malformed && malformedDone < c.malformed * due / n)
            malformed(malformedDone++);
        m_heartbeat.setDoing("a report to the silent log host");
        tickSilentLogHost();
        // The baseline after op 100, or the last op when there are fewer, so start-up allocations
        // stay out of the growth.
        if (k + 1 == std::min(100, n)) {
            m_rss100Kb = rssKb();
            m_heap100Kb = heapInUseKb();
        }
        if ((k + 1) % curveStep == 0)
            m_rssCurve.push_back({ k + 1, rssKb(), heapInUseKb() });
    }
    m_rssEndKb = rssKb();
    m_heapEndKb = heapInUseKb();
    // A short week ends before the silent host's time is up.
    while (m_silentOn) {
        tickSilentLogHost();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The last tally reads what the service holds since the last restart.
    tally();
    tearDown();
    m_seconds = msSince(start) / 1000;
    report();
    // Exit 0 only when every count agrees and no finding was made, kept or cut.
    return countsAgree() && m_findings.empty() && m_findingsCut == 0 ? 0 : 1;
}
