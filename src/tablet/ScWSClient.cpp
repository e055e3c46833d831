/*
 * Wraps a QWebSocket in a blocking client. The socket and its two heart-beat timers live on a
 * private thread started by the first Connect. Connect, Ping, SendText, Abort and Close run on the
 * caller's thread, where they either queue work to that thread or wait on a condition variable
 * that the socket thread's slots notify after updating the shared state under the mutex. Incoming
 * messages and the disconnect are queued to a plain QObject made in the constructor, so the
 * handlers run on the thread that created the client. The deleter from create stops the socket's
 * thread and defers the object's deletion.
 */
#include "ScWSClient.h"

#include "core/AppConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Asks for TLS 1.2 or later with peer verification; the PEM file's certificates are added to the
// default CA set, and a missing or unreadable file leaves that set as it is.
QSslConfiguration trustedConfiguration(const QString& caFile)
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!caFile.isEmpty()) {
        QFile file(caFile);
        if (file.open(QIODevice::ReadOnly))
            ssl.addCaCertificates(QSslCertificate::fromData(file.readAll(), QSsl::Pem));
    }
    return ssl;
}

} // namespace

// The fields from mutex on are shared between the socket thread and the callers and are guarded by
// mutex.
struct TScWSClient::Impl {
    Settings settings;
    QSslConfiguration ssl;
    QThread* thread = nullptr; // started by the first connect
    QWebSocket* socket = nullptr; // lives on `thread`
    QTimer* beat = nullptr; // heart-beat ping (socket thread)
    QTimer* beatTimeout = nullptr; // unanswered heart-beat (socket thread)
    QObject* gui = nullptr; // context of the events on the GUI thread
    MessageHandler onMessage; // GUI thread only
    DisconnectHandler onDisconnect;
    // started is set by the first Connect and stopped by shutdown, and neither is cleared, so a
    // released client refuses Connect and onSocketThread stops queuing work.
    bool started = false; // GUI/worker: guarded by `mutex`
    bool stopped = false;

    mutable std::mutex mutex;
    std::condition_variable changed;
    State state = State::Closed;
    // False only while a Connect waits for its attempt; the socket thread sets it again when the
    // attempt opens or fails.
    bool connectDone = true;
    QString error;
    bool aborting = false;
    bool closeRequested = false;
    bool peerClosing = false;
    quint64 serial = 0;
    // The payload of the latest Ping; a pong with any other payload, such as the heart-beat's,
    // does not wake a waiting Ping.
    QByteArray awaitedPong;
    bool pongArrived = false;

