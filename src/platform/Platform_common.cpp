/*
 * Keeps the data-root override and the debug-output hook, both guarded by one mutex, and falls
 * back to the per-OS default root and native debug channel when they are unset.
 */
#include "Platform.h"

#include <QMutex>

namespace platform {

namespace {
    QMutex g_rootMutex;
    QString g_rootOverride;
    std::function<void(const QString&)> g_debugHook;
} // namespace

QString appDataRootDefault(); // per-OS file
void debugOutputNative(const QString& text); // per-OS file

void setDebugOutputHook(std::function<void(const QString&)> hook)
{
    QMutexLocker lock(&g_rootMutex);
    g_debugHook = std::move(hook);
}

void debugOutput(const QString& text)
{
    std::function<void(const QString&)> hook;
    {
        QMutexLocker lock(&g_rootMutex);
        // Copied under the lock and called outside it, so a hook that calls setDebugOutputHook
        // does not deadlock on the same mutex.
        hook = g_debugHook;
    }
    if (hook)
        hook(text);
    else
        debugOutputNative(text);
}

void setAppDataRootOverride(const QString& root)
{
    QMutexLocker lock(&g_rootMutex);
    g_rootOverride = root;
}

QString appDataRoot()
{
    {
        QMutexLocker lock(&g_rootMutex);
        if (!g_rootOverride.isEmpty())
            return g_rootOverride;
    }
    return appDataRootDefault();
}

} // namespace platform
