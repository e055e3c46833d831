// Qt adapter of the throw hook and the fault handler on Windows
// (win32/WinFault).
#include "platform/Platform.h"

#include "WinFault.h"

#include <atomic>

namespace platform {

namespace {
    // Atomic so that forward can read the observer while setRaiseObserver replaces it.
    std::atomic<RaiseObserver> g_observer { nullptr };

    void forward(const winsys::Raised& raised)
    {
        // The observer is loaded once, so a clear between the check and the call cannot leave a
        // null to call; the acquire pairs with the release store below.
        if (const RaiseObserver observer = g_observer.load(std::memory_order_acquire)) {
            RaisedException e;
            e.type = raised.type;
            e.standard = raised.standard;
            e.address = quintptr(raised.address);
            observer(e);
        }
    }
} // namespace

void setRaiseObserver(RaiseObserver observer)
{
    // Stored before the hook is set and cleared before it is removed, so a forward running in
    // between sees null and does nothing.
    g_observer.store(observer, std::memory_order_release);
    winsys::setRaiseHook(observer ? forward : nullptr);
}

QString moduleNameOf(quintptr address) { return QString::fromStdWString(winsys::moduleNameOf(address)); }

void refreshFaultModules() { }

void installFaultHandler(const QString& logFolder, const QString& pendingFile)
{
    winsys::installFaultHandler(logFolder.toStdWString(), pendingFile.toStdWString());
}

} // namespace platform