    // Runs `work` on the socket's thread; false when the thread is not
    // running (a client that never connected has nothing to do there).
    bool onSocketThread(const std::function<void()>& work, bool wait)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!started || stopped)
                return false;
        }
        // With wait set this blocks until the work has run, so it must not be called from the
        // socket thread itself, where a blocking queued call deadlocks.
        QMetaObject::invokeMethod(socket, work, wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
        return true;
    }

    // Ends the socket's thread (any thread but that one); idempotent.
    void shutdown()
    {
        bool running;
        {
            std::lock_guard<std::mutex> lock(mutex);
            running = started && !stopped;
            // Setting stopped and notifying wakes any Connect or Ping still waiting, so they
            // return before the thread goes.
            stopped = true;
            changed.notify_all();
        }
        if (!socket)
            return;
        if (running) {
            QWebSocket* s = socket;
            // The socket is cut from every slot and deleted on its own thread, which also deletes
            // the timers parented to it; the thread is then quit and joined.
            QMetaObject::invokeMethod(
                s,
                [s] {
                    QObject::disconnect(s, nullptr, nullptr, nullptr);
                    s->abort();
                    delete s;
                },
                Qt::BlockingQueuedConnection);
            thread->quit();
            thread->wait();
        } else {
            delete socket;
        }
        socket = nullptr;
    }

    void post(std::function<void()> event)
    {
        QMetaObject::invokeMethod(gui, std::move(event), Qt::QueuedConnection);
    }

    // Socket thread: the connection is over (or never came about).
    void onUnconnected()
    {
        beat->stop();
        beatTimeout->stop();
        State before;
        bool peerClose;
        {
            std::lock_guard<std::mutex> lock(mutex);
            before = state;
            // Both stateChanged and error can report the end, so a state already Closed or Aborted
            // returns at once and each connection ends one time.
            if (before == State::Closed || before == State::Aborted)
                return;
            // Only the first cause is kept: an SSL error or a timeout text recorded earlier is not
            // replaced by the socket's own error text.
            if (error.isEmpty() && socket->error() != QAbstractSocket::UnknownSocketError)
                error = socket->errorString();
            peerClose = peerClosing && !closeRequested && !aborting;
            // A failed attempt becomes Closed, an abort (the heart-beat timeout included) becomes
            // Aborted, and a close by either side becomes Closed.
            if (before == State::Connecting)
                state = State::Closed;
            else if (aborting)
                state = State::Aborted;
            else if (closeRequested || peerClosing)
                state = State::Closed;
            else
                state = State::Aborted; // lost without a close frame
            connectDone = true;
            changed.notify_all();
        }
        // A failed attempt raises no events; the waiting Connect reports it instead.
        if (before == State::Connecting)
            return;
        // The peer's close reason is queued as a Close message ahead of the disconnect event; both
        // go to the same context, so they arrive in that order.
        if (peerClose) {
            const QByteArray reason = socket->closeReason().toUtf8();
            post([this, reason] {
                // The handler is copied first, so a handler that replaces itself during the call
                // is not destroyed while it runs.
                if (const MessageHandler handler = onMessage)
                    handler(reason, MessageKind::Close);
            });
        }
        post([this] {
            if (const DisconnectHandler handler = onDisconnect)
                handler();
        });
    }

    void wire()
    {
        // Every slot takes the socket as context, so after moveToThread all of them, the timers'
        // slots included, run on the socket thread.
        QObject::connect(socket, &QWebSocket::connected, socket, [this] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                state = State::Open;
                connectDone = true;
                changed.notify_all();
            }
            beat->start();
        });
        QObject::connect(socket, &QWebSocket::stateChanged, socket, [this](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::UnconnectedState)
                onUnconnected();
        });
        QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket, [this] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (error.isEmpty())
                    error = socket->errorString();
            }
            if (socket->state() == QAbstractSocket::UnconnectedState)
                onUnconnected();
        });
        QObject::connect(socket, &QWebSocket::sslErrors, socket, [this](const QList<QSslError>& errors) {
            std::lock_guard<std::mutex> lock(mutex);
            if (error.isEmpty() && !errors.isEmpty())
                error = errors.first().errorString();
        });
        QObject::connect(socket, &QWebSocket::aboutToClose, socket, [this] {
            std::lock_guard<std::mutex> lock(mutex);
            // Only a close that the peer starts while the connection is open counts as a peer
            // close; Close sets closeRequested before it closes, so its own aboutToClose is not
            // taken for one.
            if (!closeRequested && !aborting && state == State::Open) {
                peerClosing = true;
                state = State::CloseReceived;
            }
        });
        QObject::connect(socket, &QWebSocket::pong, socket, [this](quint64, const QByteArray& payload) {
            // Any pong ends the heart-beat's wait, the answer to a Ping included.
            beatTimeout->stop();
            std::lock_guard<std::mutex> lock(mutex);
            if (payload == awaitedPong) {
                pongArrived = true;
                changed.notify_all();
            }
        });
        QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [this](const QString& text) {
            const QByteArray data = text.toUtf8();
            post([this, data] {
                if (const MessageHandler handler = onMessage)
                    handler(data, MessageKind::Text);
            });
        });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [this](const QByteArray& data) {
            post([this, data] {
                if (const MessageHandler handler = onMessage)
                    handler(data, MessageKind::Binary);
            });
        });
        QObject::connect(beat, &QTimer::timeout, socket, [this] {
            // At most one heart-beat is outstanding, and none is sent unless the connection is
            // open.
            if (beatTimeout->isActive())
                return; // the last one is still unanswered
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (state != State::Open)
                    return;
            }
            socket->ping(QByteArrayLiteral("heart-beat"));
            beatTimeout->start();
        });
        QObject::connect(beatTimeout, &QTimer::timeout, socket, [this] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                error = QStringLiteral("heart-beat: no answer within %1 ms").arg(settings.heartbeatTimeoutMs);
                // aborting makes onUnconnected record Aborted and skip the Close message.
                aborting = true;
            }
            // Abnormal closure: the connection is dropped, not closed.
            socket->abort();
        });
    }
};

