#pragma once
// How long the GUI thread went without turning its event loop: a timer on
// that thread ticks every few milliseconds and keeps the longest gap between
// two ticks, per phase of the run (the phase is set from any thread).
#include <QObject>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>

class UiHeartbeat : public QObject {
public:
    enum Phase { Normal = 0, SilentLogHost = 1, PhaseCount = 2 };

    explicit UiHeartbeat(int intervalMs, QObject* parent = nullptr);
    // Starts ticking (GUI thread).
    void start();
    void stop();
    // The phase the next gaps count for.
    void setPhase(Phase phase) { m_phase.store(phase); }
    // What the run is doing (a text that lives as long as the heartbeat):
    // kept with the longest gaps, to tell where they came from.
    void setDoing(const char* what) { m_doing.store(what); }

    struct Figures {
        double longestMs = 0; // longest gap between two ticks
        int over100Ms = 0; // gaps longer than 100 ms
        long long ticks = 0;
    };
    // Read after stop() (or from the GUI thread).
    Figures figures(Phase phase) const { return m_figures[phase]; }
    struct Gap {
        double ms = 0;
        double endSeconds = 0; // since start()
        const char* doing = nullptr;
    };
    static constexpr size_t kTopGaps = 6;
    // The longest gaps of the whole run, longest first.
    const std::array<Gap, kTopGaps>& topGaps() const { return m_top; }
    int intervalMs() const { return m_timer.interval(); }

private:
    void tick();

    QTimer m_timer;
    std::chrono::steady_clock::time_point m_start, m_last;
    std::atomic<int> m_phase { Normal };
    std::atomic<const char*> m_doing { nullptr };
    std::array<Figures, PhaseCount> m_figures {};
    std::array<Gap, kTopGaps> m_top {};
};
