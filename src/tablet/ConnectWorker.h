#pragma once
// The connect worker: one per connect attempt. On its own thread it connects
// the client it was given and blocks until the connection is open or has
// failed; then its OnFinish is raised on the GUI thread. The worker holds its
// client, so a client is never released while it is being connected.
#include "WebSocketClient.h"
#include "base/WorkerThread.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TSocketConnectThread : public IRunnable, public std::enable_shared_from_this<TSocketConnectThread> {
public:
    // `client` is the data module's client at the start of the attempt.
    static std::shared_ptr<TSocketConnectThread> create(std::shared_ptr<TScWSClient> client);
    ~TSocketConnectThread() override;

    std::unique_ptr<TSimpleThread> sThread; // none until started
    std::atomic<bool> isFinish { false }; // the connect step has ended
    QString FConnURL; // ConnURL
    // OnFinish, raised on the GUI thread with this worker.
    std::function<void(TSocketConnectThread*)> FOnFinish;

    // GUI thread: starts the worker's thread (once), named "SocketConn_" and
    // a random number from 0 to 999.
    void StartThread();
    // GUI thread: asks the thread to stop once the current step has returned.
    void EndThread();
    // Any thread: a connect in progress gives up at once.
    void AbortConnect();
    // GUI thread: lets go of the client (done by RunThread once the connect
    // step is over, so that the client is always released on the GUI thread).
    void ReleaseClient() { m_client.reset(); }
    // The thread has left its loop (or never started).
    bool Finished() const;

    // Worker thread: the connect step; always true.
    bool RunThreadBegin() override;
    // Worker thread: connects the client to ConnURL.
    bool SocketConnect();
    // GUI thread: raises OnFinish when the connect step has ended.
    void RunThread() override;

private:
    explicit TSocketConnectThread(std::shared_ptr<TScWSClient> client);
    std::shared_ptr<TScWSClient> m_client;
    QString m_name;
};
