/*
 * Delivers each event through QApplication::notify and sends any exception that escapes to one
 * shared callback; a mutex guards that callback between setExceptionEvent and notify.
 */
#include "PunchlyApplication.h"

#include <mutex>

namespace {

std::mutex g_handlerMutex;
TPunchlyApplication::ExceptionEvent g_handler;

} // namespace

TPunchlyApplication::TPunchlyApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

void TPunchlyApplication::setExceptionEvent(ExceptionEvent handler)
{
    const std::lock_guard<std::mutex> lock(g_handlerMutex);
    g_handler = std::move(handler);
}

bool TPunchlyApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Already reported when it was thrown; nothing is shown.
        ExceptionEvent handler;
        {
            const std::lock_guard<std::mutex> lock(g_handlerMutex);
            // The callback is copied under the lock and called after the lock is released, so a
            // handler that calls setExceptionEvent does not deadlock.
            handler = g_handler;
        }
        try {
            if (handler)
                handler(receiver, std::current_exception());
        } catch (...) {
        }
        return false;
    }
}
