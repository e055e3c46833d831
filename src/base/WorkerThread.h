#pragma once
// A worker thread that runs an IRunnable: one work step on the worker
// (RunThreadBegin), then one step on the GUI thread (RunThread) that the
// worker waits for, again and again until it is told to stop or the work
// step returns false.
#include <QString>
#include <memory>

class QThread;

class IRunnable {
public:
    virtual ~IRunnable() = default;
    // Runs on the GUI thread; the worker waits until it returns.
    virtual void RunThread() = 0;
    // Runs on the worker thread; false ends the loop.
    virtual bool RunThreadBegin() = 0;
};

class TSimpleThread {
public:
    // Holds a reference to `runnable` and starts at once. `name` names the
    // thread for debuggers (empty: unnamed). The reference is released on the
    // GUI thread once the worker has left its loop, so a runnable that owns
    // this thread may end with it.
    explicit TSimpleThread(std::shared_ptr<IRunnable> runnable, const QString& name = {});
    // Stops the worker and waits for it, without deadlock: a hand-over to the
    // GUI thread that has not begun is refused, and while the GUI thread
    // waits, calls the worker hands to it (a message box) still run. Called
    // from inside this thread's own RunThread, or on the worker, it does not
    // wait; the worker then ends right after the current step.
    ~TSimpleThread();
    TSimpleThread(const TSimpleThread&) = delete;
    TSimpleThread& operator=(const TSimpleThread&) = delete;

    QString ThreadName() const;
    // Asks the worker to stop at its next loop check (after the current
    // step); does not wait. A step in progress is never cut short.
    void Terminate();
    bool Terminated() const;
    // The worker has left its loop.
    bool Finished() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    QThread* m_thread = nullptr;
    QString m_name;
};
