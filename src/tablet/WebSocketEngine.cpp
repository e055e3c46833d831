// The module punchly_websocket: the tablet client's QWebSocket on a thread of
// its own, behind blocking operations (see tablet/WebSocketClient.h). Built with
// PUNCHLY_OWN_WEBSOCKET it uses TabletWebSocket, for a Qt without Qt
// WebSockets.
#include "WebSocketEngine.h"

#include <QFile>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <QUrl>
#ifdef PUNCHLY_OWN_WEBSOCKET
#include "TabletWebSocket.h"
#else
#include <QWebSocket>
#endif

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

#ifdef PUNCHLY_OWN_WEBSOCKET
using WebSocket = TabletWebSocket;
#else
using WebSocket = QWebSocket;
#endif

// 1,048,576 bytes, set as the limit for both a whole message and a single frame, so a message
// split into frames is held to the same total.
constexpr quint64 kMaxIncomingMessageBytes = 1024 * 1024;

using State = scws::State;
using MessageKind = scws::MessageKind;

// The TLS settings of every connect: the system's trust plus `caFile`. A CA
// file that was given but cannot be used fails the connect with its name
// rather than a certificate error that hides why the server is not trusted.
std::optional<QSslConfiguration> trustedConfiguration(const QString& caFile, QString* error)
{
    // Starting from the default configuration keeps the system's CA certificates; the settings
    // below then require peer verification and at least TLS 1.2.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setProtocol(QSsl::TlsV1_2OrLater);
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // With no CA file only the system's trust applies, and `error` is left untouched.
    if (caFile.isEmpty())
        return ssl;
    QFile file(caFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("CA file %1 cannot be read: %2").arg(caFile, file.errorString());
        return std::nullopt;
    }
    // Every PEM certificate in the file is read. A file that reads but holds none is refused, so
    // the server is not checked against the system's trust alone.
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty()) {
        *error = QStringLiteral("CA file %1 holds no PEM certificate").arg(caFile);
        return std::nullopt;
    }
    // Adds to the default CA list rather than replacing it.
    ssl.addCaCertificates(certificates);
    return ssl;
}

// The client thread's blocking calls wait on `changed` under `mutex`. The socket thread's handlers
// update the shared fields under the same mutex and notify it.
class Engine final : public TScWSEngine {
public:
    Engine(const scws::Settings& settings, const Events& events)
        : settings(settings)
        , events(events)
    {
        // Not started here, and not a QObject child. The first Connect starts it, and the
        // destructor deletes it.
        thread = new QThread;
        thread->setObjectName(QStringLiteral("ScWSClient"));
    }
    ~Engine() override
    {
        // shutdown quits and waits for the thread, so it has finished before the QThread object is
        // deleted.
        shutdown();
        delete thread;
    }

    State state() const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return m_state;
    }
    bool Connect(const QString& url, QString* error) override;
    bool Ping(QString* error) override;
    bool SendText(const QString& text, QString* error) override;
    void Abort() override;
    void Close() override;
    void shutdown() override;

private:
    // `wait` chooses a blocking or a queued call onto the socket thread.
    bool onSocketThread(const std::function<void()>& work, bool wait);
    void onUnconnected();
    void createSocket();
    void wire();

    scws::Settings settings;
    Events events;
    // Built at the first connect (on the socket thread): Qt's TLS layer and
    // the system's certificates are not loaded before a connection needs them.
    std::optional<QSslConfiguration> ssl;
    QThread* thread = nullptr; // started by the first connect
    WebSocket* socket = nullptr; // lives on `thread`; made by the first connect
    QTimer* beat = nullptr; // heart-beat ping (socket thread)
    QTimer* beatTimeout = nullptr; // unanswered heart-beat (socket thread)
    // Connect sets it only once, so the socket and the thread are made once per engine.
    bool started = false; // guarded by `mutex`
    // Set by shutdown under `mutex`. It stops later work and wakes every waiter.
    bool stopped = false;

    mutable std::mutex mutex;
    std::condition_variable changed;
    // Starts as Closed so that the first Connect passes its state check.
    State m_state = State::Closed;
    // Starts true, so nothing waits before a connect.
    bool connectDone = true;
    QString m_error;
    bool aborting = false;
    bool closeRequested = false;
    bool peerClosing = false;
    // Numbers the payloads of Ping: "state-1", "state-2", and so on.
    quint64 serial = 0;
    // A late answer to an earlier ping, or a heart-beat pong, does not match and so does not end
    // the wait.
    QByteArray awaitedPong;
    bool pongArrived = false;
};

