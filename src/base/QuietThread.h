#pragma once
// Threads whose exceptions are never reported. The report sender's own
// thread holds one: a report of a failure there would be sent by the same
// thread, and could fail the same way again.
namespace exceptiontracking {

class QuietThread {
public:
    QuietThread();
    ~QuietThread();
    QuietThread(const QuietThread&) = delete;
    QuietThread& operator=(const QuietThread&) = delete;
};

// True on a thread that holds a QuietThread now.
bool threadIsQuiet();

} // namespace exceptiontracking
