// Qt adapter of the single instance on Windows (win32/WinInstance): names
// the mutex, converts the strings.
#include "platform/Platform.h"

#include "WinInstance.h"

#include <QCryptographicHash>

namespace platform {

namespace {
    // The name is lockName alone, or lockName, an underscore and the first 16 hex digits (64 bits)
    // of the SHA-1 of the scope.
    std::wstring instanceName(const QString& lockName, const QString& scope)
    {
        QString name = lockName;
        if (!scope.isEmpty()) {
            const QByteArray hash
                = QCryptographicHash::hash(scope.toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
            name += QLatin1Char('_') + QString::fromLatin1(hash.left(16));
        }
        return name.toStdWString();
    }
} // namespace

bool acquireSingleInstance(
    const QString& lockName, const QString& scope, std::function<void()> onBringForward)
{
    return winsys::acquireSingleInstance(instanceName(lockName, scope), std::move(onBringForward));
}

void releaseSingleInstance() { winsys::releaseSingleInstance(); }

void allowBringForwardRequest() { winsys::allowBringForwardRequest(); }

bool startSelf(const QStringList& arguments)
{
    std::vector<std::wstring> args;
    // Each argument is converted on its own, so the list keeps its boundaries instead of being
    // joined into one string.
    for (const QString& a : arguments)
        args.push_back(a.toStdWString());
    return winsys::startSelf(args);
}

bool placeTopMost(quintptr windowId) { return winsys::placeTopMost(std::uintptr_t(windowId)); }

} // namespace platform
