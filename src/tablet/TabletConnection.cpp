#include "TabletConnection.h"

#include "base/AppConfig.h"
#include "base/ErrorManager.h"
#include "base/LoginInfo.h"
#include "base/ReportSender.h"
#include "base/TextHelpers.h"
#include "tablet/ConnectWorker.h"
#include "tablet/TabletDataModule.h"
#include "tablet/TabletGate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace {

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The name of the data module client's state; with `ping`, an open
// connection is pinged and its answer waited for.
QString socketState(bool ping)
{
    TDM* dm = DM();
    if (!dm)
        return {};
    return ping ? dm->GetSocketState() : dm->SocketStateName();
}

const QString kOpen = QStringLiteral("sOpen");

// How much of a dropped message the log keeps.
constexpr qsizetype kDroppedLoggedBytes = 200;

// An enabled timer keeps its interval running.
void enableTimer(QTimer* timer)
{
    if (!timer->isActive())
        timer->start();
}

} // namespace

TabletConnection::TabletConnection(Hooks hooks, std::function<QString()> address, QObject* parent)
    : QObject(parent)
    , Timer_reconn(new QTimer(this))
    , Timer_conn(new QTimer(this))
    , m_hooks(std::move(hooks))
    , m_address(std::move(address))
{
    Timer_conn->setInterval(appConfig().wsCheckIntervalMs);
    Timer_reconn->setInterval(appConfig().wsWatchdogIntervalMs);
    connect(Timer_reconn, &QTimer::timeout, this, &TabletConnection::Timer_reconnTimer);
    connect(Timer_conn, &QTimer::timeout, this, &TabletConnection::Timer_connTimer);
}

TabletConnection::~TabletConnection() { endTabletWork(); }

void TabletConnection::SocketConnectRun()
{
    if (m_hooks.SocketConnectRun) {
        m_hooks.SocketConnectRun();
        return;
    }
    if (isThreadRun)
        return;
    WriteLog(QStringLiteral("[TFm_Fake.SocketConnectRun] state : ") + socketState(true));
    if (socketState(true) == kOpen)
        return;
    ++reconn_count;
    WriteLog(QStringLiteral("[TFm_Fake.SocketConnectRun] reconn_count : ") + QString::number(reconn_count));
    isThreadRun = true;
    WebSocketCreate();

    // Workers whose thread has ended, and that nothing else holds any more,
    // are let go here.
    m_socketWorkers.removeIf(
        [](const std::shared_ptr<TSocketConnectThread>& w) { return w->Finished() && w.use_count() == 1; });
    auto worker = TSocketConnectThread::create(DM() ? DM()->ScWSClient : nullptr);
    QPointer<TabletConnection> self(this);
    worker->FOnFinish = [self](TSocketConnectThread* sender) {
        if (!self)
            return;
        // The worker waits for this hand-over: when the finish has to wait
        // for the end of a tablet turn, the worker is ended now so that it
        // never connects again meanwhile.
        std::weak_ptr<TSocketConnectThread> later = sender->weak_from_this();
        if (tablet::deferWhileBusy(nullptr, [self, later] {
                const auto w = later.lock();
                if (self && w)
                    self->SocketConnectFinish(w.get());
            })) {
            sender->EndThread();
            return;
        }
        self->SocketConnectFinish(sender);
    };
    worker->FConnURL = m_address ? m_address() : QString();
    SocketConnectThread = worker;
    m_socketWorkers.append(worker);
    worker->StartThread();
    enableTimer(Timer_conn);
}

