/*
 * Serves the time from a test-installed function or the real clock, with one mutex guarding both.
 */
#include "Clock.h"

#include <QMutex>

namespace appclock {
namespace {
    QMutex g_mutex;
    std::function<QDateTime()> g_source;
} // namespace

QDateTime now()
{
    QMutexLocker lock(&g_mutex);
    // The source runs under the non-recursive lock, so it must not call now().
    if (g_source)
        return g_source();
    return QDateTime::currentDateTime();
}

qint64 nowSecs() { return now().toSecsSinceEpoch(); }

void setSource(std::function<QDateTime()> source)
{
    QMutexLocker lock(&g_mutex);
    g_source = std::move(source);
}

} // namespace appclock
