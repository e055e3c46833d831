/*
 * Test helpers that share process-wide state: a message presenter that records instead of showing,
 * a per-test data folder that installs configuration, logger and login state and tears them down,
 * a replaceable clock, a file-size cap, an event-pumping wait and a pixel scan for drawn marks.
 * TempDataDir clears the presenter and resets the clock source when it starts, so a FixedClock or
 * presenter settings must be made after it.
 */
#include "TestSupport.h"

#include "base/AppConfig.h"
#include "base/Clock.h"
#include "base/LoginInfo.h"
#include "base/ReportSender.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace testsupport {

namespace {
    RecordingPresenter* g_presenter = nullptr;
}

void RecordingPresenter::showMessage(const QString& caption, const QString& text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages << text;
        m_captions << caption;
    }
    // Called after the lock is released, so the callback may read messages() without deadlocking
    // on the non-recursive mutex.
    if (onMessage)
        onMessage(text);
}

bool RecordingPresenter::askOkCancel(const QString& caption, const QString& text, QObject* owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored as caption|text; every question gets the current answer, which clear() sets back to
    // true.
    m_questions << caption + QLatin1Char('|') + text;
    m_questionOwners << owner;
    return answer;
}

QStringList RecordingPresenter::messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

QStringList RecordingPresenter::captions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_captions;
}

QStringList RecordingPresenter::questions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_questions;
}

QList<QObject*> RecordingPresenter::questionOwners() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_questionOwners;
}

void RecordingPresenter::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.clear();
    m_captions.clear();
    m_questions.clear();
    m_questionOwners.clear();
    answer = true;
    onMessage = nullptr;
}

void installPresenter(RecordingPresenter* presenter)
{
    g_presenter = presenter;
    setMessagePresenter(presenter);
}

// Only valid after installPresenter with a non-null presenter.
RecordingPresenter& presenter() { return *g_presenter; }

TempDataDir::TempDataDir()
{
    AppConfig config;
    config.dataDir = m_dir.path();
    // Nothing listens on the discard port: a test that reaches the service or
    // the log collector without a demo service fails at once, never abroad.
    config.serviceUrl = QStringLiteral("https://127.0.0.1:9");
    config.wsUrl = QStringLiteral("wss://127.0.0.1:9");
    config.logUrl = QStringLiteral("http://127.0.0.1:9");
    config.updateFeed = QStringLiteral("http://127.0.0.1:9/download/update/appcast_PunchlyPos2.xml");
    // A test's reports are its own: none is held back as the repeat of an
    // earlier test's.
    config.reportRepeatWindowMs = 0;
    installAppConfig(config);
    TErrorManager::UseErrorManager();
    TErrorManager::SetAppName(QStringLiteral("PunchlyPos2"));
    TErrorManager::SetLogPath(::logFolder());
    // The program creates its data folder at start; so does every test.
    QDir().mkpath(::dataFolder());
    TLoginInfo::UseLoginInfo();
    TLoginInfo::LoginInfoClear();
    appclock::setSource({});
    if (g_presenter)
        g_presenter->clear();
}

TempDataDir::~TempDataDir()
{
    // The reports a test raised are logged in its folder.
    WaitForReports(30000);
    TErrorManager::SetLogPath(QString());
    installAppConfig(AppConfig());
}

QString TempDataDir::dataFolder() const { return ::dataFolder(); }

QString TempDataDir::logFolder() const { return ::logFolder(); }

QStringList TempDataDir::logLines() const
{
    // The file is chosen by appclock's date, so under a FixedClock it is that day's log.
    QFile f(logFolder() + appclock::now().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList TempDataDir::logMessages() const
{
    QStringList out;
    for (const QString& l : logLines()) {
        const int p = l.indexOf(QStringLiteral(" >> "));
        // Strips a prefix that starts with '[' and has " >> " at index 21, keeping only what
        // follows; any other line stays whole.
        out << (p == 21 && l.startsWith(QLatin1Char('[')) ? l.mid(p + 4) : l);
    }
    return out;
}

void TempDataDir::writeFile(const QString& relativePath, const QByteArray& bytes) const
{
    const QString path = dataFolder() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open is silent; the parent folders were created above.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray TempDataDir::readFile(const QString& relativePath) const
{
    QFile f(dataFolder() + QLatin1Char('/') + relativePath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

FixedClock::FixedClock(const QDateTime& at)
    : m_at(std::make_shared<QDateTime>(at))
{
    // The clock's lambda shares the pointer, so set() changes the time it returns without
    // installing a new source.
    auto p = m_at;
    appclock::setSource([p] { return *p; });
}

FixedClock::~FixedClock() { appclock::setSource({}); }

void FixedClock::set(const QDateTime& at) { *m_at = at; }

#ifdef Q_OS_UNIX
struct FileSizeLimit::Saved {
    rlimit limit {};
    void (*handler)(int) = nullptr;
};

FileSizeLimit::FileSizeLimit(qint64 bytes)
    : m_saved(std::make_unique<Saved>())
{
    getrlimit(RLIMIT_FSIZE, &m_saved->limit);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process; only the soft limit is lowered.
    m_saved->handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_saved->limit;
    limited.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &m_saved->limit);
    std::signal(SIGXFSZ, m_saved->handler);
}

bool FileSizeLimit::supported() { return true; }
#else
struct FileSizeLimit::Saved { };
FileSizeLimit::FileSizeLimit(qint64) { }
FileSizeLimit::~FileSizeLimit() = default;
bool FileSizeLimit::supported() { return false; }
#endif

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is checked before the deadline, so a true condition passes even with a zero
    // time-out; each turn pumps events up to 20 ms, then sleeps 2 ms.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

Ink inkIn(const QImage& image, const QRect& area)
{
    Ink ink;
    bool previousRow = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool row = false;
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c(image.pixel(x, y));
            // A pixel counts as ink when dark (gray under 150) or strongly coloured (saturation
            // over 150).
            if (qGray(c.rgb()) < 150 || c.saturation() > 150) {
                row = true;
                ink.box |= QRect(x, y, 1, 1);
            }
        }
        // Counts a line at each inked row that follows a blank row: ink on rows 3 to 5 and on row
        // 9 gives two lines.
        ink.lines += row && !previousRow;
        previousRow = row;
    }
    return ink;
}

} // namespace testsupport
