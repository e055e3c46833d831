#include "ExceptionNotifier.h"

#include "AppConfig.h"
#include "ErrorManager.h"
#include "QuietThread.h"
#include "ReportSender.h"
#include "TextHelpers.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <boost/core/demangle.hpp>
#include <boost/stacktrace.hpp>

#include <QHash>

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

// Frames captured at a throw, and the most caller lines a report keeps.
constexpr std::size_t kCapturedFrames = 64;
constexpr std::size_t kReportedFrames = 16;

// Code built from the program's own sources: its source tree, not the build
// tree that may lie inside it (generated code) nor any library's headers.
bool ownSource(const QString& sourceFile)
{
    static const QString sourceRoot = QDir::cleanPath(QStringLiteral(PUNCHLY_SOURCE_ROOT)) + QLatin1Char('/');
    static const QString buildRoot = QDir::cleanPath(QStringLiteral(PUNCHLY_BINARY_ROOT)) + QLatin1Char('/');
    // A compiler cache may record sources relative to the build directory,
    // where the compiler ran.
    QString file = QDir::fromNativeSeparators(sourceFile);
    if (QDir::isRelativePath(file))
        file = buildRoot + file;
    file = QDir::cleanPath(file);
    return file.startsWith(sourceRoot, Qt::CaseInsensitive)
        && !file.startsWith(buildRoot, Qt::CaseInsensitive);
}

std::mutex g_notifyMutex; // one notification at a time in the process
thread_local bool t_notifying = false; // this thread runs the notifiers now

std::mutex g_registryMutex;
std::vector<std::pair<int, TExceptionNotifier>> g_notifiers;
int g_nextId = 1;
std::atomic<int> g_notifierCount { 0 };

QString className(const std::type_info* type)
{
    if (!type)
        return QString();
    QString name = QString::fromStdString(boost::core::demangle(type->name()));
    // Some runtimes spell the kind in front of the name.
    for (const QLatin1String prefix : { QLatin1String("class "), QLatin1String("struct ") }) {
        if (name.startsWith(prefix))
            name = name.mid(prefix.size());
    }
    return name;
}

TExceptionInfo describe(const platform::RaisedException& raised)
{
    TExceptionInfo info;
    info.className = className(raised.type);
    info.address = raised.address;
    if (raised.standard) {
        info.message = QString::fromUtf8(raised.standard->what()).trimmed();
        info.hasMessage = !info.message.isEmpty();
    }
    // The stack now, from the throwing code outwards: the frames above the
    // throw site belong to the hook.
    const boost::stacktrace::stacktrace stack(0, kCapturedFrames);
    const auto& frames = stack.as_vector();
    std::size_t first = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (quintptr(frames[i].address()) == raised.address) {
            first = i + 1;
            break;
        }
    }
    for (std::size_t i = first; i < frames.size(); ++i)
        info.frames.push_back(quintptr(frames[i].address()));
    return info;
}

void onRaise(const platform::RaisedException& raised)
{
    if (t_notifying || g_notifierCount.load(std::memory_order_acquire) == 0
        || exceptiontracking::threadIsQuiet())
        return;
    t_notifying = true;
    try {
        const std::lock_guard<std::mutex> serial(g_notifyMutex);
        const TExceptionInfo info = describe(raised);
        std::vector<TExceptionNotifier> notifiers;
        {
            const std::lock_guard<std::mutex> lock(g_registryMutex);
            for (const auto& entry : g_notifiers)
                notifiers.push_back(entry.second);
        }
        for (const TExceptionNotifier& notify : notifiers) {
            try {
                notify(info);
            } catch (...) {
                // A notifier's own failure is never reported (see t_notifying).
            }
        }
    } catch (...) {
    }
    t_notifying = false;
}

QString hexAddress(quintptr address)
{
    return QStringLiteral("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper();
}

QString locationText(const TSourceLocation& l)
{
    return QStringLiteral("Module \"%1\", Procedure \"%2\", Unit \"%3\", Line %4")
        .arg(l.module, l.procedure, l.unit)
        .arg(l.line);
}

} // namespace

