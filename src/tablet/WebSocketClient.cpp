#include "WebSocketClient.h"

#include "WebSocketEngine.h"
#include "base/AppConfig.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <atomic>
#include <mutex>

namespace {

// Whether `folder` is the build tree or inside it.
bool insideBuildTree(const QString& folder)
{
    const QString tree = QFileInfo(QStringLiteral(PUNCHLY_BUILD_TREE)).canonicalFilePath();
    const QString here = QFileInfo(folder).canonicalFilePath();
    if (tree.isEmpty() || here.isEmpty())
        return false;
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return here.compare(tree, cs) == 0 || here.startsWith(tree + u'/', cs);
}

QString defaultModulePath()
{
    const QString name = QStringLiteral(PUNCHLY_WEBSOCKET_MODULE_NAME);
    if (!QCoreApplication::instance())
        return {}; // no program folder known
    // Beside the program as installed. Tests and benchmarks run from other
    // folders of the build tree and take the module where the build put it;
    // an installed program never looks there, even when that tree exists.
    const QString folder = QCoreApplication::applicationDirPath();
    const QString beside = QDir(folder).filePath(name);
    if (!QFileInfo::exists(beside) && insideBuildTree(folder))
        return QDir(QStringLiteral(PUNCHLY_WEBSOCKET_MODULE_DIR)).filePath(name);
    return beside;
}

// The module's factory, or null with the reason in `error`. The module stays
// loaded to the end of the process: its socket threads may outlive callers.
ScWSEngineCreateFn loadEngineFactory(const QString& path, QString* error)
{
    const QString file = path.isEmpty() ? defaultModulePath() : path;
    const QString failed = QStringLiteral("WebSocket module not loaded: ");
    if (file.isEmpty()) {
        *error = failed + QStringLiteral("no program folder to look in");
        return nullptr;
    }
    QLibrary module(file);
    module.setLoadHints(QLibrary::PreventUnloadHint);
    if (!module.load()) {
        *error = failed + module.errorString();
        return nullptr;
    }
    const auto version
        = reinterpret_cast<ScWSEngineInterfaceFn>(module.resolve(PUNCHLY_SCWS_INTERFACE_SYMBOL));
    const auto create = reinterpret_cast<ScWSEngineCreateFn>(module.resolve(PUNCHLY_SCWS_CREATE_SYMBOL));
    if (!version || !create) {
        *error = failed + module.errorString();
        return nullptr;
    }
    platform::refreshFaultModules();
    if (version() != kScWSEngineInterface) {
        *error = failed
            + QStringLiteral("%1 has interface %2, %3 expected")
                  .arg(module.fileName())
                  .arg(version())
                  .arg(kScWSEngineInterface);
        return nullptr;
    }
    return create;
}

} // namespace

struct TScWSClient::Impl {
    Settings settings;
    QObject* gui = nullptr; // context of the events on the GUI thread
    MessageHandler onMessage; // GUI thread only
    DisconnectHandler onDisconnect;

    std::mutex loading; // guards `released` and the making of `engine`
    bool released = false;
    // Made by the first connect; until then nothing was ever connected.
    std::atomic<TScWSEngine*> engine = nullptr;

    void post(std::function<void()> event)
    {
        QMetaObject::invokeMethod(gui, std::move(event), Qt::QueuedConnection);
    }

    // The engine, loading the module when none was made yet.
    TScWSEngine* load(QString* error)
    {
        std::lock_guard<std::mutex> lock(loading);
        if (released) {
            *error = QStringLiteral("client released");
            return nullptr;
        }
        if (TScWSEngine* made = engine.load())
            return made;
        const ScWSEngineCreateFn create = loadEngineFactory(settings.modulePath, error);
        if (!create)
            return nullptr;
        // Raised on the socket's thread; the handlers run on the GUI thread.
        TScWSEngine::Events events;
        events.message = [this](const QByteArray& data, MessageKind kind) {
            post([this, data, kind] {
                if (const MessageHandler handler = onMessage)
                    handler(data, kind);
            });
        };
        events.disconnected = [this] {
            post([this] {
                if (const DisconnectHandler handler = onDisconnect)
                    handler();
            });
        };
        TScWSEngine* made = create(&settings, &events);
        if (!made) {
            *error = QStringLiteral("WebSocket module not loaded: it made no client");
            return nullptr;
        }
        engine.store(made);
        return made;
    }

    void shutdown()
    {
        std::lock_guard<std::mutex> lock(loading);
        released = true;
        if (TScWSEngine* made = engine.load())
            made->shutdown();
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
    s.modulePath = config.wsModulePath;
    return s;
}

std::shared_ptr<TScWSClient> TScWSClient::create(const Settings& settings)
{
    // The socket's thread ends as soon as the last reference goes; the object
    // itself goes at the next turn of the GUI thread's event loop, since that
    // reference may be dropped inside one of the client's own events. The
    // queued call owns it: a loop that never turns again (the end of the
    // program) deletes it with the call.
    return std::shared_ptr<TScWSClient>(new TScWSClient(settings), [](TScWSClient* client) {
        client->d->shutdown();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            delete client;
            return;
        }
        QMetaObject::invokeMethod(
            app, [owned = std::shared_ptr<TScWSClient>(client)] { (void)owned; }, Qt::QueuedConnection);
    });
}

TScWSClient::TScWSClient(const Settings& settings)
    : d(std::make_unique<Impl>())
{
    d->settings = settings;
    d->gui = new QObject;
}

TScWSClient::~TScWSClient()
{
    d->shutdown();
    delete d->engine.load();
    // Events still queued for the handlers go with their context.
    delete d->gui;
}

void TScWSClient::setOnMessage(MessageHandler handler) { d->onMessage = std::move(handler); }

void TScWSClient::setOnAfterDisconnect(DisconnectHandler handler) { d->onDisconnect = std::move(handler); }

TScWSClient::State TScWSClient::state() const
{
    const TScWSEngine* engine = d->engine.load();
    return engine ? engine->state() : State::Closed;
}

QString TScWSClient::stateName(State state) { return scwsStateName(state); }

bool TScWSClient::Connect(const QString& url, QString* error)
{
    TScWSEngine* engine = d->load(error);
    return engine && engine->Connect(url, error);
}

// Before the first connect there is no connection: the operations below
// answer as for a closed one without loading the module.

bool TScWSClient::Ping(QString* error)
{
    if (TScWSEngine* engine = d->engine.load())
        return engine->Ping(error);
    *error = QStringLiteral("not open (%1)").arg(stateName(State::Closed));
    return false;
}

bool TScWSClient::SendText(const QString& text, QString* error)
{
    if (TScWSEngine* engine = d->engine.load())
        return engine->SendText(text, error);
    *error = QStringLiteral("not open (%1)").arg(stateName(State::Closed));
    return false;
}

bool TScWSClient::Abort(QString* error)
{
    Q_UNUSED(error);
    if (TScWSEngine* engine = d->engine.load())
        engine->Abort();
    return true;
}

bool TScWSClient::Close(QString* error)
{
    Q_UNUSED(error);
    if (TScWSEngine* engine = d->engine.load())
        engine->Close();
    return true;
}
