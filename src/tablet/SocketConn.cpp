/*
 * Runs one connect attempt of a TScWSClient on a TSimpleThread. RunThreadBegin makes the blocking
 * Connect and then sets isFinish. Once RunThread sees isFinish, it raises FOnFinish, drops the
 * client and terminates the thread, so each worker connects once. Each step is noted in the debug
 * window under the worker's name.
 */
#include "SocketConn.h"

#include "diagnostics/Vendrix_Lib.h"
#include "diagnostics/uDebugWIn.h"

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
    // The number runs from 0 to 999, so two workers can share a name.
    m_name = QStringLiteral("SocketConn_") + QString::number(QRandomGenerator::global()->bounded(1000));
    sThread = std::make_unique<TSimpleThread>(shared_from_this(), m_name);
    TDebugWindow::Add(QStringLiteral("Thread... StartThread : ") + m_name);
}

void TSocketConnectThread::EndThread()
{
    if (!sThread)
        return;
    try {
        TDebugWindow::Add(QStringLiteral("Thread... EndThread : ") + m_name);
        sThread->Terminate();
    } catch (const std::exception& e) {
        TDebugWindow::Add(QStringLiteral("Thread... EndThread err : ") + QString::fromUtf8(e.what()));
    }
}

void TSocketConnectThread::AbortConnect()
{
    QString ignored;
    // Aborting while the client is connecting ends the blocked Connect early, which then answers
    // false.
    if (m_client && m_client->state() == TScWSClient::State::Connecting)
        m_client->Abort(&ignored);
}

bool TSocketConnectThread::Finished() const { return !sThread || sThread->Finished(); }

bool TSocketConnectThread::RunThreadBegin()
{
    TDebugWindow::Add(QStringLiteral("Thread... RunThreadBegin : ") + m_name);
    // Cleared before the connect so that RunThread does nothing while the connect blocks.
    isFinish = false;
    try {
        SocketConnect();
    } catch (const std::exception& e) {
        TDebugWindow::Add(QStringLiteral("Thread... RunThreadBegin err : ") + QString::fromUtf8(e.what()));
    }
    isFinish = true;
    return true;
}

bool TSocketConnectThread::SocketConnect()
{
    QString error;
    if (!m_client)
        error = QStringLiteral("no client");
    else if (m_client->Connect(FConnURL, &error))
        return true;
    // The address carries the token; an error text that quotes it must not.
    TDebugWindow::Add(QStringLiteral("Thread... SocketConnect err : ") + RedactUrlSecrets(error));
    return false;
}

void TSocketConnectThread::RunThread()
{
    if (!isFinish)
        return;
    TDebugWindow::Add(QStringLiteral("Thread... RunThread : ") + m_name);
    if (FOnFinish)
        FOnFinish(this);
    // If this is the last reference to the client, its deleter stops the socket's thread here.
    ReleaseClient();
    // One attempt per worker: the loop never connects a second time, even
    // when nobody ended it.
    if (sThread)
        sThread->Terminate();
}