void TabletConnection::WebSocketCreate()
{
    WriteLog(QStringLiteral("[TFm_Fake.WebSocketCreate]"));
    SocketDisconnect();
    try {
        TDM* dm = DM();
        if (!dm)
            throw std::runtime_error("no data module");
        std::shared_ptr<TScWSClient> client = TScWSClient::create();
        QPointer<TabletConnection> self(this);
        client->setOnMessage([self](const QByteArray& data, TScWSClient::MessageKind kind) {
            if (self)
                self->ScWSClientMessage(data, kind);
        });
        client->setOnAfterDisconnect([self] {
            if (self)
                self->ScWSClientAfterDisconnect();
        });
        dm->ScWSClient = std::move(client);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("[TFm_Fake.WebSocketCreate] err : ") + errorText(e));
    }
}

void TabletConnection::SocketDisconnect()
{
    if (m_hooks.SocketDisconnect) {
        m_hooks.SocketDisconnect();
        return;
    }
    TDM* dm = DM();
    if (!dm || !dm->ScWSClient)
        return;
    const std::shared_ptr<TScWSClient> client = dm->ScWSClient;
    const TScWSClient::State state = client->state();
    if (state == TScWSClient::State::Open) {
        QString error;
        try {
            client->Abort(&error);
            client->Close(&error);
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("[TFm_Fake.SocketDisconnect] err : ") + errorText(e));
        }
    } else if (state == TScWSClient::State::Connecting) {
        // A detached client is never connected again: its attempt ends now
        // instead of holding its worker until the connect gives up.
        QString ignored;
        client->Abort(&ignored);
    }
    dm->ScWSClient.reset();
    Timer_conn->stop();
}

void TabletConnection::SocketConnectFinish(TSocketConnectThread* Sender)
{
    if (!Sender || Sender != SocketConnectThread.get()) {
        // An attempt abandoned by the watchdog ends late: it was replaced.
        if (Sender)
            Sender->EndThread();
        WriteLog(
            QStringLiteral("[TFm_Fake.SocketConnectFinish] late finish of an abandoned attempt ignored"));
        return;
    }
    const QString state = socketState(true);
    WriteLog(QStringLiteral("[TFm_Fake.SocketConnectFinish] state : ") + state);
    isThreadRun = false;
    Timer_reconn->stop();
    reconn_time = 0;
    bool open = false;
    try {
        SocketConnectThread->EndThread();
        if (socketState(false) == kOpen) {
            if (reconn_count > 2)
                SendLog(LoginInfo().ShopId, QStringLiteral("Reconnect"),
                    QStringLiteral("ReconnectCount : %1 / State : %2").arg(reconn_count).arg(kOpen),
                    QStringLiteral("info"));
            reconn_count = 0;
            open = true;
        }
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("[TFm_Fake.SocketConnectFinish] err : ") + errorText(e));
    }
    if (open)
        Q_EMIT connected();
}

void TabletConnection::Timer_connTimer()
{
    if (m_hooks.Timer_connTimer) {
        m_hooks.Timer_connTimer();
        return;
    }
    if (tablet::deferWhileBusy("Timer_conn", [self = QPointer<TabletConnection>(this)] {
            if (self && self->Timer_conn->isActive())
                self->Timer_connTimer();
        }))
        return;
    TDM* dm = DM();
    if (!dm || !dm->ScWSClient) {
        WriteLog(QStringLiteral("[TFm_Fake.Timer_connTimer] exit : not Assigned"));
        return;
    }
    // An open connection is left alone: no line, no ping.
    const QString state = socketState(false);
    if (state == kOpen)
        return;
    try {
        WriteLog(QStringLiteral("[TFm_Fake.Timer_connTimer] state : ") + state);
        enableTimer(Timer_reconn);
        SocketConnectRun();
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("[TFm_Fake.Timer_connTimer] err : ") + errorText(e));
    }
}

void TabletConnection::Timer_reconnTimer()
{
    if (m_hooks.Timer_reconnTimer) {
        m_hooks.Timer_reconnTimer();
        return;
    }
    reconn_time += Timer_reconn->interval();
    WriteLog(QStringLiteral("[TFm_Fake.Timer_reconnTimer] : ") + QString::number(reconn_time));
    if (reconn_time <= appConfig().wsAbandonMs)
        return;
    // The attempt hangs: abandoned; the next Timer_conn tick starts afresh.
    if (SocketConnectThread)
        SocketConnectThread->EndThread();
    isThreadRun = false;
    Timer_reconn->stop();
    reconn_time = 0;
}

