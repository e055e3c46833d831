/*
 * Provides the benchmark's clock and frame detection. notify tracks how deeply events are nested;
 * while a watch is armed, the first accepted paint records the depth of the event that carries it.
 * The frame's time is taken when that enclosing event returns. The linker wrap at the end adds
 * each HTTP exchange's timing to the shared NetClock. probe() assumes the application object was
 * created as a ProbeApplication.
 */
#include "FrameProbe.h"

#include "service/HttpExchange.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <chrono>

namespace latency {

Nanos now()
{
    // A steady clock is used so intervals never jump when the wall clock is changed.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

NetClock& net()
{
    static NetClock clock;
    return clock;
}

// The cast is not checked. It holds only when the process's application is a ProbeApplication.
ProbeApplication& probe() { return *static_cast<ProbeApplication*>(QCoreApplication::instance()); }

bool within(const QWidget* w, const char* name)
{
    for (; w; w = w->parentWidget()) {
        if (w->objectName() == QLatin1String(name))
            return true;
    }
    return false;
}

void ProbeApplication::watch(
    std::function<bool(QWidget*)> painted, std::function<bool()> ready, std::function<void()> then)
{
    m_painted = std::move(painted);
    m_ready = std::move(ready);
    m_then = std::move(then);
    // Every watch starts from cleared state, so a result from an earlier watch never carries over.
    m_frameDepth = -1;
    m_doneAt = 0;
    m_watching = true;
}

bool ProbeApplication::waitFrame(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!frameDone() && t.elapsed() < timeoutMs)
        processEvents(QEventLoop::AllEvents, 10);
    // Watching ends even on time-out, so a late paint cannot set doneAt for a step already given
    // up.
    m_watching = false;
    return frameDone();
}

bool ProbeApplication::notify(QObject* receiver, QEvent* event)
{
    // The level is taken before dispatch, so events sent from inside this one get higher levels.
    const int level = ++m_depth;
    const QEvent::Type type = event->type();
    const bool result = TPunchlyApplication::notify(receiver, event);
    --m_depth;
    if (!m_watching)
        return result;
    if (m_frameDepth < 0) {
        if (type == QEvent::Paint && receiver->isWidgetType() && m_painted(static_cast<QWidget*>(receiver))
            && m_ready())
            m_frameDepth = level - 1;
        if (m_frameDepth != 0)
            return result;
    } else if (level != m_frameDepth) {
        return result;
    }
    // The repaint that delivered the paint has flushed the window.
    m_doneAt = now();
    m_watching = false;
    if (m_then)
        QTimer::singleShot(0, this, std::exchange(m_then, {}));
    return result;
}

} // namespace latency

// The program's one HTTP exchange, timed (the benchmark links with
// --wrap for its mangled name).
extern "C" HttpExchangeResult __real__Z12httpExchangeRK19HttpExchangeRequest(const HttpExchangeRequest&);
extern "C" HttpExchangeResult __wrap__Z12httpExchangeRK19HttpExchangeRequest(const HttpExchangeRequest& r)
{
    latency::NetClock& clock = latency::net();
    const latency::Nanos start = latency::now();
    // Only the first exchange since the reset sets firstStart. lastEnd follows every call, and
    // inside adds up each call's own duration, so overlapping calls are counted twice.
    if (clock.calls++ == 0)
        clock.firstStart = start;
    HttpExchangeResult result = __real__Z12httpExchangeRK19HttpExchangeRequest(r);
    clock.lastEnd = latency::now();
    clock.inside += clock.lastEnd - start;
    return result;
}