namespace exceptiontracking {

void Start() { platform::setRaiseObserver(onRaise); }

void Stop() { platform::setRaiseObserver(nullptr); }

int AddNotifier(TExceptionNotifier notifier)
{
    const std::lock_guard<std::mutex> lock(g_registryMutex);
    const int id = g_nextId++;
    g_notifiers.emplace_back(id, std::move(notifier));
    g_notifierCount.store(int(g_notifiers.size()), std::memory_order_release);
    return id;
}

void RemoveNotifier(int id)
{
    // A notification running on another thread may still hold a copy.
    std::unique_lock<std::mutex> serial(g_notifyMutex, std::defer_lock);
    if (!t_notifying)
        serial.lock();
    const std::lock_guard<std::mutex> lock(g_registryMutex);
    std::erase_if(g_notifiers, [id](const auto& entry) { return entry.first == id; });
    g_notifierCount.store(int(g_notifiers.size()), std::memory_order_release);
}

} // namespace exceptiontracking

TSourceLocation LookupSourceLocation(quintptr codeAddress)
{
    TSourceLocation l;
    if (!codeAddress)
        return l;
    // A return address points after the call; the call itself is one before.
    const boost::stacktrace::frame frame(reinterpret_cast<const void*>(codeAddress - 1));
    const std::string file = frame.source_file();
    if (file.empty())
        return l;
    l.module = platform::moduleNameOf(codeAddress);
    l.procedure = QString::fromStdString(frame.name());
    l.path = QString::fromStdString(file);
    l.unit = QFileInfo(l.path).fileName();
    l.line = int(frame.source_line());
    return l;
}

const QStringList& NeverReportedClasses()
{
    // Expected network and file failures. The program's transports report
    // failures by result, not by exception, so no type of ours stands for
    // them; the names are kept for exceptions that carry them.
    static const QStringList names = {
        QStringLiteral("EIdReplyRFCError"),
        QStringLiteral("EFCreateError"),
        QStringLiteral("EIdConnClosedGracefully"),
        QStringLiteral("EIdConnectTimeout"),
        QStringLiteral("EIdReadTimeout"),
        QStringLiteral("EOSError"),
        QStringLiteral("EIdNotConnected"),
    };
    return names;
}

QString ExceptionHeadline(const TExceptionInfo& e)
{
    QString line = QStringLiteral("Exception ") + e.className;
    if (e.hasMessage)
        line += QStringLiteral(": ") + e.message;
    if (e.isOS)
        line += QStringLiteral(" (OS Exception)");
    return line;
}

QString ExceptionReportText(const QString& shopId, const TExceptionInfo& e)
{
    const QString eol = QStringLiteral("\r\n");
    QString text = QStringLiteral("ShopId : ") + shopId + eol;
    text += ExceptionHeadline(e) + eol;
    const TSourceLocation at = LookupSourceLocation(e.address);
    text
        += QStringLiteral("Exception occured at $%1 (%2)").arg(hexAddress(e.address), locationText(at)) + eol;
    // From the throw outwards up to the frame that handles the exception.
    // Which frame catches is only known to the unwinder once it searches, so
    // the walk ends at the first frame of the program's own code: the code
    // that called into whatever threw, where a handler usually sits.
    std::size_t kept = 0;
    for (const quintptr frame : e.frames) {
        if (kept == kReportedFrames)
            break;
        const TSourceLocation l = LookupSourceLocation(frame);
        if (l.module.isEmpty())
            continue;
        text += locationText(l) + eol;
        ++kept;
        if (ownSource(l.path))
            break;
    }
    return text;
}

