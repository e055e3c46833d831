#pragma once
// How the latency benchmark tells the time of "the frame that shows the
// answer" and the time spent on the network.
//
// Painted: the application object sees every event the program gets. A
// widget's paint event is sent from inside the repaint of its window (an
// expose event or an update request to the top-level window), which paints
// every dirty widget and then flushes the window's backing store. The frame
// is done when the event that delivered the watched paint returns: its
// paint events have run and the backing store has been flushed. A paint
// counts only when `painted` accepts the widget and `ready` holds (the box
// shows the new digit, the grid holds its rows), so that an earlier frame
// of the same widget is never taken for the answer.
//
// Network: the benchmark is linked with the program's one HTTP exchange
// wrapped (ld --wrap), which notes when each exchange starts and ends.
#include "ui/PunchlyApplication.h"

#include <QWidget>
#include <cstdint>
#include <functional>

namespace latency {

using Nanos = std::int64_t;
Nanos now();

// The exchanges since the last reset(): first start, last end, time inside.
struct NetClock {
    int calls = 0;
    Nanos firstStart = 0;
    Nanos lastEnd = 0;
    Nanos inside = 0;
    void reset() { *this = {}; }
};
NetClock& net();

class ProbeApplication : public TPunchlyApplication {
public:
    using TPunchlyApplication::TPunchlyApplication;

    // Watches for the frame: a paint of a widget `painted` accepts while
    // `ready` holds. `then` runs (at the next turn of the event loop) once
    // the frame is done, to close a modal window for instance.
    void watch(
        std::function<bool(QWidget*)> painted, std::function<bool()> ready, std::function<void()> then = {});
    // Runs the event loop until the frame is done or `timeoutMs` passed.
    bool waitFrame(int timeoutMs = 10000);
    bool frameDone() const { return m_doneAt != 0; }
    // When the frame was done (0 while it is not).
    Nanos doneAt() const { return m_doneAt; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    std::function<bool(QWidget*)> m_painted;
    std::function<bool()> m_ready;
    std::function<void()> m_then;
    bool m_watching = false;
    int m_depth = 0;
    // Depth of the event whose return ends the frame; -1 before the paint.
    int m_frameDepth = -1;
    Nanos m_doneAt = 0;
};

ProbeApplication& probe();

// `w` is `name`'d widget or lies inside one.
bool within(const QWidget* w, const char* name);

} // namespace latency
