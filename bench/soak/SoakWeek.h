#pragma once
// A shop's week in minutes. The program's own controller and screens run on
// the GUI thread against the demo service (its binary, on loopback); this
// week runs on a thread of its own, as the staff's hands and the world
// around the shop: it clicks through the counter screens (each click handed
// to the GUI thread and waited for), restarts the service, drops the tablet
// connection from the service's side, relays malformed tablet messages and
// turns the log host silent for a while. It then compares what the program
// said was done with what the service recorded, and prints the figures.
#include "UiHeartbeat.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QObject;
class ShopCounter;
namespace testsupport {
class SilentLogHost;
}

namespace testsupport {
class DemoService;
class TabletLink;
} // namespace testsupport

namespace soak {
inline const QString kShop = QStringLiteral("1001");
// Phones of the week: 010-2nnn-nnnn for operation n; 010-3nnn-nnnn for the
// saves tried while the service is stopped.
inline const QString kWeekPrefix = QStringLiteral("0102");
inline const QString kDownPrefix = QStringLiteral("0103");
// Every fifth operation uses a stamp of the save before it.
constexpr int kUseEvery = 5;
} // namespace soak

struct SoakCounts {
    int saves = 10000; // counter operations; every fifth a use
    int searches = 2000;
    int drops = 100;
    int restarts = 10;
    int malformed = 500;
    int silentSeconds = 60;
};

class SoakWeek {
public:
    // `gui` lives on the GUI thread; `heartbeat` ticks there.
    SoakWeek(const SoakCounts& counts, QObject* gui, UiHeartbeat& heartbeat);
    ~SoakWeek();
    // Runs the week and prints the figures; the process's exit status: 0,
    // 1 when the counts differ or something went wrong in the program, 2
    // when the run could not be set up.
    int run();

private:
    // Runs `f` on the GUI thread and waits for it (a hang ends the process
    // with status 3). Each call is one user action, timed under `label`.
    template <class F> auto gui(const char* label, F f);
    void noteAction(const char* label, double ms);
    [[noreturn]] void hang(const char* label) const;
    void finding(const std::string& text);

    bool setUp();
    void tearDown();
    // One save (or use) typed on the stamp screen; true when the program
    // said it was done.
    bool counterOp(const QString& phoneDigits, bool use);
    void op(int k);
    void search();
    void drop();
    void restart(int number);
    void malformed(int number);
    // Relays `json` as the shop's tablet and waits until the program has
    // read it (a message box sent after it has been shown).
    bool relay(const std::string& json, bool binary);
    bool waitForTablet(int connectionsAbove, int timeoutMs);
    void startSilentLogHost();
    void endSilentLogHost();
    void tickSilentLogHost();
    // Counts the saves and uses the service recorded (its state, before it
    // is lost at a restart).
    void tally();
    void report() const;
    bool countsAgree() const;

    SoakCounts m_counts;
    QObject* m_gui;
    UiHeartbeat& m_heartbeat;
    std::unique_ptr<testsupport::DemoService> m_service;
    std::unique_ptr<testsupport::TabletLink> m_link;
    std::unique_ptr<ShopCounter> m_counter;
    std::unique_ptr<testsupport::SilentLogHost> m_silent;

    // Per phone of the week (index k): what the program said was done and
    // what the service recorded, saves and uses apart.
    std::vector<std::uint8_t> m_doneSave, m_doneUse, m_recordedSave, m_recordedUse;
    int m_epochStart = 0; // first op since the last restart
    int m_lastSaved = -1; // last op whose save was done
    bool m_mustSave = false; // the next save follows a restart
    int m_downSavesDone = 0, m_downSavesRecorded = 0, m_downSaves = 0;
    int m_afterRestartFailed = 0;
    int m_searches = 0, m_searchesFound = 0;
    int m_malformedSent = 0, m_syncs = 0;
    std::vector<double> m_reconnectMs, m_restartReconnectMs;
    int m_dropsMissed = 0;
    long m_rss100Kb = 0, m_rssEndKb = 0, m_heap100Kb = 0, m_heapEndKb = 0;
    struct Sample {
        int ops;
        long rssKb, heapKb;
    };
    std::vector<Sample> m_rssCurve;
    int m_seq = 0; // sync messages

    bool m_silentOn = false;
    int m_silentReports = 0, m_silentSaves = 0, m_silentConnections = 0;
    std::chrono::steady_clock::time_point m_silentStart, m_silentLastRaise;
    double m_silentSecondsRun = 0;

    struct Action {
        long count = 0;
        double totalMs = 0;
        double longestMs = 0;
    };
    mutable std::mutex m_actionsMutex;
    std::map<std::string, Action> m_actions;
    std::vector<std::string> m_findings;
    int m_findingsCut = 0;
    double m_seconds = 0;
};
