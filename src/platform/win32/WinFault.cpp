// The throw hook and the fault handler on Windows: a vectored exception
// handler sees every C++ exception when it is raised (first chance), and the
// unhandled-exception filter writes the report of a fault.
#include "WinFault.h"

#include "WinSystem.h"

#include "../FixedText.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <exception>
#include <windows.h>
#if defined(__GNUC__) && !defined(_MSC_VER)
#include <cxxabi.h>
#include <unwind.h>
#endif

namespace {

std::atomic<winsys::RaiseHook> g_observer { nullptr };

#if defined(_MSC_VER)
PVOID g_vectoredHandler = nullptr;

// The compiler's description of a thrown object (offsets relative to the
// image base on 64-bit systems, plain addresses on 32-bit ones).
constexpr DWORD kCppException = 0xE06D7363;
struct ThrowInfoRecord {
    std::uint32_t attributes;
    std::int32_t unwind;
    std::int32_t forwardCompat;
    std::int32_t catchableTypes;
};
struct CatchableTypeList {
    std::int32_t count;
    std::int32_t types[1];
};
struct CatchableTypeRecord {
    std::uint32_t properties;
    std::int32_t type;
    std::int32_t mdisp;
    std::int32_t pdisp;
    std::int32_t vdisp;
    std::int32_t size;
    std::int32_t copy;
};

LONG CALLBACK onRaise(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    const winsys::RaiseHook observer = g_observer.load(std::memory_order_acquire);
    if (!observer || record->ExceptionCode != kCppException || record->NumberParameters < 3)
        return EXCEPTION_CONTINUE_SEARCH;
    char* object = reinterpret_cast<char*>(record->ExceptionInformation[1]);
    const auto* info = reinterpret_cast<const ThrowInfoRecord*>(record->ExceptionInformation[2]);
#if defined(_WIN64)
    const auto base = record->NumberParameters >= 4 ? std::uintptr_t(record->ExceptionInformation[3]) : 0;
#else
    const std::uintptr_t base = 0;
#endif
    winsys::Raised raised;
    raised.address = std::uintptr_t(record->ExceptionAddress);
    if (info && info->catchableTypes) {
        const auto* list
            = reinterpret_cast<const CatchableTypeList*>(base + std::uintptr_t(info->catchableTypes));
        for (std::int32_t i = 0; i < list->count; ++i) {
            const auto* entry
                = reinterpret_cast<const CatchableTypeRecord*>(base + std::uintptr_t(list->types[i]));
            // The type descriptor is the type's std::type_info object.
            const auto* type = reinterpret_cast<const std::type_info*>(base + std::uintptr_t(entry->type));
            if (i == 0)
                raised.type = type;
            if (*type == typeid(std::exception) && entry->pdisp < 0 && object)
                raised.standard = reinterpret_cast<const std::exception*>(object + entry->mdisp);
        }
    }
    observer(raised);
    return EXCEPTION_CONTINUE_SEARCH;
}
#elif defined(__GNUC__) && defined(_WIN64)
PVOID g_vectoredHandler = nullptr;

// GCC's unwinder raises every C++ throw as this exception, with the
// _Unwind_Exception of the thrown object as its one parameter.
constexpr DWORD kGccThrow = 0x20474343; // "GCC "
constexpr std::uint64_t kGnuCxxPrimary = 0x474e5543432b2b00ULL; // "GNUCC++\0"
constexpr std::uint64_t kGnuCxxDependent = 0x474e5543432b2b01ULL; // "GNUCC++\1"

// libstdc++'s header in front of every thrown object, ending with the
// unwinder's record (the C++ ABI's __cxa_exception on this target). A
// rethrown std::exception_ptr has the same shape with the object's address in
// the first member.
struct CxaExceptionHeader {
    std::type_info* exceptionType;
    void (*exceptionDestructor)(void*);
    void (*unexpectedHandler)();
    void (*terminateHandler)();
    CxaExceptionHeader* nextException;
    int handlerCount;
    int handlerSwitchValue;
    const unsigned char* actionRecord;
    const unsigned char* languageSpecificData;
    _Unwind_Ptr catchTemp;
    void* adjustedPtr;
    _Unwind_Exception unwindHeader;
};
static_assert(
    offsetof(CxaExceptionHeader, unwindHeader) + sizeof(_Unwind_Exception) == sizeof(CxaExceptionHeader));

// Modules whose frames lie between the throwing code and the raise: the
// system's raise routine and the GCC runtime.
bool isRaiseMachinery(std::uintptr_t pc)
{
    wchar_t name[MAX_PATH];
    if (!winsys::moduleFileNameOf(pc, name, MAX_PATH))
        return false;
    for (const wchar_t* runtime :
        { L"ntdll.dll", L"kernelbase.dll", L"kernel32.dll", L"libgcc_s_seh-1.dll", L"libstdc++-6.dll" }) {
        if (_wcsicmp(name, runtime) == 0)
            return true;
    }
    // A program linked with the runtime statically carries it in its own image.
    DWORD64 imageBase = 0;
    const RUNTIME_FUNCTION* entry = RtlLookupFunctionEntry(pc, &imageBase, nullptr);
    if (!entry)
        return false;
    const std::uintptr_t start = std::uintptr_t(imageBase + entry->BeginAddress);
    return start == reinterpret_cast<std::uintptr_t>(&__cxxabiv1::__cxa_throw)
        || start == reinterpret_cast<std::uintptr_t>(&__cxxabiv1::__cxa_rethrow)
        || start == reinterpret_cast<std::uintptr_t>(&_Unwind_RaiseException)
        || start == reinterpret_cast<std::uintptr_t>(&_Unwind_Resume_or_Rethrow)
        || start == reinterpret_cast<std::uintptr_t>(&std::rethrow_exception);
}

// The return address into the code that threw: the raise's context unwound
// past the system and the runtime frames.
std::uintptr_t throwingCode(const CONTEXT& raise)
{
    CONTEXT context = raise;
    for (int depth = 0; depth < 16 && context.Rip; ++depth) {
        const DWORD64 pc = context.Rip;
        if (depth > 0 && !isRaiseMachinery(std::uintptr_t(pc)))
            return std::uintptr_t(pc);
        DWORD64 imageBase = 0;
        RUNTIME_FUNCTION* entry = RtlLookupFunctionEntry(pc, &imageBase, nullptr);
        if (entry) {
            void* handlerData = nullptr;
            DWORD64 establisher = 0;
            RtlVirtualUnwind(
                UNW_FLAG_NHANDLER, imageBase, pc, entry, &context, &handlerData, &establisher, nullptr);
        } else {
            // A leaf function: the return address is on top of the stack.
            context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
            context.Rsp += 8;
        }
    }
    return std::uintptr_t(raise.Rip);
}

LONG CALLBACK onRaise(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    const winsys::RaiseHook observer = g_observer.load(std::memory_order_acquire);
    if (!observer || record->ExceptionCode != kGccThrow || record->NumberParameters < 1)
        return EXCEPTION_CONTINUE_SEARCH;
    auto* unwind = reinterpret_cast<_Unwind_Exception*>(record->ExceptionInformation[0]);
    if (!unwind)
        return EXCEPTION_CONTINUE_SEARCH;
    const auto* header = reinterpret_cast<const CxaExceptionHeader*>(unwind + 1) - 1;
    void* object = nullptr;
    if (unwind->exception_class == kGnuCxxPrimary) {
        object = unwind + 1;
    } else if (unwind->exception_class == kGnuCxxDependent) {
        object = reinterpret_cast<void*>(header->exceptionType);
        header = object ? static_cast<const CxaExceptionHeader*>(object) - 1 : nullptr;
    }
    if (!object || !header)
        return EXCEPTION_CONTINUE_SEARCH;
    winsys::Raised raised;
    raised.type = header->exceptionType;
    // The runtime's own matching, as a `catch (std::exception&)` would do it;
    // it adjusts the pointer for the base class.
    void* adjusted = object;
    if (raised.type && typeid(std::exception).__do_catch(raised.type, &adjusted, 1))
        raised.standard = static_cast<const std::exception*>(adjusted);
    raised.address = pointers->ContextRecord ? throwingCode(*pointers->ContextRecord) : 0;
    observer(raised);
    return EXCEPTION_CONTINUE_SEARCH;
}
#endif

constexpr std::size_t kPathMax = 1024;

// Everything the filter needs is in fixed buffers, set while it is still safe
// to allocate: a fault may come from a broken heap.
wchar_t g_logFolder[kPathMax] = {};
wchar_t g_pendingFile[kPathMax] = {};
std::atomic_flag g_faultBusy = ATOMIC_FLAG_INIT;
bool g_filterInstalled = false;

using Line = platform::FixedText<char, 2048>;
using Path = platform::FixedText<wchar_t, kPathMax + 32>;

void copyPath(wchar_t* target, const std::wstring& path)
{
    const std::size_t n = path.size() < kPathMax - 1 ? path.size() : kPathMax - 1;
    std::wmemcpy(target, path.data(), n);
    target[n] = 0;
}

const char* faultName(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
        return "EAccessViolation: Access violation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "EDivByZero: Division by zero";
    case EXCEPTION_STACK_OVERFLOW:
        return "EStackOverflow: Stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        return "EPrivilege: Illegal instruction";
    default:
        return "EExternalException: External exception";
    }
}

