/*
 * Gives the program one shared WebSocket client through a global TDM, the first one made, and
 * reports that client's state by name; GetSocketState also logs the state and pings an open
 * connection.
 */
#include "Udm.h"

#include "diagnostics/uDebugWIn.h"

#include <exception>

namespace {
TDM* g_dm = nullptr;
}

TDM::TDM(QObject* parent)
    : QObject(parent)
    , ScWSClient(TScWSClient::create())
{
    // Only the first TDM becomes the instance; later ones never replace it.
    if (!g_dm)
        g_dm = this;
}

TDM::~TDM()
{
    if (g_dm == this)
        g_dm = nullptr;
}

TDM* TDM::instance() { return g_dm; }

QString TDM::SocketStateName() const
{
    return ScWSClient ? TScWSClient::stateName(ScWSClient->state()) : QString();
}

QString TDM::GetSocketState()
{
    if (!ScWSClient)
        return {};
    // This copy keeps the client alive through the call even if the member is replaced meanwhile.
    const std::shared_ptr<TScWSClient> client = ScWSClient;
    QString name;
    try {
        const TScWSClient::State state = client->state();
        name = TScWSClient::stateName(state);
        TDebugWindow::Add(QStringLiteral("[TDM.GetSocketState] state : ") + name);
        if (state == TScWSClient::State::Open) {
            QString error;
            // A failed ping is only logged; the state name is still returned.
            if (!client->Ping(&error))
                TDebugWindow::Add(QStringLiteral("[TDM.GetSocketState] Ping err : ") + error);
        }
    } catch (const std::exception& e) {
        TDebugWindow::Add(QStringLiteral("[TDM.GetSocketState] err : ") + QString::fromUtf8(e.what()));
    }
    return name;
}
