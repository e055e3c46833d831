// Single instance on POSIX systems: an flock on a lock file decides who runs
// (the kernel drops it when the holder dies, so a crash never leaves a stale
// lock), a Unix-domain socket carries the bring-forward request to the
// running instance. Only POSIX and Qt Core: nothing at start needs a network
// module, and nothing is flushed to disk.
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

    // What the second start sends: the message number of the bring-forward request.
    const QByteArray kBringForward = QByteArrayLiteral("1036\n");

    // A peer that connected but has not sent the whole request yet.
    struct Connection {
        int fd = -1;
        QSocketNotifier* notifier = nullptr;
        QByteArray buffer;
    };

    struct InstanceState {
        int lockFd = -1;
        QByteArray lockPath;
        int listenFd = -1;
        QByteArray socketPath;
        QSocketNotifier* listenNotifier = nullptr;
        std::vector<std::unique_ptr<Connection>> connections;
        std::function<void()> onBringForward;
        // Above zero while a notifier's handler runs: a notifier is then
        // deleted later, never inside its own signal.
        int handlerDepth = 0;
    };

    InstanceState& instance()
    {
        static InstanceState state;
        return state;
    }

    struct HandlerScope {
        HandlerScope() { ++instance().handlerDepth; }
        ~HandlerScope() { --instance().handlerDepth; }
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;
    };

    // One name per user, and per folder when a scope is given, so that test runs
    // with their own data folders do not meet each other.
    QString instanceName(const QString& lockName, const QString& scope)
    {
        QString name = lockName + QLatin1Char('-') + QString::number(::getuid());
        if (!scope.isEmpty()) {
            const QByteArray hash
                = QCryptographicHash::hash(scope.toUtf8(), QCryptographicHash::Sha1).toHex();
            name += QLatin1Char('-') + QString::fromLatin1(hash.left(16));
        }
        return name;
    }

    QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

    void closeFd(int fd)
    {
        // close() is not retried on EINTR: on Linux the descriptor is gone either way.
        if (fd >= 0)
            ::close(fd);
    }

    // Fills `address` with `path`; false when the path does not fit sun_path.
    bool socketAddress(const QByteArray& path, sockaddr_un* address)
    {
        std::memset(address, 0, sizeof *address);
        address->sun_family = AF_UNIX;
        if (path.isEmpty() || size_t(path.size()) >= sizeof address->sun_path)
            return false;
        std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
        return true;
    }

    void disposeNotifier(QSocketNotifier* notifier)
    {
        if (!notifier)
            return;
        notifier->setEnabled(false);
        if (instance().handlerDepth > 0)
            notifier->deleteLater();
        else
            delete notifier;
    }

    void closeConnection(Connection* connection)
    {
        InstanceState& st = instance();
        disposeNotifier(connection->notifier);
        closeFd(connection->fd);
        for (auto it = st.connections.begin(); it != st.connections.end(); ++it) {
            if (it->get() == connection) {
                st.connections.erase(it);
                return;
            }
        }
    }

    void readConnection(Connection* connection)
    {
        HandlerScope scope;
        char chunk[256];
        for (;;) {
            const ssize_t n = ::read(connection->fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0) {
                // The peer went away (or the socket failed) before a whole request.
                closeConnection(connection);
                return;
            }
            connection->buffer.append(chunk, n);
            if (connection->buffer.contains(kBringForward))
                break;
            // Only the tail that may start a request split over several writes is kept.
            connection->buffer = connection->buffer.right(kBringForward.size() - 1);
        }
        closeConnection(connection);
        // A copy: the handler may give the instance up (a restart) and reset it.
        const std::function<void()> onBringForward = instance().onBringForward;
        if (onBringForward)
            onBringForward();
    }

    void acceptConnections()
    {
        HandlerScope scope;
        InstanceState& st = instance();
        for (;;) {
            const int fd = ::accept4(st.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // The pending peer stays readable; pause instead of spinning on it.
                    QSocketNotifier* notifier = st.listenNotifier;
                    notifier->setEnabled(false);
                    QTimer::singleShot(100, notifier, [notifier] { notifier->setEnabled(true); });
                }
                return;
            }
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
            Connection* raw = connection.get();
            QObject::connect(connection->notifier, &QSocketNotifier::activated, connection->notifier,
                [raw] { readConnection(raw); });
            st.connections.push_back(std::move(connection));
        }
    }

    // Binds a listening socket at `path`, readable and writable by this user
    // only: it is made in a private folder beside it and renamed into place,
    // which also replaces a socket file left by a crashed instance.
    int listenAt(const QByteArray& path, QString* error)
    {
        sockaddr_un address;
        if (!socketAddress(path, &address)) {
            *error = QStringLiteral("socket path too long: ") + QFile::decodeName(path);
            return -1;
        }
        QByteArray privateDir = QFile::encodeName(QDir::tempPath()) + "/.pi-XXXXXX";
        if (!::mkdtemp(privateDir.data())) {
            *error = QStringLiteral("mkdtemp: ") + systemError(errno);
            return -1;
        }
        const QByteArray privatePath = privateDir + "/s";
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        bool ok = fd >= 0;
        const char* step = "socket";
        if (ok) {
            ok = socketAddress(privatePath, &address);
            if (!ok)
                errno = ENAMETOOLONG;
            step = "bind";
        }
        ok = ok && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (ok)
            step = "listen";
        ok = ok && ::listen(fd, SOMAXCONN) == 0;
        if (ok)
            step = "chmod";
        ok = ok && ::chmod(privatePath.constData(), 0600) == 0;
        if (ok)
            step = "rename";
        ok = ok && ::rename(privatePath.constData(), path.constData()) == 0;
        const int failure = errno;
        if (!ok)
            ::unlink(privatePath.constData());
        ::rmdir(privateDir.constData());
        if (!ok) {
            *error = QString::fromLatin1(step) + QStringLiteral(": ") + systemError(failure);
            closeFd(fd);
            return -1;
        }
        return fd;
    }

    // Waits up to `timeoutMs` for `events` on `fd`; EINTR does not end the wait early.
    bool waitFd(int fd, short events, int timeoutMs)
    {
        pollfd p { fd, events, 0 };
        for (;;) {
            const int r = ::poll(&p, 1, timeoutMs);
            if (r < 0 && errno == EINTR)
                continue;
            return r > 0 && (p.revents & events) != 0;
        }
    }

    bool sendTo(int fd)
    {
        qsizetype sent = 0;
        while (sent < kBringForward.size()) {
            const ssize_t n = ::send(
                fd, kBringForward.constData() + sent, size_t(kBringForward.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (!waitFd(fd, POLLOUT, 1000))
                    return false;
            } else {
                return false;
            }
        }
        return true;
    }

    // One connection attempt; true when the request was handed over.
    bool trySend(const sockaddr_un& address)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        int r;
        do
            r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        while (r < 0 && errno == EINTR);
        bool connected = r == 0;
        if (!connected && errno == EINPROGRESS && waitFd(fd, POLLOUT, 200)) {
            int error = 0;
            socklen_t length = sizeof error;
            connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        const bool sent = connected && sendTo(fd);
        closeFd(fd);
        return sent;
    }

    // The running instance may be starting up and not listen yet: try for a while.
    bool sendBringForward(const QByteArray& path)
    {
        sockaddr_un address;
        if (!socketAddress(path, &address))
            return false;
        for (int attempt = 0; attempt < 30; ++attempt) {
            if (trySend(address))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    // Takes the lock at `path`; -1 when another process holds it or the file
    // cannot be opened (then `openError` holds why).
    int takeLock(const QByteArray& path, QString* openError)
    {
        for (;;) {
            int fd;
            do
                fd = ::open(path.constData(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
            while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                *openError = QString::fromLocal8Bit(std::strerror(errno));
                return -1;
            }
            int r;
            do
                r = ::flock(fd, LOCK_EX | LOCK_NB);
            while (r < 0 && errno == EINTR);
            if (r < 0) {
                closeFd(fd);
                return -1;
            }
            // The holder removes the file when it gives the lock up; a lock taken
            // on the removed file is worthless, so try again on the new one.
            struct stat held, named;
            if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0
                && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
                return fd;
            closeFd(fd);
        }
    }

} // namespace

bool acquireSingleInstance(
    const QString& lockName, const QString& scope, std::function<void()> onBringForward)
{
    InstanceState& st = instance();
    if (st.lockFd >= 0)
        return true;
    const QString name = instanceName(lockName, scope);
    const QByteArray socketPath = QFile::encodeName(QDir::temp().filePath(name));
    const QByteArray lockPath = QFile::encodeName(QDir::temp().filePath(name + QStringLiteral(".lock")));
    QString openError;
    const int lockFd = takeLock(lockPath, &openError);
    if (lockFd < 0) {
        // A lock file that cannot even be opened (another user's, a read-only
        // folder) is said; the start still yields, as to a running copy.
        if (!openError.isEmpty())
            debugOutput(QStringLiteral("[SingleInstance] lock err : ") + QFile::decodeName(lockPath)
                + QStringLiteral(" : ") + openError);
        sendBringForward(socketPath);
        return false;
    }
    st.lockFd = lockFd;
    st.lockPath = lockPath;
    st.onBringForward = std::move(onBringForward);

    // Without the socket a later start cannot reach us, but we still are the
    // only instance: the lock decides.
    QString error;
    st.listenFd = listenAt(socketPath, &error);
    if (st.listenFd < 0) {
        debugOutput(QStringLiteral("[SingleInstance] listen err : ") + error);
        return true;
    }
    st.socketPath = socketPath;
    st.listenNotifier = new QSocketNotifier(st.listenFd, QSocketNotifier::Read);
    QObject::connect(
        st.listenNotifier, &QSocketNotifier::activated, st.listenNotifier, [] { acceptConnections(); });
    return true;
}

void releaseSingleInstance()
{
    InstanceState& st = instance();
    while (!st.connections.empty())
        closeConnection(st.connections.back().get());
    if (st.listenFd >= 0) {
        // Removed while the lock is still held, so it is never a newer instance's socket.
        ::unlink(st.socketPath.constData());
        disposeNotifier(st.listenNotifier);
        st.listenNotifier = nullptr;
        closeFd(st.listenFd);
        st.listenFd = -1;
        st.socketPath.clear();
    }
    if (st.lockFd >= 0) {
        ::unlink(st.lockPath.constData());
        closeFd(st.lockFd);
        st.lockFd = -1;
        st.lockPath.clear();
    }
    st.onBringForward = nullptr;
}

void allowBringForwardRequest()
{
    // Local sockets carry no privilege filter.
}

bool startSelf(const QStringList& arguments)
{
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
}

bool placeTopMost(quintptr windowId)
{
    Q_UNUSED(windowId);
    return false;
}

} // namespace platform
