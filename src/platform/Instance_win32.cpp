// Single instance on Windows: the named mutex decides who runs; a hidden
// window of the class "TFm_POSFake" receives message 0x40C from a later start.
#include "Platform.h"

#include <QCryptographicHash>

#include <iterator>
#include <string>
#include <windows.h>

namespace platform {

namespace {

    constexpr UINT kBringForwardMessage = WM_USER + 12; // 0x40C
    const wchar_t kWindowClass[] = L"TFm_POSFake";

    HANDLE g_mutex = nullptr;
    HWND g_window = nullptr;
    std::function<void()> g_onBringForward;

    std::wstring instanceName(const QString& lockName, const QString& scope)
    {
        QString name = lockName;
        if (!scope.isEmpty()) {
            const QByteArray hash
                = QCryptographicHash::hash(scope.toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
            name += QLatin1Char('_') + QString::fromLatin1(hash.left(16));
        }
        return name.toStdWString();
    }

    LRESULT CALLBACK instanceWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // Delivered by the GUI thread's message loop.
        if (msg == kBringForwardMessage) {
            if (g_onBringForward)
                g_onBringForward();
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    // Quotes one argument so that the C runtime's command-line parsing gives
    // it back unchanged: backslashes count only before a quote, where they
    // are doubled (so a folder ending in a backslash keeps its closing quote).
    std::wstring quoteArgument(const QString& arg)
    {
        const std::wstring w = arg.toStdWString();
        if (!w.empty() && w.find_first_of(L" \t\n\v\"") == std::wstring::npos)
            return w;
        std::wstring out = L"\"";
        size_t backslashes = 0;
        for (wchar_t c : w) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            out += c;
            backslashes = 0;
        }
        out.append(backslashes * 2, L'\\');
        return out + L"\"";
    }

} // namespace

bool acquireSingleInstance(
    const QString& lockName, const QString& scope, std::function<void()> onBringForward)
{
    if (g_mutex)
        return true;
    const std::wstring name = instanceName(lockName, scope);
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    // Any status after creation (ERROR_ALREADY_EXISTS, access denied) means
    // another instance owns the name.
    if (!mutex || GetLastError() != ERROR_SUCCESS) {
        if (HWND other = FindWindowW(kWindowClass, name.c_str()))
            PostMessageW(other, kBringForwardMessage, 0, 0);
        if (mutex)
            CloseHandle(mutex);
        return false;
    }
    g_mutex = mutex;
    g_onBringForward = std::move(onBringForward);
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = instanceWindowProc;
    wc.hInstance = module;
    wc.lpszClassName = kWindowClass;
    RegisterClassW(&wc);
    // A hidden top-level window (not message-only, so FindWindow sees it).
    g_window = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, name.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
        nullptr, module, nullptr);
    return true;
}

void releaseSingleInstance()
{
    if (g_window) {
        DestroyWindow(g_window);
        g_window = nullptr;
    }
    if (g_mutex) {
        CloseHandle(g_mutex);
        g_mutex = nullptr;
    }
    g_onBringForward = nullptr;
}

void allowBringForwardRequest()
{
    using ChangeFilterFn = BOOL(WINAPI*)(UINT, DWORD);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32)
        return;
    // Looked up at run time: systems before Vista have no message filter.
    auto fn = reinterpret_cast<ChangeFilterFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "ChangeWindowMessageFilter")));
    if (fn)
        fn(kBringForwardMessage, 1 /* MSGFLT_ADD */);
}

bool startSelf(const QStringList& arguments)
{
    wchar_t path[MAX_PATH * 4];
    const DWORD len = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    if (len == 0 || len >= std::size(path))
        return false;
    std::wstring commandLine = L"\"" + std::wstring(path, len) + L"\"";
    for (const QString& arg : arguments)
        commandLine += L" " + quoteArgument(arg);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(path, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool placeTopMost(quintptr windowId)
{
    if (!windowId)
        return false;
    return SetWindowPos(reinterpret_cast<HWND>(windowId), HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE)
        != 0;
}

} // namespace platform