// Runs `work` on the socket's thread; false when the thread is not running
// (a client that never connected has nothing to do there).
bool Engine::onSocketThread(const std::function<void()>& work, bool wait)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!started || stopped)
            return false;
    }
    // With `socket` as the context, the functor runs on the socket's thread. The mutex is released
    // first so the functor may take it. A blocking call made from the socket's own thread would
    // deadlock.
    QMetaObject::invokeMethod(socket, work, wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
    return true;
}

void Engine::shutdown()
{
    bool running;
    {
        std::lock_guard<std::mutex> lock(mutex);
        running = started && !stopped;
        // The waits in Connect and Ping include `stopped` in their predicates, so notifying here
        // lets them return at once.
        stopped = true;
        changed.notify_all();
    }
    // There is no socket when the engine never connected, and then no thread was started either.
    if (!socket)
        return;
    if (running) {
        WebSocket* s = socket;
        QMetaObject::invokeMethod(
            s,
            [s] {
                // Disconnecting first keeps abort() from reaching onUnconnected, so no event
                // follows shutdown. The timers are children of the socket and are deleted with it.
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
    // A second call finds no socket and returns early.
    socket = nullptr;
}

// Socket thread: the connection is over (or never came about).
void Engine::onUnconnected()
{
    // Stopping the timers first means no heart-beat ping or time-out fires on the ended
    // connection.
    beat->stop();
    beatTimeout->stop();
    State before;
    bool peerClose;
    {
        std::lock_guard<std::mutex> lock(mutex);
        before = m_state;
        // Both stateChanged and error can lead here. The first call moves the state to Closed or
        // Aborted, so a later call returns and the disconnect event is raised once.
        if (before == State::Closed || before == State::Aborted)
            return;
        // An earlier error is kept. UnknownSocketError means the socket has no error of its own to
        // report.
        if (m_error.isEmpty() && socket->error() != QAbstractSocket::UnknownSocketError)
            m_error = socket->errorString();
        // True only when the server began the close and this side neither closed nor aborted.
        peerClose = peerClosing && !closeRequested && !aborting;
        // For example, a heart-beat time-out sets `aborting` and gives Aborted. A server close
        // frame sets `peerClosing` and gives Closed. A dropped line with neither flag gives
        // Aborted.
        if (before == State::Connecting)
            m_state = State::Closed;
        else if (aborting)
            m_state = State::Aborted;
        else if (closeRequested || peerClosing)
            m_state = State::Closed;
        else
            m_state = State::Aborted; // lost without a close frame
        // Wakes a Connect waiting for the result or for its abort after a time-out.
        connectDone = true;
        changed.notify_all();
    }
    // A failed connect is reported only through Connect's return value. No disconnect event is
    // raised for it.
    if (before == State::Connecting)
        return;
    // The close reason reaches the handler before the disconnect event.
    if (peerClose)
        events.message(socket->closeReason().toUtf8(), MessageKind::Close);
    events.disconnected();
}

// Runs from Connect under the mutex on the caller's thread. moveToThread also moves the timer
// children, and handlers wired with `socket` as context then run on the socket thread.
void Engine::createSocket()
{
    // A WebSocket loads Qt's TLS layer when it is made: it is made for the
    // first connect.
    socket = new WebSocket;
    // Tablet messages are a few hundred bytes; anything far larger is closed
    // (1009, too much data) and reconnected rather than buffered and logged.
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);
    beat = new QTimer(socket);
    // qMax keeps a zero or negative setting from giving a 0 ms timer.
    beat->setInterval(qMax(1, settings.heartbeatMs));
    beatTimeout = new QTimer(socket);
    beatTimeout->setSingleShot(true);
    beatTimeout->setInterval(qMax(1, settings.heartbeatTimeoutMs));
    wire();
    socket->moveToThread(thread);
}

void Engine::wire()
{
    // Wakes Connect with Open and starts the heart-beat.
    QObject::connect(socket, &WebSocket::connected, socket, [this] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            m_state = State::Open;
            connectDone = true;
            changed.notify_all();
        }
        beat->start();
    });
    QObject::connect(socket, &WebSocket::stateChanged, socket, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::UnconnectedState)
            onUnconnected();
    });
    // The error can come after the socket is already unconnected. onUnconnected's guard makes a
    // second call harmless.
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&WebSocket::error), socket, [this] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (m_error.isEmpty())
                m_error = socket->errorString();
        }
        if (socket->state() == QAbstractSocket::UnconnectedState)
            onUnconnected();
    });
    // Nothing ignores these errors, so the handshake fails, and the first error becomes the
    // connect's error text.
    QObject::connect(socket, &WebSocket::sslErrors, socket, [this](const QList<QSslError>& errors) {
        std::lock_guard<std::mutex> lock(mutex);
        if (m_error.isEmpty() && !errors.isEmpty())
            m_error = errors.first().errorString();
    });
    QObject::connect(socket, &WebSocket::aboutToClose, socket, [this] {
        std::lock_guard<std::mutex> lock(mutex);
        // A close begun while Open, without Close or Abort from this side, is taken as the
        // server's.
        if (!closeRequested && !aborting && m_state == State::Open) {
            peerClosing = true;
            m_state = State::CloseReceived;
        }
    });
    QObject::connect(socket, &WebSocket::pong, socket, [this](quint64, const QByteArray& payload) {
        // Any pong, including an answer to Ping, ends the wait for the heart-beat's answer.
        beatTimeout->stop();
        std::lock_guard<std::mutex> lock(mutex);
        if (payload == awaitedPong) {
            pongArrived = true;
            changed.notify_all();
        }
    });
    QObject::connect(socket, &WebSocket::textMessageReceived, socket,
        [this](const QString& text) { events.message(text.toUtf8(), MessageKind::Text); });
    QObject::connect(socket, &WebSocket::binaryMessageReceived, socket,
        [this](const QByteArray& data) { events.message(data, MessageKind::Binary); });
    // At most one heart-beat is outstanding, and one is sent only while Open.
    QObject::connect(beat, &QTimer::timeout, socket, [this] {
        if (beatTimeout->isActive())
            return; // the last one is still unanswered
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (m_state != State::Open)
                return;
        }
        // This payload never equals a "state-N" payload, so it cannot end a Ping's wait.
        socket->ping(QByteArrayLiteral("heart-beat"));
        beatTimeout->start();
    });
    QObject::connect(beatTimeout, &QTimer::timeout, socket, [this] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            m_error = QStringLiteral("heart-beat: no answer within %1 ms").arg(settings.heartbeatTimeoutMs);
            // Makes onUnconnected report Aborted and suppresses the Close message.
            aborting = true;
        }
        // Abnormal closure: the connection is dropped, not closed.
        socket->abort();
    });
}

