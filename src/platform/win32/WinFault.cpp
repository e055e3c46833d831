// The throw hook and the fault handler on Windows: a vectored exception
// handler sees every C++ exception when it is raised (first chance), and the
// unhandled-exception filter writes the report of a fault.
#include "WinFault.h"

#include "WinSystem.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <windows.h>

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
#endif

std::wstring g_logFolder;
std::wstring g_pendingFile;
std::atomic_flag g_faultBusy = ATOMIC_FLAG_INIT;
bool g_filterInstalled = false;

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

void appendFile(const std::wstring& path, const std::string& text, bool truncate)
{
    HANDLE h = CreateFileW(path.c_str(), truncate ? GENERIC_WRITE : FILE_APPEND_DATA, FILE_SHARE_READ,
        nullptr, truncate ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    const std::string name = faultName(record->ExceptionCode);
    const std::string className = name.substr(0, name.find(':'));
    char address[32];
    std::snprintf(address, sizeof(address), "%08llX",
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(record->ExceptionAddress)));
    const std::string module
        = winsys::toCodePage(winsys::moduleNameOf(std::uintptr_t(record->ExceptionAddress)), CP_UTF8);
    const std::string headline = "Exception " + name + " (OS Exception)";
    const std::string where = std::string("Exception occured at $") + address + " (Module \"" + module
        + "\", Procedure \"\", Unit \"\", Line 0)";
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "[%04d-%02d-%02d %02d:%02d:%02d] >> ", int(t.wYear), int(t.wMonth),
        int(t.wDay), int(t.wHour), int(t.wMinute), int(t.wSecond));
    wchar_t day[32];
    std::swprintf(day, 32, L"%04d%02d%02d.log", int(t.wYear), int(t.wMonth), int(t.wDay));
    if (!g_logFolder.empty())
        appendFile(g_logFolder + day,
            std::string(stamp) + "[TFm_Fake.LogException] " + headline + " / " + where + "\r\n", false);
    if (!g_pendingFile.empty())
        appendFile(g_pendingFile, className + "\n" + headline + "\r\n" + where + "\r\n", true);
    // The system ends the process.
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

namespace winsys {

void setRaiseHook(RaiseHook hook)
{
    g_observer.store(hook, std::memory_order_release);
#if defined(_MSC_VER)
    if (hook && !g_vectoredHandler)
        g_vectoredHandler = AddVectoredExceptionHandler(1, onRaise);
#endif
}

std::wstring moduleNameOf(std::uintptr_t address)
{
    HMODULE module = nullptr;
    if (!address
        || !GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(address), &module))
        return std::wstring();
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    const std::wstring full(path, n);
    const size_t slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

void installFaultHandler(const std::wstring& logFolder, const std::wstring& pendingFile)
{
    g_logFolder = logFolder;
    g_pendingFile = pendingFile;
    if (g_filterInstalled)
        return;
    g_filterInstalled = true;
    SetUnhandledExceptionFilter(onFault);
}

} // namespace winsys
