#include "Platform.h"

#include <QMutex>

namespace platform {

namespace {
QMutex g_rootMutex;
QString g_rootOverride;
} // namespace

QString appDataRootDefault(); // per-OS file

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

QString productVersion()
{
    return QStringLiteral(PUNCHLY_VERSION);
}

} // namespace platform