bool Engine::Connect(const QString& url, QString* error)
{
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (stopped) {
            *error = QStringLiteral("client released");
            return false;
        }
        // Only a Closed or Aborted engine connects again.
        if (m_state != State::Closed && m_state != State::Aborted) {
            *error = QStringLiteral("already connecting or open (%1)").arg(scwsStateName(m_state));
            return false;
        }
        m_state = State::Connecting;
        connectDone = false;
        m_error.clear();
        // The flags of the previous connection are reset.
        aborting = closeRequested = peerClosing = false;
        if (!started) {
            started = true;
            createSocket();
            thread->start();
        }
    }
    const QUrl address(url);
    QMetaObject::invokeMethod(
        socket,
        [this, address] {
            QString caError;
            // Built once and kept after success. It is built on the socket thread so the TLS layer
            // loads there.
            if (!ssl)
                ssl = trustedConfiguration(settings.caFile, &caError);
            if (!ssl) {
                // Not kept: a CA file put right is read by the next connect.
                std::lock_guard<std::mutex> lock(mutex);
                m_error = caError;
                m_state = State::Closed;
                connectDone = true;
                changed.notify_all();
                return;
            }
            socket->setSslConfiguration(*ssl);
            socket->open(QNetworkRequest(address));
        },
        Qt::QueuedConnection);

    std::unique_lock<std::mutex> lock(mutex);
    const auto limit = std::chrono::milliseconds(qMax(1, settings.connectTimeoutMs));
    // With the default settings this waits 90,000 ms. On a time-out the abort is queued with
    // `aborting` set, and up to 5 more seconds are allowed for onUnconnected to record the
    // outcome.
    if (!changed.wait_for(lock, limit, [this] { return connectDone || stopped; })) {
        m_error = QStringLiteral("no connection within %1 ms").arg(settings.connectTimeoutMs);
        aborting = true;
        lock.unlock();
        QMetaObject::invokeMethod(
            socket, [this] { socket->abort(); }, Qt::QueuedConnection);
        lock.lock();
        changed.wait_for(lock, std::chrono::seconds(5), [this] { return connectDone || stopped; });
    }
    // Any state other than Open, including one still Connecting after the second wait, returns
    // false.
    if (m_state == State::Open)
        return true;
    *error = m_error.isEmpty() ? QStringLiteral("connection failed") : m_error;
    return false;
}

