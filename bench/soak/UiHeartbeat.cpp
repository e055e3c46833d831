/*
 * A precise Qt timer calls tick, which measures the gap since the previous tick, adds it to the
 * current phase's figures and keeps the run's longest gaps, longest first; start sets both
 * reference times before the timer first fires.
 */
#include "UiHeartbeat.h"

#include <algorithm>

UiHeartbeat::UiHeartbeat(int intervalMs, QObject* parent)
    : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &UiHeartbeat::tick);
}

void UiHeartbeat::start()
{
    m_start = m_last = std::chrono::steady_clock::now();
    m_timer.start();
}

void UiHeartbeat::stop() { m_timer.stop(); }

void UiHeartbeat::tick()
{
    const auto now = std::chrono::steady_clock::now();
    const double gapMs = std::chrono::duration<double, std::milli>(now - m_last).count();
    m_last = now;
    Figures& f = m_figures[m_phase.load()];
    ++f.ticks;
    if (gapMs > f.longestMs)
        f.longestMs = gapMs;
    if (gapMs > 100)
        ++f.over100Ms;
    // The last slot holds the shortest kept gap, so only a longer gap replaces it, and the sort
    // restores the longest-first order.
    if (gapMs <= m_top.back().ms)
        return;
    m_top.back() = { gapMs, std::chrono::duration<double>(now - m_start).count(), m_doing.load() };
    std::sort(m_top.begin(), m_top.end(), [](const Gap& a, const Gap& b) { return a.ms > b.ms; });
}
