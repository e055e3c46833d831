#include "SoakWeek.h"

#include "ShopCounter.h"
#include "SilentLogHost.h"

#include "base/AppConfig.h"
#include "base/TextHelpers.h"
#include "logic/CounterChecks.h"
#include "support/DemoService.h"
#include "support/TabletLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <type_traits>

namespace {

using Clock = std::chrono::steady_clock;

const QString kShop = QStringLiteral("1001");
// Phones of the week: 010-2nnn-nnnn for op n; 010-3nnn-nnnn for the saves
// tried while the service is down.
const QString kWeekPrefix = QStringLiteral("0102");
const QString kDownPrefix = QStringLiteral("0103");
constexpr int kUseEvery = 5; // every fifth op uses a stamp of the save before it
constexpr auto kGuiTimeout = std::chrono::seconds(120);
constexpr int kReconnectTimeoutMs = 60000;
constexpr int kMaxFindingsKept = 40;

QString phoneOf(const QString& prefix, int n) { return prefix + QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0')); }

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
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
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

// A text member of the service's state; empty when it is not one.
std::string textAt(const nlohmann::json& object, const char* name)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double longest(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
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
    QMetaObject::invokeMethod(
        m_gui,
        [&] {
            const auto start = Clock::now();
            if constexpr (std::is_void_v<R>) {
                f();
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
    std::_Exit(3);
}

void SoakWeek::finding(const std::string& text)
{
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
    if (!waitForTablet(0, kReconnectTimeoutMs)) {
        std::printf("the tablet channel did not open after the sign-in\n");
        return false;
    }
    return true;
}

void SoakWeek::tearDown()
{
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
        if (m_counter->connections() > connectionsAbove && gui("(tablet state)", [this] {
                return m_counter->tabletOpen();
            }))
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
    const bool done = messages.contains(use ? counter::kUseDone : counter::kSaveDone);
    // Done: the screen went back to the icon by itself. Not done: the staff
    // closes it.
    const bool shownAfter = gui("(screen state)", [this] { return m_counter->screenShown(); });
    if (done && shownAfter)
        finding("the screen stayed open after a done " + std::string(use ? "use" : "save"));
    if (!gui("close cross", [this] { return m_counter->backToIcon(); }))
        finding("the waiting icon did not come back after " + phoneDigits.toStdString());
    return done;
}

void SoakWeek::op(int k)
{
    const bool use = k % kUseEvery == kUseEvery - 1 && k > m_epochStart;
    const int target = use ? k - 1 : k;
    const bool done = counterOp(phoneOf(kWeekPrefix, target), use);
    if (use) {
        m_doneUse[size_t(target)] += done ? 1 : 0;
        return;
    }
    m_doneSave[size_t(target)] += done ? 1 : 0;
    if (done)
        m_lastSaved = k;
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
    const QString suffix = m_lastSaved >= m_epochStart ? phoneOf(kWeekPrefix, m_lastSaved).right(4)
                                                       : QStringLiteral("5678");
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
        finding("a search for " + suffix.toStdString() + " found nothing: " + messages.join(u'|').toStdString());
    gui("close cross", [this] { return m_counter->backToIcon(); });
}

// ---- The world around the shop ---------------------------------------------------

void SoakWeek::drop()
{
    const int before = m_counter->connections();
    if (!waitForTablet(before - 1, kReconnectTimeoutMs)) {
        finding("the tablet channel was not open before a drop");
        return;
    }
    const nlohmann::json reply
        = m_service->control(QStringLiteral("POST"), QStringLiteral("/control/ws"), { { "action", "drop" } });
    const long long dropped = nowNs();
    if (!reply.is_object() || reply.value("dropped", 0) < 1) {
        ++m_dropsMissed;
        finding("the service dropped no program connection");
        return;
    }
    if (!waitForTablet(before, kReconnectTimeoutMs)) {
        finding("the tablet channel did not open again within 60 s of a drop");
        return;
    }
    m_reconnectMs.push_back(double(m_counter->lastConnectedNs() - dropped) / 1e6);
}

void SoakWeek::restart(int number)
{
    tally();
    const int before = m_counter->connections();
    m_service->stop();
    const long long stopped = nowNs();
    // A customer at the counter while the service is away.
    ++m_downSaves;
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
    m_restartReconnectMs.push_back(double(m_counter->lastConnectedNs() - stopped) / 1e6);
    m_mustSave = true;
}

bool SoakWeek::relay(const std::string& json, bool binary)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_link->tabletSends(json, binary) >= 1)
            break;
        // Dropped just now: the program is on its way back.
        waitForTablet(m_counter->connections() - 1, kReconnectTimeoutMs);
        if (attempt == 2)
            return false;
    }
    const QString sync = QStringLiteral("soak-sync-%1").arg(++m_seq);
    const std::string sentinel = R"({"cmd":"error","msg":")" + sync.toStdString() + R"("})";
    if (m_link->tabletSends(sentinel, false) < 1)
        return false;
    const auto start = Clock::now();
    QStringList shown;
    while (!shown.contains(sync)) {
        if (msSince(start) > kReconnectTimeoutMs)
            return false;
        shown += gui("(messages)", [this] { return m_counter->takeMessages(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ++m_syncs;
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
    const Shape& shape = shapes[size_t(number) % shapes.size()];
    if (relay(shape.json, shape.binary))
        ++m_malformedSent;
    else
        finding("a malformed tablet message was not relayed, or the program did not read on after it");
}

void SoakWeek::startSilentLogHost()
{
    m_silent = std::make_unique<SilentLogHost>();
    if (!m_silent->start()) {
        finding("no port for the silent log host");
        m_silent.reset();
        return;
    }
    gui("(report address)", [this] { m_counter->setReportUrl(m_silent->url()); });
    m_heartbeat.setPhase(UiHeartbeat::SilentLogHost);
    m_silentOn = true;
    m_silentStart = Clock::now();
    m_silentLastRaise = Clock::time_point();
}

void SoakWeek::tickSilentLogHost()
{
    if (!m_silentOn)
        return;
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
    gui("(report address)", [this] { m_counter->setReportUrl(ShopCounter::programReportUrl()); });
    m_heartbeat.setPhase(UiHeartbeat::Normal);
    m_silentOn = false;
    m_silentSecondsRun = msSince(m_silentStart) / 1000;
    m_silentConnections = m_silent->connections();
    m_silent->stop();
}

void SoakWeek::tally()
{
    const nlohmann::json state = m_service->control(QStringLiteral("GET"), QStringLiteral("/control/state"));
    if (!state.is_object()) {
        finding("the service's state could not be read before a restart");
        return;
    }
    const auto shops = state.find("shops");
    if (shops == state.end() || !shops->is_array())
        return;
    for (const auto& shop : *shops) {
        const auto log = shop.find("save_log");
        if (textAt(shop, "id") != kShop.toStdString() || log == shop.end() || !log->is_array())
            continue;
        for (const auto& entry : *log) {
            const QString phone = DigitsOnly(QString::fromStdString(textAt(entry, "member_phone")));
            const bool save = textAt(entry, "content") == "적립";
            if (phone.startsWith(kDownPrefix)) {
                ++m_downSavesRecorded;
                continue;
            }
            bool ok = false;
            const int k = phone.startsWith(kWeekPrefix) ? phone.mid(4).toInt(&ok) : -1;
            if (!ok || k < 0 || k >= m_counts.saves)
                continue;
            std::uint8_t& count = (save ? m_recordedSave : m_recordedUse)[size_t(k)];
            count = std::uint8_t(std::min(count + 1, 255));
        }
    }
}

// ---- The week --------------------------------------------------------------------

int SoakWeek::run()
{
    const auto start = Clock::now();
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
    const int curveStep = std::max(100, n / 10 / 100 * 100);
    for (int k = 0; k < n; ++k) {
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
        if (k + 1 == std::min(100, n))
            m_rss100Kb = rssKb();
        if ((k + 1) % curveStep == 0)
            m_rssCurve.emplace_back(k + 1, rssKb());
    }
    m_rssEndKb = rssKb();
    // A short week ends before the silent host's time is up.
    while (m_silentOn) {
        tickSilentLogHost();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    tally();
    tearDown();
    m_seconds = msSince(start) / 1000;
    report();
    return countsAgree() && m_findings.empty() && m_findingsCut == 0 ? 0 : 1;
}

bool SoakWeek::countsAgree() const
{
    for (size_t k = 0; k < m_doneSave.size(); ++k) {
        if (m_doneSave[k] != m_recordedSave[k] || m_doneUse[k] != m_recordedUse[k] || m_recordedSave[k] > 1
            || m_recordedUse[k] > 1)
            return false;
    }
    return m_downSavesDone == 0 && m_downSavesRecorded == 0;
}

void SoakWeek::report() const
{
    auto sum = [](const std::vector<std::uint8_t>& v) {
        long total = 0;
        for (const std::uint8_t x : v)
            total += x;
        return total;
    };
    auto twice = [](const std::vector<std::uint8_t>& v) {
        return std::count_if(v.begin(), v.end(), [](std::uint8_t x) { return x > 1; });
    };
    std::printf("\n== soak: a shop's week ==\n");
    std::printf("ran %.1f s: %d counter operations (every %dth a use), %d searches, %d drops, %d restarts, "
                "%d malformed tablet messages, silent log host %d s\n",
        m_seconds, m_counts.saves, kUseEvery, m_counts.searches, m_counts.drops, m_counts.restarts,
        m_counts.malformed, m_counts.silentSeconds);

    std::printf("\n-- counts (program said done / service recorded) --\n");
    std::printf("saves: %ld / %ld (recorded twice: %ld)\n", sum(m_doneSave), sum(m_recordedSave),
        long(twice(m_recordedSave)));
    std::printf("uses:  %ld / %ld (recorded twice: %ld)\n", sum(m_doneUse), sum(m_recordedUse),
        long(twice(m_recordedUse)));
    long differ = 0;
    for (size_t k = 0; k < m_doneSave.size(); ++k)
        differ += (m_doneSave[k] != m_recordedSave[k] || m_doneUse[k] != m_recordedUse[k]) ? 1 : 0;
    std::printf("phones whose counts differ: %ld\n", differ);
    std::printf("saves tried while the service was stopped: %d, said done %d, recorded %d\n", m_downSaves,
        m_downSavesDone, m_downSavesRecorded);
    std::printf("first saves after a restart that failed: %d\n", m_afterRestartFailed);
    std::printf("searches: %d, found the member: %d\n", m_searches, m_searchesFound);
    std::printf("malformed tablet messages relayed and read past: %d (reads confirmed: %d)\n", m_malformedSent,
        m_syncs);

    std::printf("\n-- memory (VmRSS of the whole process) --\n");
    std::printf("at %d operations: %.2f MiB; at %d: %.2f MiB; growth %.2f MiB\n", std::min(100, m_counts.saves),
        m_rss100Kb / 1024.0, m_counts.saves, m_rssEndKb / 1024.0, (m_rssEndKb - m_rss100Kb) / 1024.0);
    if (!m_rssCurve.empty()) {
        std::printf("by operations:");
        for (const auto& [ops, kb] : m_rssCurve)
            std::printf(" %d: %.2f", ops, kb / 1024.0);
        std::printf(" MiB\n");
    }

    std::printf("\n-- tablet reconnects --\n");
    std::printf("after a drop (%zu): median %.1f ms, max %.1f ms; drops the service could not make: %d\n",
        m_reconnectMs.size(), median(m_reconnectMs), longest(m_reconnectMs), m_dropsMissed);
    std::printf("after a restart, from the stop (%zu): median %.1f ms, max %.1f ms\n",
        m_restartReconnectMs.size(), median(m_restartReconnectMs), longest(m_restartReconnectMs));

    std::printf("\n-- log files --\n");
    qint64 total = 0;
    for (const QFileInfo& f : QDir(logFolder()).entryInfoList(QDir::Files, QDir::Name)) {
        std::printf("%s: %.2f MiB (%lld bytes)\n", qPrintable(f.fileName()), f.size() / 1048576.0, f.size());
        total += f.size();
    }
    std::printf("per counter operation: %.0f bytes (all lines of the run)\n",
        m_counts.saves > 0 ? double(total) / m_counts.saves : 0.0);

    std::printf("\n-- the GUI thread --\n");
    const UiHeartbeat::Figures all = m_heartbeat.figures(UiHeartbeat::Normal);
    const UiHeartbeat::Figures silent = m_heartbeat.figures(UiHeartbeat::SilentLogHost);
    std::printf("heartbeat every %d ms; longest gap: %.1f ms outside the silent-log-host phase (%d gaps over "
                "100 ms), %.1f ms during it (%d over 100 ms)\n",
        m_heartbeat.intervalMs(), all.longestMs, all.over100Ms, silent.longestMs, silent.over100Ms);
    std::printf("longest gaps (ms, at s, while the run was doing):\n");
    for (const UiHeartbeat::Gap& g : m_heartbeat.topGaps()) {
        if (g.ms > 0)
            std::printf("  %9.1f %8.1f  %s\n", g.ms, g.endSeconds, g.doing ? g.doing : "the sign-in");
    }
    std::printf("silent log host: %.1f s, %d reports raised, %d posts reached it, %d saves meanwhile\n",
        m_silentSecondsRun, m_silentReports, m_silentConnections, m_silentSaves);
    std::printf("actions handed to the GUI thread (count, mean ms, longest ms):\n");
    {
        std::lock_guard lock(m_actionsMutex);
        for (const auto& [label, a] : m_actions)
            std::printf("  %-18s %8ld %9.2f %9.1f\n", label.c_str(), a.count, a.totalMs / double(a.count),
                a.longestMs);
    }

    std::printf("\n-- goals --\n");
    const double growthMiB = (m_rssEndKb - m_rss100Kb) / 1024.0;
    std::printf("RSS growth <= 2 MiB from 100 to %d operations: %s (%.2f MiB)\n", m_counts.saves,
        growthMiB <= 2 ? "met" : "NOT met", growthMiB);
    std::printf("every save and use counted once on both sides: %s\n", countsAgree() ? "met" : "NOT met");
    std::printf("UI thread never blocked > 100 ms by a report: %s (longest gap with the log host silent: %.1f "
                "ms)\n",
        silent.over100Ms == 0 ? "met" : "NOT met", silent.longestMs);
    if (!m_findings.empty()) {
        std::printf("\nfindings: %zu%s\n", m_findings.size() + size_t(m_findingsCut),
            m_findingsCut ? " (the first ones above)" : "");
    }
    std::fflush(stdout);
}