bool Engine::Ping(QString* error)
{
    QByteArray payload;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (m_state != State::Open) {
            *error = QStringLiteral("not open (%1)").arg(scwsStateName(m_state));
            return false;
        }
        // The serial makes each ping's payload distinct.
        payload = "state-" + QByteArray::number(++serial);
        awaitedPong = payload;
        pongArrived = false;
    }
    onSocketThread([this, payload] { socket->ping(payload); }, false);
    std::unique_lock<std::mutex> lock(mutex);
    const auto limit = std::chrono::milliseconds(qMax(1, settings.ioTimeoutMs));
    // The wait ends on the matching pong, on the state leaving Open, on shutdown, or after
    // ioTimeoutMs (30,000 ms by default).
    changed.wait_for(lock, limit, [this] { return pongArrived || m_state != State::Open || stopped; });
    if (pongArrived)
        return true;
    *error = m_state != State::Open ? QStringLiteral("connection lost while waiting for the answer")
                                    : QStringLiteral("no answer within %1 ms").arg(settings.ioTimeoutMs);
    return false;
}

bool Engine::SendText(const QString& text, QString* error)
{
    if (state() != State::Open) {
        *error = QStringLiteral("not open (%1)").arg(scwsStateName(state()));
        return false;
    }
    qint64 written = -1;
    // Capturing `text` and `written` by reference works because the blocking call returns only
    // after the functor has run.
    if (!onSocketThread([this, &text, &written] { written = socket->sendTextMessage(text); }, true)) {
        *error = QStringLiteral("not connected");
        return false;
    }
    // Zero bytes counts as a failure only for a non-empty text.
    if (written < 0 || (written == 0 && !text.isEmpty())) {
        *error = QStringLiteral("the message was not sent (%1)").arg(scwsStateName(state()));
        return false;
    }
    return true;
}

void Engine::Abort()
{
    onSocketThread(
        [this] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Set before abort() so onUnconnected records Aborted and raises no Close message.
                aborting = true;
            }
            // Nothing happens when the engine never connected, since onSocketThread then returns
            // false.
            socket->abort();
        },
        true);
}

void Engine::Close()
{
    onSocketThread(
        [this] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // An abort already under way is not turned into a close.
                if (aborting)
                    return;
                // Keeps aboutToClose from taking this close for the server's.
                closeRequested = true;
                if (m_state == State::Open || m_state == State::CloseReceived)
                    m_state = State::CloseSent;
            }
            socket->close();
        },
        true);
}

} // namespace

// The program compares this number with its own kScWSEngineInterface.
extern "C" Q_DECL_EXPORT int punchlyScWSEngineInterface() { return kScWSEngineInterface; }

extern "C" Q_DECL_EXPORT TScWSEngine* punchlyScWSEngineCreate(
    const scws::Settings* settings, const TScWSEngine::Events* events)
{
    // Copies the settings and the handlers. The caller owns the returned engine.
    return new Engine(*settings, *events);
}
