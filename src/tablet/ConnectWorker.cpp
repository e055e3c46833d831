#include "ConnectWorker.h"

#include <QRandomGenerator>

#include <exception>

std::shared_ptr<TSocketConnectThread> TSocketConnectThread::create(std::shared_ptr<TScWSClient> client)
{
    return std::shared_ptr<TSocketConnectThread>(new TSocketConnectThread(std::move(client)));
}

TSocketConnectThread::TSocketConnectThread(std::shared_ptr<TScWSClient> client)
    : m_client(std::move(client))
{
}

TSocketConnectThread::~TSocketConnectThread() = default;

void TSocketConnectThread::StartThread()
{
    if (sThread)
        return;
    m_name = QStringLiteral("SocketConn_") + QString::number(QRandomGenerator::global()->bounded(1000));
    sThread = std::make_unique<TSimpleThread>(shared_from_this(), m_name);
}

void TSocketConnectThread::EndThread()
{
    if (!sThread)
        return;
    try {
        sThread->Terminate();
    } catch (const std::exception&) {
        // Ending a worker that already ended is not an error.
    }
}

void TSocketConnectThread::AbortConnect()
{
    QString ignored;
    if (m_client && m_client->state() == TScWSClient::State::Connecting)
        m_client->Abort(&ignored);
}

bool TSocketConnectThread::Finished() const { return !sThread || sThread->Finished(); }

bool TSocketConnectThread::RunThreadBegin()
{
    isFinish = false;
    try {
        SocketConnect();
    } catch (const std::exception&) {
        // A failed attempt ends like an unsuccessful one: the controller
        // sees the client's state.
    }
    isFinish = true;
    return true;
}

bool TSocketConnectThread::SocketConnect()
{
    // Why a connect failed goes only to the debug window, which the program
    // never opens; the controller reads the outcome from the client's state.
    QString error;
    return m_client && m_client->Connect(FConnURL, &error);
}

void TSocketConnectThread::RunThread()
{
    if (!isFinish)
        return;
    if (FOnFinish)
        FOnFinish(this);
    ReleaseClient();
    // One attempt per worker: the loop never connects a second time, even
    // when nobody ended it.
    if (sThread)
        sThread->Terminate();
}