namespace {

// Reports of one exception (class, message and place) within the repeat
// window: a malformed message sent again and again by a device would
// otherwise cost a report each time.
struct Repeats {
    std::chrono::steady_clock::time_point lastSent;
    int held = 0;
};
std::mutex g_repeatMutex;
QHash<QString, Repeats> g_repeats;
constexpr qsizetype kMaxRepeatKeys = 1024;

// How many repeats were held back since the last report of `e`, or -1 when
// this one is held back too.
int repeatsBefore(const TExceptionInfo& e)
{
    const auto now = std::chrono::steady_clock::now();
    const auto window = std::chrono::milliseconds(appConfig().reportRepeatWindowMs);
    const QString key = ExceptionHeadline(e) + QLatin1Char('\n') + QString::number(e.address, 16);
    const std::lock_guard<std::mutex> lock(g_repeatMutex);
    auto it = g_repeats.find(key);
    if (it != g_repeats.end() && now - it->lastSent < window) {
        if (it->held++ == 0)
            WriteLog(QStringLiteral("[LogException] repeated within %1 s, held back : ")
                         .arg(appConfig().reportRepeatWindowMs / 1000)
                + ExceptionHeadline(e));
        return -1;
    }
    if (it == g_repeats.end()) {
        if (g_repeats.size() >= kMaxRepeatKeys)
            g_repeats.removeIf([&](const auto& entry) { return now - entry.value().lastSent >= window; });
        if (g_repeats.size() >= kMaxRepeatKeys)
            g_repeats.clear();
        it = g_repeats.insert(key, Repeats {});
    }
    const int held = it->held;
    it->lastSent = now;
    it->held = 0;
    return held;
}

} // namespace

void LogException(const TExceptionInfo& e, const QString& shopId)
{
    if (InArray(e.className, NeverReportedClasses()))
        return;
    const int held = repeatsBefore(e);
    if (held < 0)
        return;
    // The source lines are looked up on the report thread, not here: the
    // first lookup on a thread reads the debug information (some 45 MiB,
    // kept for the thread's life).
    const QString eol = QStringLiteral("\r\n");
    const QString shortText = QStringLiteral("ShopId : ") + shopId + eol + ExceptionHeadline(e) + eol
        + QStringLiteral("Exception occured at $") + hexAddress(e.address) + eol;
    SendLogWith(
        shopId, e.className, shortText,
        [shopId, e, held] {
            QString text = ExceptionReportText(shopId, e);
            if (held > 0)
                text += QStringLiteral("Repeated %1 more times since the last report\r\n").arg(held);
            return text;
        },
        QStringLiteral("err"));
}

QString PendingReportPath()
{
    return dataFolder() + platform::pathSeparator() + QStringLiteral("pending_report.txt");
}

void InstallFaultReport() { platform::installFaultHandler(logFolder(), PendingReportPath()); }

bool SendPendingReport(const QString& shopId)
{
    // Far more than a report holds; anything longer is not one of ours.
    constexpr qint64 kMaxReport = 64 * 1024;
    QFile file(PendingReportPath());
    if (!file.exists())
        return false;
    QByteArray bytes;
    QString openError;
    const bool opened = platform::openRegularFile(file, QIODevice::ReadOnly, &openError);
    if (opened) {
        bytes = file.read(kMaxReport + 1);
        file.close();
    } else if (!QFileInfo(file.fileName()).isFile()) {
        // Not a report this program wrote (a FIFO or a device): removed
        // without reading it.
        WriteLog(QStringLiteral("[SendPendingReport] err : ") + openError);
        file.remove();
        return false;
    }
    // Removed before sending, so that a report is sent once at most, also
    // when this start ends badly.
    if (!file.remove()) {
        WriteLog(QStringLiteral("[SendPendingReport] err : ") + file.errorString());
        return false;
    }
    const qsizetype eol = bytes.indexOf('\n');
    const QString method = eol > 0 ? QString::fromUtf8(bytes.left(eol)).trimmed() : QString();
    const QString rest = eol > 0 ? QString::fromUtf8(bytes.mid(eol + 1)) : QString();
    if (bytes.size() > kMaxReport || method.isEmpty() || !rest.startsWith(QStringLiteral("Exception "))) {
        WriteLog(QStringLiteral("[SendPendingReport] err : the pending report is unreadable"));
        return false;
    }
    SendLog(shopId, method, QStringLiteral("ShopId : ") + shopId + QStringLiteral("\r\n") + rest,
        QStringLiteral("err"));
    return true;
}
