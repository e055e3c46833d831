/*
 * Counts live QuietThread objects per thread; threadIsQuiet() reports whether any exist on the
 * calling thread.
 */
#include "QuietThread.h"

namespace exceptiontracking {

namespace {
    thread_local int t_quiet = 0;
}

QuietThread::QuietThread() { ++t_quiet; }

QuietThread::~QuietThread() { --t_quiet; }

bool threadIsQuiet() { return t_quiet > 0; }

} // namespace exceptiontracking