void writeFile(const wchar_t* path, const Line& text, bool truncate)
{
    HANDLE h = CreateFileW(path, truncate ? GENERIC_WRITE : FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
        truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr);
    FlushFileBuffers(h);
    CloseHandle(h);
}

LONG WINAPI onFault(EXCEPTION_POINTERS* pointers)
{
    if (g_faultBusy.test_and_set())
        return EXCEPTION_CONTINUE_SEARCH;
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    const char* name = faultName(record->ExceptionCode);
    const std::uintptr_t pc = reinterpret_cast<std::uintptr_t>(record->ExceptionAddress);
    // The module's name: in the log's code page (the system's ANSI one) for
    // the day's log, in UTF-8 for the pending report that the next start reads.
    wchar_t moduleWide[MAX_PATH] = {};
    char moduleAnsi[MAX_PATH * 2] = {};
    char moduleUtf8[MAX_PATH * 3] = {};
    if (winsys::moduleFileNameOf(pc, moduleWide, MAX_PATH)) {
        WideCharToMultiByte(
            CP_ACP, 0, moduleWide, -1, moduleAnsi, int(sizeof(moduleAnsi)) - 1, nullptr, nullptr);
        WideCharToMultiByte(
            CP_UTF8, 0, moduleWide, -1, moduleUtf8, int(sizeof(moduleUtf8)) - 1, nullptr, nullptr);
    }
    Line headline;
    headline.add("Exception ");
    headline.add(name);
    headline.add(" (OS Exception)");
    const auto where = [pc](const char* module) {
        Line text;
        text.add("Exception occured at $");
        text.addNumber(pc, 8, 16);
        text.add(" (Module \"");
        text.add(module);
        text.add("\", Procedure \"\", Unit \"\", Line 0)");
        return text;
    };

    SYSTEMTIME t;
    GetLocalTime(&t);
    if (g_logFolder[0]) {
        Path path;
        path.add(g_logFolder);
        path.addNumber(t.wYear, 4);
        path.addNumber(t.wMonth, 2);
        path.addNumber(t.wDay, 2);
        path.add(L".log");
        Line line;
        line.add("[");
        line.addNumber(t.wYear, 4);
        line.add("-");
        line.addNumber(t.wMonth, 2);
        line.add("-");
        line.addNumber(t.wDay, 2);
        line.add(" ");
        line.addNumber(t.wHour, 2);
        line.add(":");
        line.addNumber(t.wMinute, 2);
        line.add(":");
        line.addNumber(t.wSecond, 2);
        line.add("] >> [TFm_Fake.LogException] ");
        line.add(headline.data());
        line.add(" / ");
        line.add(where(moduleAnsi).data());
        line.add("\r\n");
        writeFile(path.data(), line, false);
    }
    if (g_pendingFile[0]) {
        // The report's class name first (the headline's word before ':').
        Line pending;
        for (const char* c = name; *c && *c != ':'; ++c) {
            const char one[2] = { *c, 0 };
            pending.add(one);
        }
        pending.add("\n");
        pending.add(headline.data());
        pending.add("\r\n");
        pending.add(where(moduleUtf8).data());
        pending.add("\r\n");
        writeFile(g_pendingFile, pending, true);
    }
    // The system ends the process.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

namespace winsys {

void setRaiseHook(RaiseHook hook)
{
    g_observer.store(hook, std::memory_order_release);
#if defined(_MSC_VER) || (defined(__GNUC__) && defined(_WIN64))
    if (hook && !g_vectoredHandler)
        g_vectoredHandler = AddVectoredExceptionHandler(1, onRaise);
#endif
}

bool moduleFileNameOf(std::uintptr_t address, wchar_t* name, unsigned capacity)
{
    HMODULE module = nullptr;
    if (!address || !capacity
        || !GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(address), &module))
        return false;
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return false;
    const wchar_t* start = path;
    for (const wchar_t* c = path; *c; ++c) {
        if (*c == L'\\' || *c == L'/')
            start = c + 1;
    }
    const std::size_t length = std::wcslen(start);
    if (length + 1 > capacity)
        return false;
    std::wmemcpy(name, start, length + 1);
    return true;
}

std::wstring moduleNameOf(std::uintptr_t address)
{
    wchar_t name[MAX_PATH];
    return moduleFileNameOf(address, name, MAX_PATH) ? std::wstring(name) : std::wstring();
}

void installFaultHandler(const std::wstring& logFolder, const std::wstring& pendingFile)
{
    copyPath(g_logFolder, logFolder);
    copyPath(g_pendingFile, pendingFile);
    if (g_filterInstalled)
        return;
    g_filterInstalled = true;
    SetUnhandledExceptionFilter(onFault);
}

} // namespace winsys
