#pragma once
// A log host that takes every connection and never answers: a report posted
// to it waits for the whole read time-out. Its thread accepts the
// connections and holds them open, unread, until stop().
#include <QString>

#include <atomic>
#include <thread>
#include <vector>

namespace testsupport {

class SilentLogHost {
public:
    SilentLogHost() = default;
    ~SilentLogHost();
    SilentLogHost(const SilentLogHost&) = delete;
    SilentLogHost& operator=(const SilentLogHost&) = delete;

    // Listens on a free loopback port; false when it cannot.
    bool start();
    void stop();
    // "http://127.0.0.1:<port>"
    QString url() const;
    // Connections taken so far (one per report posted).
    int connections() const { return m_accepted.load(); }

private:
    void serve();

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_accepted { 0 };
    std::vector<int> m_held; // the serving thread's
    std::thread m_thread;
};

} // namespace testsupport
