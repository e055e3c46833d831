/*
 * Queues reports for the log service and posts them one at a time on one background thread, so
 * SendLog and SendLogWith return at once. Each report records the log service address when it is
 * raised. The thread makes the report's text, builds the form with ReportFields and hands it to
 * the ReportPost that setReportPost installed, which is read under g_postMutex. The queue holds at
 * most kMaxWaitingReports; reports dropped from it, and reports still waiting at StopReports, are
 * logged with their short form and never posted. After StopReports, each new report is only
 * logged.
 */
#include "ReportSender.h"

#include "ErrorManager.h"
#include "QuietThread.h"
#include "SystemInfo.h"

#include <QMutex>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Guards g_post: setReportPost may replace it on any thread while the report thread copies it.
QMutex g_postMutex;
ReportPost g_post;

// The address is taken when the report is raised, so a later change of the log service address
// does not redirect a report that is already waiting.
struct Report {
    QString url; // the log service's address when the report was raised
    QString shopId;
    QString method;
    QString mode;
    QString msg; // the text, or its short form when makeMsg makes it
    std::function<QString()> makeMsg; // the text, made on the report thread

    // The long text is made only here, on the report thread, when makeMsg is set.
    QString text() const { return makeMsg ? makeMsg() : msg; }
};

void postForm(const QString& url, const QStringList& lines);

// Logs a report that was never posted the way a failed post is logged, with
// its short form: making the whole text here would cost the caller what the
// report thread is for.
void logUnsent(const Report& report, const QString& why)
{
    TErrorManager::Log(QStringLiteral("[SendError LogList] Exception : ") + why);
    WriteLog(QStringLiteral("[SendLog] ") + report.msg);
}

// The reports waiting and the thread that posts them. Made at the first
// report and never destroyed: the thread may still wait on it at exit.
class ReportQueue {
public:
    // Dropped reports are collected and logged only after the lock is released, so logging never
    // runs under m_mutex. Example: with 32 waiting, a 33rd makes 33; the loop moves the oldest
    // into `dropped` and 32 stay.
    void add(Report report)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stopped) {
            lock.unlock();
            logUnsent(report, QStringLiteral("the program is ending; the report was not sent"));
            return;
        }
        std::deque<Report> dropped;
        m_waiting.push_back(std::move(report));
        while (m_waiting.size() > std::size_t(kMaxWaitingReports)) {
            dropped.push_back(std::move(m_waiting.front()));
            m_waiting.pop_front();
        }
        // The thread starts with the first report, not when the queue is made.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        lock.unlock();
        m_changed.notify_all();
        for (const Report& r : dropped)
            logUnsent(
                r, QStringLiteral("%1 reports were waiting; the oldest was dropped").arg(kMaxWaitingReports));
    }

    // Both conditions are needed because run pops a report before posting it: an empty queue alone
    // would return while the last report is still going out. A negative timeout counts as 0.
    bool wait(int timeoutMs)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)),
            [this] { return m_waiting.empty() && !m_posting; });
    }

    // The grace wait comes first. Then the queue is marked stopped and emptied under the lock, so
    // run cannot take the remaining reports. Then abandon is set so a post in progress gives up.
    // The join follows, and only then are the leftovers logged.
    void stop(int graceMs)
    {
        wait(graceMs);
        std::deque<Report> unsent;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
            unsent.swap(m_waiting);
        }
        m_abandon.store(true);
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        for (const Report& r : unsent)
            logUnsent(r, QStringLiteral("the program is ending; the report was not sent"));
    }

    const std::atomic<bool>& abandon() const { return m_abandon; }

private:
    // QuietThread keeps exceptions on this thread from being reported, because such a report would
    // come back to this same thread.
    void run()
    {
        const exceptiontracking::QuietThread quiet;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopped || !m_waiting.empty(); });
            // Checked before taking a report; stop takes the remaining reports itself.
            if (m_stopped)
                return;
            const Report report = std::move(m_waiting.front());
            m_waiting.pop_front();
            // Set while still locked, so wait never sees an empty queue without the post in
            // progress.
            m_posting = true;
            lock.unlock();
            // Made outside the lock, so a slow makeMsg never blocks add or wait.
            const QString msg = report.text();
            postForm(report.url, ReportFields(report.shopId, report.method, msg, report.mode));
            // Logged after the post whether it succeeded or failed.
            WriteLog(QStringLiteral("[SendLog] ") + msg);
            lock.lock();
            m_posting = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Report> m_waiting;
    bool m_posting = false;
    bool m_stopped = false;
    std::atomic<bool> m_abandon { false };
    std::thread m_thread;
};

// Made once and never deleted, so a report thread still running at exit never refers to a
// destroyed queue.
ReportQueue& queue()
{
    static ReportQueue* const q = new ReportQueue;
    return *q;
}

void postForm(const QString& url, const QStringList& lines)
{
    // Without an error manager nothing is posted and nothing is logged.
    if (!TErrorManager::Exists())
        return;
    // The post function is copied under the lock and called outside it, so a slow post never
    // blocks setReportPost.
    ReportPost post;
    {
        QMutexLocker lock(&g_postMutex);
        post = g_post;
    }
    const QString error = post ? post(url, EncodeReportForm(lines), queue().abandon())
                               : QStringLiteral("no report sender installed");
    if (!error.isEmpty())
        TErrorManager::Log(QStringLiteral("[SendError LogList] Exception : ") + error);
}

} // namespace

void setReportPost(ReportPost post)
{
    QMutexLocker lock(&g_postMutex);
    g_post = std::move(post);
}

QStringList ReportFields(
    const QString& shopId, const QString& method, const QString& msg, const QString& mode)
{
    return {
        QStringLiteral("class=PunchlyPos2"),
        QStringLiteral("mode=") + mode,
        QStringLiteral("shop_id=") + shopId,
        QStringLiteral("winos=") + GetOSProductName(),
        QStringLiteral("appver=") + GetProductVersion(),
        QStringLiteral("method=") + method,
        QStringLiteral("msg=") + msg,
    };
}

// Only the first "=" splits a line. Example: {"a=x y", "b"} gives "a=x%20y&b=", and "a=1=2" gives
// "a=1%3D2".
QByteArray EncodeReportForm(const QStringList& lines)
{
    QByteArray form;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (!form.isEmpty())
            form.append('&');
        form.append(name.toUtf8());
        form.append('=');
        form.append(QUrl::toPercentEncoding(value));
    }
    return form;
}

// TErrorManager::SendURL is read now, on the caller's thread.
void SendLog(const QString& shopId, const QString& method, const QString& msg, const QString& mode)
{
    queue().add(Report { TErrorManager::SendURL(), shopId, method, mode, msg, {} });
}

void SendLogWith(const QString& shopId, const QString& method, const QString& shortMsg,
    std::function<QString()> makeMsg, const QString& mode)
{
    queue().add(Report { TErrorManager::SendURL(), shopId, method, mode, shortMsg, std::move(makeMsg) });
}

bool WaitForReports(int timeoutMs) { return queue().wait(timeoutMs); }

void StopReports(int graceMs) { queue().stop(graceMs); }

// Posts on the calling thread and waits for the result, without going through the queue.
void TErrorManager::Send(const QStringList& LogList) { postForm(SendURL(), LogList); }
