/*
 * Runs an IRunnable on a QThread: one step on the worker, then one step posted to the GUI thread
 * that the worker waits for, until terminated or the worker step returns false. All coordination
 * lives in a State shared by the owner and the worker lambda, so it outlives whichever goes first.
 * A hand-over moves from Idle to Pending to Running to Done, or from Pending to Refused when the
 * destructor refuses it. The destructor waits for `finished` while still running the GUI thread's
 * queued calls, unless it is called from the worker or inside its own RunThread.
 */
#include "WorkerThread.h"

#include "ErrorManager.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

struct TSimpleThread::State {
    enum class HandOver { Idle, Pending, Running, Done, Refused };

    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<IRunnable> runnable;
    bool terminated = false;
    bool abandoned = false; // the owner is gone: no more hand-overs
    bool finished = false;
    HandOver handOver = HandOver::Idle;
    // The destructor compares this with its own thread to find out that it was called from within
    // RunThread.
    Qt::HANDLE handOverThread = nullptr; // the thread running RunThread

    // GUI thread: runs RunThread unless the hand-over was refused meanwhile.
    void runHandOver()
    {
        {
            // The Pending check and the switch to Running share one lock, so the destructor either
            // refuses the hand-over before it starts or sees it Running.
            std::lock_guard<std::mutex> lock(mutex);
            if (handOver != HandOver::Pending)
                return;
            handOver = HandOver::Running;
            handOverThread = QThread::currentThreadId();
        }
        // A std::exception is logged so that Done is still set and the worker does not wait
        // forever.
        try {
            runnable->RunThread();
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("[TSimpleThread.RunThread] err : ") + QString::fromUtf8(e.what()));
        }
        std::lock_guard<std::mutex> lock(mutex);
        handOver = HandOver::Done;
        handOverThread = nullptr;
        changed.notify_all();
    }

    // Worker: hands RunThread to the GUI thread and waits for it.
    void handOverAndWait(const std::shared_ptr<State>& self)
    {
        // Without an application there is no GUI thread to hand the step to, so it runs on the
        // worker.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            runnable->RunThread();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The owner is gone; no new hand-over is posted.
            if (abandoned)
                return;
            handOver = HandOver::Pending;
        }
        // Capturing `self` keeps State alive until the queued call has run, even if the owner is
        // already destroyed.
        QMetaObject::invokeMethod(
            app, [self] { self->runHandOver(); }, Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(mutex);
        // Done and Refused both release the worker; Idle then readies the next round.
        changed.wait(lock, [this] { return handOver == HandOver::Done || handOver == HandOver::Refused; });
        handOver = HandOver::Idle;
    }

    // Worker thread body.
    static void run(const std::shared_ptr<State>& self)
    {
        // This local copy keeps the runnable alive to the end of run, after State drops its
        // reference.
        std::shared_ptr<IRunnable> runnable = self->runnable;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                // Termination is checked only between steps.
                if (self->terminated)
                    break;
            }
            bool more = false;
            try {
                // An exception leaves `more` false and ends the loop.
                more = runnable->RunThreadBegin();
            } catch (const std::exception& e) {
                WriteLog(
                    QStringLiteral("[TSimpleThread.RunThreadBegin] err : ") + QString::fromUtf8(e.what()));
            }
            if (!more)
                break;
            self->handOverAndWait(self);
        }
        {
            // The destructor waits for `finished`, which is set under the lock with the notify.
            std::lock_guard<std::mutex> lock(self->mutex);
            self->runnable.reset();
            self->finished = true;
            self->changed.notify_all();
        }
        // The last reference may own the thread object: let it go on the GUI thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [r = std::move(runnable)]() mutable { r.reset(); }, Qt::QueuedConnection);
    }
};

TSimpleThread::TSimpleThread(std::shared_ptr<IRunnable> runnable, const QString& name)
    : m_state(std::make_shared<State>())
    , m_name(name)
{
    m_state->runnable = std::move(runnable);
    std::shared_ptr<State> state = m_state;
    // The lambda holds its own State reference, so the worker never depends on this object staying
    // alive.
    m_thread = QThread::create([state] { State::run(state); });
    if (!name.isEmpty())
        m_thread->setObjectName(name);
    m_thread->start();
}

TSimpleThread::~TSimpleThread()
{
    bool insideOwnHandOver = false;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->terminated = true;
        m_state->abandoned = true;
        // Only a hand-over that has not begun is refused; a Running one is let to finish.
        if (m_state->handOver == State::HandOver::Pending) {
            m_state->handOver = State::HandOver::Refused;
            m_state->changed.notify_all();
        }
        insideOwnHandOver = m_state->handOver == State::HandOver::Running
            && m_state->handOverThread == QThread::currentThreadId();
    }
    if (insideOwnHandOver || QThread::currentThread() == m_thread) {
        // Waiting here would wait for ourselves; the thread object goes once
        // the worker has ended.
        QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        // The finished signal has already fired, so the connection alone would never delete the
        // thread object.
        if (m_thread->isFinished())
            m_thread->deleteLater();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    // Only the GUI thread must keep draining queued calls while it waits.
    const bool onGuiThread = app && QThread::currentThread() == app->thread();
    std::unique_lock<std::mutex> lock(m_state->mutex);
    while (!m_state->finished) {
        if (onGuiThread) {
            // Calls the worker hands to this thread meanwhile (a message box
            // shown for it) must still run, or the worker would never end.
            lock.unlock();
            QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
            lock.lock();
            // A short timed wait, because queued calls arrive through the event queue and do not
            // signal `changed`.
            m_state->changed.wait_for(lock, std::chrono::milliseconds(5));
        } else {
            m_state->changed.wait(lock);
        }
    }
    lock.unlock();
    // run has returned; this waits for the QThread itself to end before deleting it.
    m_thread->wait();
    delete m_thread;
}

QString TSimpleThread::ThreadName() const { return m_name; }

// Sends no notify; the worker sees the flag at its next loop check.
void TSimpleThread::Terminate()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->terminated = true;
}

bool TSimpleThread::Terminated() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->terminated;
}

bool TSimpleThread::Finished() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->finished;
}
