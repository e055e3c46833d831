#include "Platform.h"

#include <QMutex>
#include <QSaveFile>

namespace platform {

namespace {
    QMutex g_rootMutex;
    QString g_rootOverride;
    std::function<void(const QString&)> g_debugHook;
} // namespace

QString appDataRootDefault(); // per-OS file
void debugOutputNative(const QString& text); // per-OS file
bool syncFileHandle(int handle); // per-OS file

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Unbuffered, so that a write failing for want of space is seen here:
    // the commit below would otherwise rename an incomplete file over the
    // real one, since it does not check the flush of buffered bytes.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        && file.write(bytes) == bytes.size() && file.flush() && syncFileHandle(file.handle());
    if (!written) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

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