TScWSClient::Settings TScWSClient::programSettings()
{
    const AppConfig& config = appConfig();
    Settings s;
    s.caFile = config.caFile;
    s.ioTimeoutMs = config.wsIoTimeoutMs;
    s.connectTimeoutMs = config.wsConnectTimeoutMs;
    s.heartbeatMs = config.wsHeartbeatMs;
    s.heartbeatTimeoutMs = config.wsHeartbeatTimeoutMs;
    return s;
}

std::shared_ptr<TScWSClient> TScWSClient::create(const Settings& settings)
{
    // The socket's thread ends as soon as the last reference goes; the object
    // itself goes at the next turn of the GUI thread's event loop, since that
    // reference may be dropped inside one of the client's own events.
    return std::shared_ptr<TScWSClient>(new TScWSClient(settings), [](TScWSClient* client) {
        client->d->shutdown();
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application there is no event loop to run the deferred delete, so the client
        // goes at once.
        if (!app) {
            delete client;
            return;
        }
        QMetaObject::invokeMethod(
            app, [client] { delete client; }, Qt::QueuedConnection);
    });
}

TScWSClient::TScWSClient(const Settings& settings)
    : d(std::make_unique<Impl>())
{
    d->settings = settings;
    d->ssl = trustedConfiguration(settings.caFile);
    d->gui = new QObject;
    d->thread = new QThread;
    d->thread->setObjectName(QStringLiteral("ScWSClient"));
    d->socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest);
    // The timers are children of the socket, so moveToThread below carries them to the socket
    // thread with it.
    d->beat = new QTimer(d->socket);
    // Intervals are at least 1 ms: a heartbeatMs of 0 gives a 1 ms timer.
    d->beat->setInterval(qMax(1, settings.heartbeatMs));
    d->beatTimeout = new QTimer(d->socket);
    d->beatTimeout->setSingleShot(true);
    d->beatTimeout->setInterval(qMax(1, settings.heartbeatTimeoutMs));
    d->wire();
    d->socket->moveToThread(d->thread);
}

TScWSClient::~TScWSClient()
{
    // shutdown is idempotent, so running it again after the deleter does nothing; the thread is
    // deleted only after shutdown has joined it.
    d->shutdown();
    delete d->thread;
    // Events still queued for the handlers go with their context.
    delete d->gui;
}

void TScWSClient::setOnMessage(MessageHandler handler) { d->onMessage = std::move(handler); }

void TScWSClient::setOnAfterDisconnect(DisconnectHandler handler) { d->onDisconnect = std::move(handler); }

TScWSClient::State TScWSClient::state() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->state;
}

QString TScWSClient::stateName(State state)
{
    switch (state) {
    case State::Connecting:
        return QStringLiteral("sConnecting");
    case State::Open:
        return QStringLiteral("sOpen");
    case State::CloseSent:
        return QStringLiteral("sCloseSent");
    case State::CloseReceived:
        return QStringLiteral("sCloseReceived");
    case State::Closed:
        return QStringLiteral("sClosed");
    case State::Aborted:
        return QStringLiteral("sAborted");
    }
    // Reached only for a value outside the enum.
    return QStringLiteral("sClosed");
}

