/*
 * Turns are counted and deferred work is queued, both shared by every caller. Work is queued only
 * while the count is above zero. The end of the outermost turn posts one zero-time drain, which
 * runs the queue from the event loop.
 */
#include "TabletGate.h"

#include <QCoreApplication>
#include <QList>
#include <QTimer>

#include <cstring>

namespace tablet {

namespace {

    struct Waiting {
        const char* key;
        std::function<void()> work;
    };

    int g_depth = 0;
    QList<Waiting> g_waiting;
    bool g_drainPosted = false;

    void drain()
    {
        g_drainPosted = false;
        // The depth is checked before each piece, so while a turn is held again the rest stays
        // queued for the drain posted when that turn ends.
        while (g_depth == 0 && !g_waiting.isEmpty()) {
            const Waiting next = g_waiting.takeFirst();
            next.work();
        }
    }

    void postDrain()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (g_drainPosted || g_waiting.isEmpty() || !app)
            return;
        g_drainPosted = true;
        // Not from inside the ending turn's caller: from the event loop.
        QTimer::singleShot(0, app, drain);
    }

} // namespace

Turn::Turn() { ++g_depth; }

Turn::~Turn()
{
    if (--g_depth == 0)
        postDrain();
}

bool busy() { return g_depth > 0; }

bool deferWhileBusy(const char* key, std::function<void()> work)
{
    if (g_depth == 0)
        return false;
    // Example: two Timer_conn ticks inside one turn leave one piece queued; a null or empty key
    // never merges.
    if (key && *key) {
        for (const Waiting& w : g_waiting) {
            if (w.key && std::strcmp(w.key, key) == 0)
                return true;
        }
    }
    g_waiting.append({ key, std::move(work) });
    return true;
}

} // namespace tablet
