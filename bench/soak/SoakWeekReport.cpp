// The week's counts and figures: what the service recorded, and the report.
#include "SoakWeek.h"

#include "base/AppConfig.h"
#include "base/TextHelpers.h"
#include "support/DemoService.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

using namespace soak;

namespace {

// A text member of the service's state; empty when it is not one.
std::string textAt(const nlohmann::json& object, const char* name)
{
    // Missing or non-string members give an empty string, which matches no shop id, phone prefix
    // or content below.
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double median(std::vector<double> values)
{
    // Zero for an empty list, so a run with no drops reports 0 ms.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // Takes a copy to sort: {3,1,2} gives 2, and {4,1,3,2} gives (2+3)/2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double longest(const std::vector<double>& values)
{
    // Zero when empty, as median.
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace

void SoakWeek::tally()
{
    // Adds to the recorded counts rather than resetting them: each call reads the save log the
    // service holds at that moment, and it is called before each restart and once at the end.
    const nlohmann::json state = m_service->control(QStringLiteral("GET"), QStringLiteral("/control/state"));
    // An unreadable state is a finding, and that epoch's records go uncounted, so countsAgree then
    // fails for its done operations.
    if (!state.is_object()) {
        finding("the service's state could not be read before a restart");
        return;
    }
    const auto shops = state.find("shops");
    // A state with no shops array returns without a finding.
    if (shops == state.end() || !shops->is_array())
        return;
    for (const auto& shop : *shops) {
        const auto log = shop.find("save_log");
        // Only shop kShop's entries are read, and only when its save_log is an array.
        if (textAt(shop, "id") != kShop.toStdString() || log == shop.end() || !log->is_array())
            continue;
        for (const auto& entry : *log) {
            const QString phone = DigitsOnly(QString::fromStdString(textAt(entry, "member_phone")));
            // An entry whose content equals this literal counts as a save; any other content
            // counts as a use.
            const bool save = textAt(entry, "content") == "적립";
            // Down-prefix phones are counted whether save or use, before the index is parsed.
            if (phone.startsWith(kDownPrefix)) {
                ++m_downSavesRecorded;
                continue;
            }
            bool ok = false;
            // "01020000042".mid(4) is "0000042", giving k = 42; phones with other prefixes, or
            // indices outside the week, are skipped.
            const int k = phone.startsWith(kWeekPrefix) ? phone.mid(4).toInt(&ok) : -1;
            if (!ok || k < 0 || k >= m_counts.saves)
                continue;
            std::uint8_t& count = (save ? m_recordedSave : m_recordedUse)[size_t(k)];
            // Saturates at 255 so a phone recorded many times cannot wrap to a small count.
            count = std::uint8_t(std::min(count + 1, 255));
        }
    }
}

bool SoakWeek::countsAgree() const
{
    for (size_t k = 0; k < m_doneSave.size(); ++k) {
        // A phone agrees only when the program's done counts equal the service's and neither side
        // recorded it more than once.
        if (m_doneSave[k] != m_recordedSave[k] || m_doneUse[k] != m_recordedUse[k] || m_recordedSave[k] > 1
            || m_recordedUse[k] > 1)
            return false;
    }
    // And no save tried while the service was stopped may be done or recorded.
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
    // Phones recorded more than once, shown apart because sum alone cannot tell them from extra
    // phones.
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
    std::printf("malformed tablet messages relayed and read past: %d (reads confirmed: %d)\n",
        m_malformedSent, m_syncs);

    std::printf("\n-- memory (VmRSS of the whole process) --\n");
    // Growth is taken from the op-100 baseline, not from start-up.
    std::printf("at %d operations: %.2f MiB; at %d: %.2f MiB; growth %.2f MiB\n",
        std::min(100, m_counts.saves), m_rss100Kb / 1024.0, m_counts.saves, m_rssEndKb / 1024.0,
        (m_rssEndKb - m_rss100Kb) / 1024.0);
    std::printf("heap in use (malloc, every arena): %.2f MiB, then %.2f MiB; growth %.2f MiB\n",
        m_heap100Kb / 1024.0, m_heapEndKb / 1024.0, (m_heapEndKb - m_heap100Kb) / 1024.0);
    std::printf("by operations (RSS / heap in use, MiB):");
    for (const Sample& sample : m_rssCurve)
        std::printf(" %d: %.2f / %.2f", sample.ops, sample.rssKb / 1024.0, sample.heapKb / 1024.0);
    std::printf("\n");

    std::printf("\n-- tablet reconnects --\n");
    std::printf("after a drop (%zu): median %.1f ms, max %.1f ms; drops the service could not make: %d\n",
        m_reconnectMs.size(), median(m_reconnectMs), longest(m_reconnectMs), m_dropsMissed);
    std::printf("after a restart, from the stop (%zu): median %.1f ms, max %.1f ms\n",
        m_restartReconnectMs.size(), median(m_restartReconnectMs), longest(m_restartReconnectMs));

    std::printf("\n-- log files --\n");
    qint64 total = 0;
    // Every file in the program's log folder, by name; the per-op figure divides their total size
    // by the saves.
    for (const QFileInfo& f : QDir(logFolder()).entryInfoList(QDir::Files, QDir::Name)) {
        std::printf("%s: %.2f MiB (%lld bytes)\n", qPrintable(f.fileName()), f.size() / 1048576.0, f.size());
        total += f.size();
    }
    std::printf("per counter operation: %.0f bytes (all lines of the run)\n",
        m_counts.saves > 0 ? double(total) / m_counts.saves : 0.0);

    std::printf("\n-- the GUI thread --\n");
    // Heartbeat gaps are kept per phase, so the silent log host's gaps are reported apart.
    const UiHeartbeat::Figures all = m_heartbeat.figures(UiHeartbeat::Normal);
    const UiHeartbeat::Figures silent = m_heartbeat.figures(UiHeartbeat::SilentLogHost);
    std::printf("heartbeat every %d ms; longest gap: %.1f ms outside the silent-log-host phase (gaps over "
                "100 ms: %d), %.1f ms during it (over 100 ms: %d)\n",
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
    // The memory goal: at most 2 MiB RSS growth between the op-100 baseline and the end.
    std::printf("RSS growth <= 2 MiB from 100 to %d operations: %s (%.2f MiB; heap in use %+.2f MiB)\n",
        m_counts.saves, growthMiB <= 2 ? "met" : "NOT met", growthMiB, (m_heapEndKb - m_heap100Kb) / 1024.0);
    std::printf("every save and use counted once on both sides: %s\n", countsAgree() ? "met" : "NOT met");
    // Only gaps during the silent-log-host phase count toward this goal.
    std::printf(
        "UI thread never blocked > 100 ms by a report: %s (longest gap with the log host silent: %.1f "
        "ms)\n",
        silent.over100Ms == 0 ? "met" : "NOT met", silent.longestMs);
    if (!m_findings.empty()) {
        // The total includes the findings past the cap, which were printed but not kept.
        std::printf("\nfindings: %zu%s\n", m_findings.size() + size_t(m_findingsCut),
            m_findingsCut ? " (the first ones above)" : "");
    }
    std::fflush(stdout);
}
