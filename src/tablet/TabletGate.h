#pragma once
// One thing of the tablet channel at a time. A sender and the handling of an
// incoming message hold a turn; a message box shown meanwhile runs a nested
// event loop, and tablet events that arrive inside it (messages, ends of
// connections, connect-check ticks, connect results) wait until the turn has
// ended instead of running in the middle of it. GUI thread only.
#include <functional>

namespace tablet {

// Held for the length of a sender or of an incoming message. Turns nest.
class Turn {
public:
    Turn();
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
};

// While a turn is held: keeps `work` to run, in arrival order, once the
// outermost turn has ended, and returns true. With a non-empty `key` only one
// piece of work per key waits (repeated timer ticks). Returns false when no
// turn is held: the caller goes on at once.
bool deferWhileBusy(const char* key, std::function<void()> work);

// True while a turn is held.
bool busy();

} // namespace tablet
