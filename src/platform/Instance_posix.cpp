// Single instance on POSIX systems: a lock file decides who runs, a local
// socket carries the bring-forward request to the running instance.
#include "Platform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <memory>
#include <unistd.h>

namespace platform {

namespace {

    // What the second start sends: the message number of the bring-forward request.
    const QByteArray kBringForward = QByteArrayLiteral("1036\n");

    struct InstanceState {
        std::unique_ptr<QLockFile> lock;
        std::unique_ptr<QLocalServer> server;
        std::function<void()> onBringForward;
    };

    InstanceState& instance()
    {
        static InstanceState state;
        return state;
    }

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

    void serveConnection(QLocalSocket* socket)
    {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        auto readRequest = [socket, buffer] {
            buffer->append(socket->readAll());
            if (!buffer->contains(kBringForward))
                return;
            buffer->clear();
            socket->disconnectFromServer();
            if (instance().onBringForward)
                instance().onBringForward();
        };
        QObject::connect(socket, &QLocalSocket::readyRead, socket, readRequest);
        if (socket->bytesAvailable() > 0)
            readRequest();
    }

    // The running instance may be starting up and not listen yet: try for a while.
    bool sendBringForward(const QString& name)
    {
        for (int attempt = 0; attempt < 30; ++attempt) {
            QLocalSocket socket;
            socket.connectToServer(name);
            if (socket.waitForConnected(200)) {
                socket.write(kBringForward);
                const bool sent = socket.waitForBytesWritten(1000);
                socket.disconnectFromServer();
                return sent;
            }
            QThread::msleep(100);
        }
        return false;
    }

} // namespace

bool acquireSingleInstance(
    const QString& lockName, const QString& scope, std::function<void()> onBringForward)
{
    InstanceState& st = instance();
    if (st.lock)
        return true;
    const QString name = instanceName(lockName, scope);
    auto lock = std::make_unique<QLockFile>(QDir::temp().filePath(name + QStringLiteral(".lock")));
    // A lock left by a process that died is taken over (QLockFile checks the PID).
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        sendBringForward(name);
        return false;
    }
    st.lock = std::move(lock);
    st.onBringForward = std::move(onBringForward);
    // A socket file left by a crashed instance would make listen() fail.
    QLocalServer::removeServer(name);
    st.server = std::make_unique<QLocalServer>();
    st.server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(st.server.get(), &QLocalServer::newConnection, st.server.get(), [] {
        while (QLocalSocket* socket = instance().server->nextPendingConnection())
            serveConnection(socket);
    });
    // Without the server a later start cannot reach us, but we still are the
    // only instance: the lock decides.
    if (!st.server->listen(name))
        debugOutput(QStringLiteral("[SingleInstance] listen err : ") + st.server->errorString());
    return true;
}

void releaseSingleInstance()
{
    InstanceState& st = instance();
    if (st.server) {
        st.server->close();
        st.server.reset();
    }
    if (st.lock) {
        st.lock->unlock();
        st.lock.reset();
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
