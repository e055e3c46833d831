// The worker thread wrapper: the step order across threads, stopping, and
// destruction without deadlock.
#include "base/WorkerThread.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using testsupport::waitFor;

namespace {

bool onGuiThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// A runnable whose steps are supplied by the test; records where they ran.
class ScriptedRunnable : public IRunnable {
public:
    std::function<bool(int)> begin = [](int) { return true; };
    std::function<void(int)> step = [](int) {};
    std::atomic<int> begins { 0 };
    std::atomic<int> steps { 0 };
    std::atomic<bool> beginOffGui { true };
    std::atomic<bool> stepOnGui { true };
    std::atomic<bool>* destroyedOnGui = nullptr;

    ~ScriptedRunnable() override
    {
        if (destroyedOnGui)
            *destroyedOnGui = onGuiThread();
    }
    bool RunThreadBegin() override
    {
        if (onGuiThread())
            beginOffGui = false;
        return begin(++begins);
    }
    void RunThread() override
    {
        if (!onGuiThread())
            stepOnGui = false;
        step(++steps);
    }
};

} // namespace

TEST(SimpleThread, AlternatesWorkerAndGuiStepsUntilTheWorkStepSaysStop)
{
    auto r = std::make_shared<ScriptedRunnable>();
    r->begin = [](int n) { return n < 4; };
    TSimpleThread thread(r, QStringLiteral("Scripted_1"));
    EXPECT_EQ(thread.ThreadName(), QStringLiteral("Scripted_1"));
    ASSERT_TRUE(waitFor([&] { return thread.Finished(); }));
    EXPECT_EQ(r->begins, 4);
    EXPECT_EQ(r->steps, 3);
    EXPECT_TRUE(r->beginOffGui);
    EXPECT_TRUE(r->stepOnGui);
}

TEST(SimpleThread, TerminateFromTheGuiStepEndsTheLoopAfterIt)
{
    auto r = std::make_shared<ScriptedRunnable>();
    TSimpleThread* self = nullptr;
    r->step = [&](int) { self->Terminate(); };
    TSimpleThread thread(r);
    self = &thread;
    ASSERT_TRUE(waitFor([&] { return thread.Finished(); }));
    EXPECT_EQ(r->begins, 1);
    EXPECT_EQ(r->steps, 1);
    EXPECT_TRUE(thread.Terminated());
}

TEST(SimpleThread, ReferenceReleasedOnTheGuiThreadOnceTheWorkerEnds)
{
    std::atomic<bool> destroyedOnGui { false };
    std::weak_ptr<ScriptedRunnable> watch;
    {
        auto r = std::make_shared<ScriptedRunnable>();
        r->begin = [](int) { return false; };
        r->destroyedOnGui = &destroyedOnGui;
        watch = r;
        TSimpleThread thread(std::move(r));
        ASSERT_TRUE(waitFor([&] { return thread.Finished(); }));
    }
    ASSERT_TRUE(waitFor([&] { return watch.expired(); }));
    EXPECT_TRUE(destroyedOnGui);
}

// The worker asks the GUI thread for a message box while the GUI thread is
// destroying the thread: the box still runs, the pending step is refused.
TEST(SimpleThread, DestroyedWhileTheWorkerWaitsOnTheGuiThread)
{
    testsupport::TempDataDir dir;
    std::atomic<bool> inBegin { false };
    auto r = std::make_shared<ScriptedRunnable>();
    r->begin = [&](int) {
        inBegin = true;
        QThread::msleep(100);
        MsgBox(QStringLiteral("from the worker"));
        return true;
    };
    auto thread = std::make_unique<TSimpleThread>(r);
    ASSERT_TRUE(waitFor([&] { return inBegin.load(); }));
    thread.reset(); // must return
    EXPECT_EQ(testsupport::presenter().messages(), QStringList { QStringLiteral("from the worker") });
    EXPECT_EQ(r->steps, 0);
    EXPECT_EQ(r->begins, 1);
}

TEST(SimpleThread, DestroyedFromInsideItsOwnGuiStep)
{
    auto r = std::make_shared<ScriptedRunnable>();
    std::unique_ptr<TSimpleThread> thread;
    std::atomic<bool> destroyed { false };
    r->step = [&](int) {
        thread.reset(); // must not wait for the worker that waits for us
        destroyed = true;
    };
    std::weak_ptr<ScriptedRunnable> watch = r;
    thread = std::make_unique<TSimpleThread>(std::move(r));
    ASSERT_TRUE(waitFor([&] { return destroyed.load(); }));
    // The worker ends by itself and lets its runnable go.
    ASSERT_TRUE(waitFor([&] { return watch.expired(); }));
}
