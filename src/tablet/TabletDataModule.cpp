#include "TabletDataModule.h"

#include <exception>

namespace {
TDM* g_dm = nullptr;
}

TDM::TDM(QObject* parent)
    : QObject(parent)
    , ScWSClient(TScWSClient::create())
{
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
    const std::shared_ptr<TScWSClient> client = ScWSClient;
    QString name;
    try {
        const TScWSClient::State state = client->state();
        name = TScWSClient::stateName(state);
        if (state == TScWSClient::State::Open) {
            QString error;
            // A ping left unanswered shows in the state of the next query.
            client->Ping(&error);
        }
    } catch (const std::exception&) {
        // The state read so far is the answer.
    }
    return name;
}