// Blocks the calling thread, which must not be the socket thread, until the attempt ends; error
// must not be null. A new attempt starts only from Closed or Aborted.
bool TScWSClient::Connect(const QString& url, QString* error)
{
    {
        std::unique_lock<std::mutex> lock(d->mutex);
        if (d->stopped) {
            *error = QStringLiteral("client released");
            return false;
        }
        if (d->state != State::Closed && d->state != State::Aborted) {
            *error = QStringLiteral("already connecting or open (%1)").arg(stateName(d->state));
            return false;
        }
        d->state = State::Connecting;
        d->connectDone = false;
        d->error.clear();
        // The flags of the previous connection are cleared so its close or abort does not decide
        // how this one ends.
        d->aborting = d->closeRequested = d->peerClosing = false;
        if (!d->started) {
            d->started = true;
            d->thread->start();
        }
    }
    const QUrl address(url);
    QMetaObject::invokeMethod(
        d->socket,
        [this, address] {
            d->socket->setSslConfiguration(d->ssl);
            d->socket->open(QNetworkRequest(address));
        },
        Qt::QueuedConnection);

    std::unique_lock<std::mutex> lock(d->mutex);
    const auto limit = std::chrono::milliseconds(qMax(1, d->settings.connectTimeoutMs));
    // Example: with connectTimeoutMs 3000 this waits up to 3 s. On timeout the socket is aborted
    // and the socket thread gets up to 5 s more to report the end; if it has not, the state stays
    // Connecting and the timeout text is returned.
    if (!d->changed.wait_for(lock, limit, [this] { return d->connectDone || d->stopped; })) {
        d->error = QStringLiteral("no connection within %1 ms").arg(d->settings.connectTimeoutMs);
        d->aborting = true;
        lock.unlock();
        QMetaObject::invokeMethod(
            d->socket, [this] { d->socket->abort(); }, Qt::QueuedConnection);
        lock.lock();
        d->changed.wait_for(lock, std::chrono::seconds(5), [this] { return d->connectDone || d->stopped; });
    }
    if (d->state == State::Open)
        return true;
    *error = d->error.isEmpty() ? QStringLiteral("connection failed") : d->error;
    return false;
}

bool TScWSClient::Ping(QString* error)
{
    QByteArray payload;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (d->state != State::Open) {
            *error = QStringLiteral("not open (%1)").arg(stateName(d->state));
            return false;
        }
        // Each Ping has its own payload (the third one sends "state-3"), so a late answer to an
        // earlier Ping does not count.
        payload = "state-" + QByteArray::number(++d->serial);
        d->awaitedPong = payload;
        d->pongArrived = false;
    }
    d->onSocketThread([this, payload] { d->socket->ping(payload); }, false);
    std::unique_lock<std::mutex> lock(d->mutex);
    const auto limit = std::chrono::milliseconds(qMax(1, d->settings.ioTimeoutMs));
    // Wakes on the matching pong, on the connection leaving Open or on the client being released,
    // else after ioTimeoutMs.
    d->changed.wait_for(
        lock, limit, [this] { return d->pongArrived || d->state != State::Open || d->stopped; });
    if (d->pongArrived)
        return true;
    *error = d->state != State::Open ? QStringLiteral("connection lost while waiting for the answer")
                                     : QStringLiteral("no answer within %1 ms").arg(d->settings.ioTimeoutMs);
    return false;
}

bool TScWSClient::SendText(const QString& text, QString* error)
{
    if (state() != State::Open) {
        *error = QStringLiteral("not open (%1)").arg(stateName(state()));
        return false;
    }
    qint64 written = -1;
    // text and written are captured by reference, which holds only because the call blocks until
    // the lambda has run.
    if (!d->onSocketThread([this, &text, &written] { written = d->socket->sendTextMessage(text); }, true)) {
        *error = QStringLiteral("not connected");
        return false;
    }
    // sendTextMessage answers the bytes written; 0 for a non-empty text counts as not sent, while
    // an empty text that writes 0 counts as sent.
    if (written < 0 || (written == 0 && !text.isEmpty())) {
        *error = QStringLiteral("the message was not sent (%1)").arg(stateName(state()));
        return false;
    }
    return true;
}

bool TScWSClient::Abort(QString* error)
{
    Q_UNUSED(error);
    // Blocks until the abort has run; when the client's thread is not running it does nothing, and
    // the answer is always true.
    d->onSocketThread(
        [this] {
            {
                std::lock_guard<std::mutex> lock(d->mutex);
                d->aborting = true;
            }
            d->socket->abort();
        },
        true);
    return true;
}

bool TScWSClient::Close(QString* error)
{
    Q_UNUSED(error);
    d->onSocketThread(
        [this] {
            {
                std::lock_guard<std::mutex> lock(d->mutex);
                // Once an abort is under way no close is started, so the connection still ends as
                // Aborted.
                if (d->aborting)
                    return;
                // closeRequested marks the close as this side's: onUnconnected then records Closed
                // and raises no Close message.
                d->closeRequested = true;
                if (d->state == State::Open || d->state == State::CloseReceived)
                    d->state = State::CloseSent;
            }
            d->socket->close();
        },
        true);
    return true;
}
