// The throw hook and the fault handler for GCC/Clang on POSIX systems.
#include "platform/Platform.h"

#include "platform/FixedText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

std::atomic<platform::RaiseObserver> g_observer { nullptr };

using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

CxaThrow runtimeThrow()
{
    static const CxaThrow next = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return next;
}

void notifyRaise(void* object, std::type_info* type, void* returnAddress)
{
    const platform::RaiseObserver observer = g_observer.load(std::memory_order_acquire);
    if (!observer)
        return;
    platform::RaisedException raised;
    raised.type = type;
    raised.address = quintptr(returnAddress);
#if defined(__GLIBCXX__)
    // The runtime's own matching, as a `catch (std::exception&)` would do it;
    // it adjusts the pointer for the base class.
    void* adjusted = object;
    if (type && typeid(std::exception).__do_catch(type, &adjusted, 1))
        raised.standard = static_cast<const std::exception*>(adjusted);
#else
    (void)object;
#endif
    observer(raised);
}

} // namespace

// Every `throw` of the program and of the libraries it loads lands here first
// (this definition in the executable comes before the runtime's). The
// observer must not let anything escape; the exception then goes on as usual.
namespace __cxxabiv1 {
extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type, void (*destructor)(void*))
{
    notifyRaise(object, type, __builtin_return_address(0));
    runtimeThrow()(object, type, destructor);
    __builtin_unreachable();
}
} // namespace __cxxabiv1

// ---- Faults ------------------------------------------------------------------
namespace {

constexpr int kMaxModules = 256;
constexpr size_t kPathMax = 1024;

struct ModuleRange {
    uintptr_t start = 0;
    uintptr_t end = 0;
    char name[128] = {};
};

struct ModuleTable {
    ModuleRange modules[kMaxModules];
    int count = 0;
};

// Everything the handler needs, prepared while it is still safe to allocate.
// The module table is kept twice: a refresh fills the one the handler does
// not read, then switches to it.
struct FaultSetup {
    char logFolder[kPathMax] = {};
    char pendingFile[kPathMax] = {};
    long utcOffsetSeconds = 0;
    ModuleTable tables[2];
    std::atomic<int> current { 0 };
};

FaultSetup g_setup;
std::mutex g_moduleRefresh;
std::atomic_flag g_faultBusy = ATOMIC_FLAG_INIT;
bool g_handlersInstalled = false;

// Text built in the signal handler.
using Text = platform::FixedText<char, 2048>;

void copyPath(char* target, const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    const size_t n = std::min(size_t(bytes.size()), kPathMax - 1);
    std::memcpy(target, bytes.constData(), n);
    target[n] = 0;
}

int collectModule(dl_phdr_info* info, size_t, void* data)
{
    ModuleTable& table = *static_cast<ModuleTable*>(data);
    if (table.count >= kMaxModules)
        return 1;
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        low = std::min<uintptr_t>(low, info->dlpi_addr + ph.p_vaddr);
        high = std::max<uintptr_t>(high, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
    }
    if (high == 0)
        return 0;
    ModuleRange& m = table.modules[table.count++];
    m.start = low;
    m.end = high;
    // The program itself comes first, without a name.
    const QString path = info->dlpi_name && *info->dlpi_name ? QFile::decodeName(info->dlpi_name)
                                                             : QCoreApplication::applicationFilePath();
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    const size_t n = std::min(size_t(name.size()), sizeof(m.name) - 1);
    std::memcpy(m.name, name.constData(), n);
    m.name[n] = 0;
    return 0;
}

const char* moduleOf(uintptr_t address)
{
    const ModuleTable& table = g_setup.tables[g_setup.current.load(std::memory_order_acquire)];
    for (int i = 0; i < table.count; ++i) {
        if (address >= table.modules[i].start && address < table.modules[i].end)
            return table.modules[i].name;
    }
    return "";
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "SIGNAL";
    }
}

const char* faultText(int sig, int code)
{
    switch (sig) {
    case SIGSEGV:
        return "Access violation";
    case SIGBUS:
        return "Bus error";
    case SIGFPE:
        return code == FPE_INTDIV ? "Division by zero" : "Arithmetic fault";
    case SIGILL:
        return "Illegal instruction";
    default:
        return "Fault";
    }
}

uintptr_t faultPc(void* context, [[maybe_unused]] siginfo_t* info)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return uintptr_t(uc->uc_mcontext.pc);
#else
    (void)uc;
    return uintptr_t(info->si_addr);
#endif
}

// Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
void civilFromDays(long long z, int* y, unsigned* m, unsigned* d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int(yoe + era * 400 + (*m <= 2));
}

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void onFault(int sig, siginfo_t* info, void* context)
{
    // One report: a second thread faulting meanwhile waits for the end.
    if (g_faultBusy.test_and_set()) {
        for (;;)
            pause();
    }
    const uintptr_t pc = faultPc(context, info);

    Text headline;
    headline.add("Exception ");
    headline.add(signalName(sig));
    headline.add(": ");
    // A signal sent by a process (kill) carries no fault address.
    const bool sent = info->si_code <= 0;
    headline.add(sent ? "Sent by another process" : faultText(sig, info->si_code));
    if (!sent && (sig == SIGSEGV || sig == SIGBUS)) {
        headline.add(" at address $");
        headline.addNumber(uintptr_t(info->si_addr), 8, 16);
    }
    headline.add(" (OS Exception)");
    Text where;
    where.add("Exception occured at $");
    where.addNumber(pc, 8, 16);
    where.add(" (Module \"");
    where.add(moduleOf(pc));
    where.add("\", Procedure \"\", Unit \"\", Line 0)");

    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long local = now.tv_sec + g_setup.utcOffsetSeconds;
    int year;
    unsigned month, day;
    civilFromDays(local >= 0 ? local / 86400 : (local - 86399) / 86400, &year, &month, &day);
    const long long secs = ((local % 86400) + 86400) % 86400;

    if (g_setup.logFolder[0]) {
        Text path;
        path.add(g_setup.logFolder);
        path.addNumber(unsigned(year), 4);
        path.addNumber(month, 2);
        path.addNumber(day, 2);
        path.add(".log");
        Text line;
        line.add("[");
        line.addNumber(unsigned(year), 4);
        line.add("-");
        line.addNumber(month, 2);
        line.add("-");
        line.addNumber(day, 2);
        line.add(" ");
        line.addNumber(unsigned(secs / 3600), 2);
        line.add(":");
        line.addNumber(unsigned(secs / 60 % 60), 2);
        line.add(":");
        line.addNumber(unsigned(secs % 60), 2);
        line.add("] >> [TFm_Fake.LogException] ");
        line.add(headline.data());
        line.add(" / ");
        line.add(where.data());
        line.add("\r\n");
        int fd = open(path.data(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd < 0 && errno == ENOENT && mkdir(g_setup.logFolder, 0755) == 0)
            fd = open(path.data(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
        if (fd >= 0) {
            writeAll(fd, line.data(), line.size());
            close(fd);
        }
    }
    if (g_setup.pendingFile[0]) {
        const int fd = open(g_setup.pendingFile, O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd >= 0) {
            Text report;
            report.add(signalName(sig));
            report.add("\n");
            report.add(headline.data());
            report.add("\r\n");
            report.add(where.data());
            report.add("\r\n");
            writeAll(fd, report.data(), report.size());
            fsync(fd);
            close(fd);
        }
    }
    // Carrying on after such a fault is not sound: end the way the system
    // would have without us.
    signal(sig, SIG_DFL);
    raise(sig);
}

} // namespace

namespace platform {

void setRaiseObserver(RaiseObserver observer)
{
    // Looked up now, so the first throw does not have to.
    runtimeThrow();
    g_observer.store(observer, std::memory_order_release);
}

QString moduleNameOf(quintptr address)
{
    Dl_info info {};
    if (!address || !dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_fname)
        return QString();
    const QString path = QFile::decodeName(info.dli_fname);
    // The executable may be reported under the name it was started with.
    return QFileInfo(path.isEmpty() ? QCoreApplication::applicationFilePath() : path).fileName();
}

void refreshFaultModules()
{
    const std::lock_guard<std::mutex> lock(g_moduleRefresh);
    const int next = 1 - g_setup.current.load(std::memory_order_relaxed);
    ModuleTable& table = g_setup.tables[next];
    table.count = 0;
    dl_iterate_phdr(collectModule, &table);
    g_setup.current.store(next, std::memory_order_release);
}

void installFaultHandler(const QString& logFolder, const QString& pendingFile)
{
    copyPath(g_setup.logFolder, logFolder);
    copyPath(g_setup.pendingFile, pendingFile);
    g_setup.utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    refreshFaultModules();
    if (g_handlersInstalled)
        return;
    g_handlersInstalled = true;
    // Its own stack, so that a stack overflow can still be reported.
    static char altStack[64 * 1024];
    stack_t ss {};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof(altStack);
    sigaltstack(&ss, nullptr);
    struct sigaction sa { };
    sa.sa_sigaction = onFault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : { SIGSEGV, SIGBUS, SIGFPE, SIGILL })
        sigaction(sig, &sa, nullptr);
}

} // namespace platform