void TabletConnection::ScWSClientAfterDisconnect()
{
    if (tablet::deferWhileBusy(nullptr, [self = QPointer<TabletConnection>(this)] {
            if (self)
                self->ScWSClientAfterDisconnect();
        }))
        return;
    WriteLog(QStringLiteral("[TFm_Fake.ScWSClientAfterDisconnect]"));
    Q_EMIT dropped();
}

void TabletConnection::ScWSClientMessage(const QByteArray& Data, TScWSClient::MessageKind Kind)
{
    if (tablet::busy() && m_held >= kMaxHeldMessages) {
        // The first one dropped is logged with its start, the count when the
        // held ones are taken in. The protocol has no "busy" answer.
        if (m_dropped++ == 0)
            WriteLog(QStringLiteral("[TFm_Fake.ScWSClientMessage] busy, %1 messages wait; dropped : ")
                         .arg(kMaxHeldMessages)
                + QString::fromUtf8(Data.left(kDroppedLoggedBytes)));
        return;
    }
    if (tablet::deferWhileBusy(nullptr, [self = QPointer<TabletConnection>(this), Data, Kind] {
            if (!self)
                return;
            --self->m_held;
            self->ScWSClientMessage(Data, Kind);
        })) {
        ++m_held;
        return;
    }
    if (m_dropped > 0) {
        WriteLog(QStringLiteral("[TFm_Fake.ScWSClientMessage] busy, messages dropped : %1").arg(m_dropped));
        m_dropped = 0;
    }
    tablet::Turn turn;
    WriteLog(QStringLiteral("[TFm_Fake.ScWSClientMessage]"));
    const char* kind = Kind == TScWSClient::MessageKind::Text ? "mtText"
        : Kind == TScWSClient::MessageKind::Binary            ? "mtBinary"
                                                              : "mtClose";
    WriteLog(QStringLiteral("[scMsg] --------------------------- Type = ") + QLatin1String(kind));
    const QString text = QString::fromUtf8(Data);
    if (text.isEmpty() || Kind == TScWSClient::MessageKind::Close)
        return;
    // A tablet may send megabytes; the log keeps the start and the length
    // (logs are kept for a month).
    constexpr qsizetype kMaxLoggedChars = 4096;
    WriteLog(QStringLiteral("[scMsg] data : ") + CutText(text, kMaxLoggedChars)
        + (text.size() > kMaxLoggedChars ? QStringLiteral(" (%1 characters)").arg(text.size()) : QString()));
    const QString fault = QStringLiteral("[TFm_Fake.ScWSClientMessage] err : ");
    try {
        // A request read in part still reaches the owner, which takes in
        // what was read before the fault.
        const TabletRequest request = readTabletMessage(Data, LoginInfo().PointShop);
        if (m_onRequest)
            m_onRequest(request);
        if (!request.error.isEmpty())
            WriteLog(fault + request.error);
    } catch (const std::exception& e) {
        WriteLog(fault + errorText(e));
    }
}

void TabletConnection::stopTimers()
{
    Timer_conn->stop();
    Timer_reconn->stop();
}

void TabletConnection::endTabletWork()
{
    // Clients being connected are stopped so that their workers return; the
    // workers' threads are then joined before the owner goes.
    for (const auto& worker : m_socketWorkers) {
        worker->EndThread();
        worker->AbortConnect();
    }
    for (const auto& worker : m_socketWorkers) {
        worker->sThread.reset();
        worker->ReleaseClient();
    }
    // An ended worker thread hands its last reference to the GUI thread;
    // taken now, so that nothing of the tablet outlives the owner.
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    m_socketWorkers.clear();
    SocketConnectThread.reset();
}
