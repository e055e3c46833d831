// A WebSocket module built for another interface: the client must refuse it
// before calling its factory (which makes nothing).
#include "tablet/WebSocketEngine.h"

extern "C" Q_DECL_EXPORT int punchlyScWSEngineInterface() { return kScWSEngineInterface + 1; }

extern "C" Q_DECL_EXPORT TScWSEngine* punchlyScWSEngineCreate(
    const scws::Settings*, const TScWSEngine::Events*)
{
    return nullptr;
}
