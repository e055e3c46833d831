/*
 * A loopback listener that accepts connections on a background thread and holds them open, never
 * reading or replying, until stop() closes them all.
 */
#include "SilentLogHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

SilentLogHost::~SilentLogHost() { stop(); }

bool SilentLogHost::start()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    // The cleared address has port zero, so the system chooses one; getsockname then reads the
    // chosen port back.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::listen(m_listener, 128) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_stop = false;
    m_thread = std::thread([this] { serve(); });
    return true;
}

void SilentLogHost::serve()
{
    while (!m_stop.load()) {
        pollfd waiting { m_listener, POLLIN, 0 };
        // The 50 ms poll lets the loop notice m_stop within that time instead of blocking in
        // accept.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            m_held.push_back(connection);
            ++m_accepted;
        }
    }
    for (const int connection : m_held)
        ::close(connection);
    m_held.clear();
}

void SilentLogHost::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // The listener is closed only after the join, so the thread never polls a closed descriptor.
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

QString SilentLogHost::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

} // namespace testsupport
