/*
 * Keeps one process-wide sender set: installing overwrites it, counterTablet() returns it by
 * reference.
 */
#include "CounterTablet.h"

namespace {
CounterTabletSenders& senders()
{
    static CounterTabletSenders installed;
    return installed;
}
} // namespace

void installCounterTablet(const CounterTabletSenders& s) { senders() = s; }

const CounterTabletSenders& counterTablet() { return senders(); }
