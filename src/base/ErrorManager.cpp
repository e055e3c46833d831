#include "ErrorManager.h"

#include "Clock.h"
#include "Folders.h"
#include "TextHelpers.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

struct ErrorManagerState {
    QString url;
    QString path;
    QString appName;
};

// Guards the instance fields and serialises the open-append-close cycle so
// that lines of different threads never interleave.
QMutex g_logMutex;
std::unique_ptr<ErrorManagerState> g_instance;
std::atomic<MessagePresenter*> g_presenter { nullptr };

QString withTrailingSeparator(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += platform::pathSeparator();
    return path;
}

template <typename F> auto onGuiThread(F&& f)
{
    QCoreApplication* app = QCoreApplication::instance();
    using R = decltype(f());
    if (!app || QThread::currentThread() == app->thread())
        return f();
    R result {};
    QMetaObject::invokeMethod(
        app, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

} // namespace

void TErrorManager::UseErrorManager()
{
    QMutexLocker lock(&g_logMutex);
    if (!g_instance)
        g_instance = std::make_unique<ErrorManagerState>();
}

bool TErrorManager::Exists()
{
    QMutexLocker lock(&g_logMutex);
    return g_instance != nullptr;
}

QString TErrorManager::AppName()
{
    QMutexLocker lock(&g_logMutex);
    return g_instance ? g_instance->appName : QString();
}

void TErrorManager::SetAppName(const QString& value)
{
    QMutexLocker lock(&g_logMutex);
    if (g_instance)
        g_instance->appName = value;
}

QString TErrorManager::SendURL()
{
    QMutexLocker lock(&g_logMutex);
    return g_instance ? g_instance->url : QString();
}

void TErrorManager::SetSendURL(const QString& value)
{
    QMutexLocker lock(&g_logMutex);
    if (g_instance)
        g_instance->url = value;
}

QString TErrorManager::LogPath()
{
    QMutexLocker lock(&g_logMutex);
    return g_instance ? g_instance->path : QString();
}

void TErrorManager::SetLogPath(const QString& value)
{
    QMutexLocker lock(&g_logMutex);
    if (g_instance)
        g_instance->path = withTrailingSeparator(value);
}

void TErrorManager::Log(const QString& Msg)
{
    QMutexLocker lock(&g_logMutex);
    // Before the log folder is configured there is nowhere to write (never
    // the working folder).
    if (!g_instance || g_instance->path.isEmpty())
        return;
    const QString folder = g_instance->path;
    // One reading for the file name and the time stamp, so a line written
    // across midnight never lands in the previous day's file.
    const QDateTime now = appclock::now();
    if (!QDir(folder).exists())
        ForceFolder(folder);
    QFile file(folder + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log"));
    const QString line = now.toString(QStringLiteral("[yyyy-MM-dd hh:mm:ss]")) + QStringLiteral(" >> ") + Msg
        + QStringLiteral("\r\n");
    QString openError;
    if (!platform::openRegularFile(file, QIODevice::WriteOnly | QIODevice::Append, &openError)) {
        platform::debugOutput(QStringLiteral("Exception : ") + openError);
        return;
    }
    const QByteArray bytes = platform::encodeLogText(line);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString err = file.errorString();
        file.close();
        platform::debugOutput(QStringLiteral("Exception : ") + err);
        return;
    }
    file.close();
}

void WriteLog(const QString& message) { TErrorManager::Log(message); }

void setMessagePresenter(MessagePresenter* presenter) { g_presenter.store(presenter); }

MessagePresenter* messagePresenter() { return g_presenter.load(); }

namespace {

// Messages longer than this are cut: a service text of megabytes would take
// the box minutes to lay out, and the log would keep all of it.
constexpr qsizetype kMaxMessageChars = 1000;

QString cutMessage(const QString& text) { return CutText(text, kMaxMessageChars); }

} // namespace

void MsgBox(const QString& message)
{
    const QString text = cutMessage(message);
    onGuiThread([&] {
        if (MessagePresenter* p = g_presenter.load())
            p->showMessage(QStringLiteral("펀칠리"), text);
        else
            platform::debugOutput(QStringLiteral("[MsgBox] ") + text);
        return 0;
    });
    WriteLog(QStringLiteral("[MsgBox] ") + text);
}

bool MsgQuestion(const QString& caption, const QString& text, QObject* owner)
{
    return onGuiThread([&] {
        MessagePresenter* p = g_presenter.load();
        return p ? p->askOkCancel(caption, text, owner) : false;
    });
}
