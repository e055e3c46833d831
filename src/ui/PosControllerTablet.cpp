// The controller's tablet connection: connect attempts on a worker, the
// connection check and its watchdog, and the messages from the tablet.
#include "PosController.h"

#include "base/AppConfig.h"
#include "base/ErrorManager.h"
#include "base/JsonRead.h"
#include "base/LoginInfo.h"
#include "base/ReportSender.h"
#include "service/Addresses.h"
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

} // namespace

void TFm_POSFake::SocketConnectRun()
{
    if (m_options.hooks.SocketConnectRun) {
        m_options.hooks.SocketConnectRun();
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
    QPointer<TFm_POSFake> self(this);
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
    // The token goes into the address percent-encoded, as any query value.
    worker->FConnURL = URL_WSS().replace(QStringLiteral("%s"), QueryValue(LoginInfo().Token));
    SocketConnectThread = worker;
    m_socketWorkers.append(worker);
    worker->StartThread();
    enableTimer(Timer_conn);
}

void TFm_POSFake::WebSocketCreate()
{
    WriteLog(QStringLiteral("[TFm_Fake.WebSocketCreate]"));
    SocketDisconnect();
    try {
        TDM* dm = DM();
        if (!dm)
            throw std::runtime_error("no data module");
        std::shared_ptr<TScWSClient> client = TScWSClient::create();
        QPointer<TFm_POSFake> self(this);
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

void TFm_POSFake::SocketDisconnect()
{
    if (m_options.hooks.SocketDisconnect) {
        m_options.hooks.SocketDisconnect();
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

void TFm_POSFake::SocketConnectFinish(TSocketConnectThread* Sender)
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
    try {
        SocketConnectThread->EndThread();
        if (socketState(false) == kOpen) {
            if (reconn_count > 2)
                SendLog(LoginInfo().ShopId, QStringLiteral("Reconnect"),
                    QStringLiteral("ReconnectCount : %1 / State : %2").arg(reconn_count).arg(kOpen),
                    QStringLiteral("info"));
            reconn_count = 0;
        }
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("[TFm_Fake.SocketConnectFinish] err : ") + errorText(e));
    }
}

void TFm_POSFake::Timer_connTimer()
{
    if (m_options.hooks.Timer_connTimer) {
        m_options.hooks.Timer_connTimer();
        return;
    }
    if (tablet::deferWhileBusy("Timer_conn", [self = QPointer<TFm_POSFake>(this)] {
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

void TFm_POSFake::Timer_reconnTimer()
{
    if (m_options.hooks.Timer_reconnTimer) {
        m_options.hooks.Timer_reconnTimer();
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

void TFm_POSFake::ScWSClientAfterDisconnect()
{
    if (tablet::deferWhileBusy(nullptr, [self = QPointer<TFm_POSFake>(this)] {
            if (self)
                self->ScWSClientAfterDisconnect();
        }))
        return;
    WriteLog(QStringLiteral("[TFm_Fake.ScWSClientAfterDisconnect]"));
}

void TFm_POSFake::ScWSClientMessage(const QByteArray& Data, TScWSClient::MessageKind Kind)
{
    if (tablet::deferWhileBusy(nullptr, [self = QPointer<TFm_POSFake>(this), Data, Kind] {
            if (self)
                self->ScWSClientMessage(Data, Kind);
        }))
        return;
    tablet::Turn turn;
    WriteLog(QStringLiteral("[TFm_Fake.ScWSClientMessage]"));
    const char* kind = Kind == TScWSClient::MessageKind::Text ? "mtText"
        : Kind == TScWSClient::MessageKind::Binary            ? "mtBinary"
                                                              : "mtClose";
    WriteLog(QStringLiteral("[scMsg] --------------------------- Type = ") + QLatin1String(kind));
    const QString text = QString::fromUtf8(Data);
    if (text.isEmpty() || Kind == TScWSClient::MessageKind::Close)
        return;
    WriteLog(QStringLiteral("[scMsg] data : ") + text);
    try {
        const nlohmann::json message = jsonread::parseObject(text);
        const QString cmd = jsonread::text(message, "cmd");
        if (cmd == QStringLiteral("error")) {
            const QString msg = jsonread::text(message, "msg");
            WriteLog(QStringLiteral("[scMsg] error : ") + msg);
            MsgBox(msg);
            return;
        }
        if (jsonread::text(message, "type") != QStringLiteral("member_send"))
            return;
        if (cmd == QStringLiteral("temp_finish") || cmd == QStringLiteral("temp_cancel")) {
            if (Fm_StampShop && Fm_StampShop->isVisible())
                Fm_StampShop->SaveFinish();
            if (Fm_PointShop && Fm_PointShop->isVisible())
                Fm_PointShop->SaveFinish();
            return;
        }
        const bool use = cmd == QStringLiteral("use_point") || cmd == QStringLiteral("use_stamp");
        ResetCustomerInfo();
        cInfo.phone = jsonread::text(message, "phone");
        cInfo.saveType = !use;
        if (LoginInfo().PointShop) {
            cInfo.count = jsonread::text(message, "count");
            PointSave_Fomview();
        } else if (!use) {
            cInfo.count = jsonread::text(message, "count");
            StampSave_Fomview();
        } else {
            const nlohmann::json& list = jsonread::member(message, "list");
            if (!list.is_array())
                throw jsonread::Error("\"list\" is not an array");
            cInfo.benefit_list.clear();
            for (const nlohmann::json& item : list) {
                TBenefitList benefit;
                benefit.card_id = jsonread::text(item, "cards_id");
                benefit.memcards_id = jsonread::text(item, "memcards_id");
                benefit.count = jsonread::text(item, "count");
                benefit.name = jsonread::text(item, "name");
                cInfo.benefit_list.append(benefit);
            }
            BenefitUse_Fomview();
        }
    } catch (const std::exception& e) {
        // The message is dropped; what was already put into cInfo stays.
        WriteLog(QStringLiteral("[TFm_Fake.ScWSClientMessage] err : ") + errorText(e));
    }
}

void TFm_POSFake::endTabletWork()
{
    // Clients being connected are stopped so that their workers return; the
    // workers' threads are then joined before the controller goes.
    for (const auto& worker : m_socketWorkers) {
        worker->EndThread();
        worker->AbortConnect();
    }
    for (const auto& worker : m_socketWorkers) {
        worker->sThread.reset();
        worker->ReleaseClient();
    }
    // An ended worker thread hands its last reference to the GUI thread;
    // taken now, so that nothing of the tablet outlives the controller.
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
    m_socketWorkers.clear();
    SocketConnectThread.reset();
}
