/*
 * Keeps one running copy per mutex name and lets a later start ask the running copy to come
 * forward. acquireSingleInstance takes a named mutex, and a start that finds it taken posts
 * kBringForwardMessage to the owner's hidden window, found by its class and by the mutex name as
 * title. The owner's window procedure then runs the stored callback. The mutex handle, the window
 * and the callback are file-level state that releaseSingleInstance clears; startSelf and
 * placeTopMost are separate helpers for relaunching and stacking windows.
 */
#include "WinInstance.h"

#include "WinSystem.h"

#include <windows.h>

namespace winsys {

const wchar_t* const kInstanceWindowClass = L"TFm_POSFake";

namespace {

    HANDLE g_mutex = nullptr;
    HWND g_window = nullptr;
    std::function<void()> g_onBringForward;

    LRESULT CALLBACK instanceWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // Delivered by the owning thread's message loop.
        if (msg == kBringForwardMessage) {
            if (g_onBringForward)
                g_onBringForward();
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

} // namespace

bool acquireSingleInstance(const std::wstring& name, std::function<void()> onBringForward)
{
    // A second call in a process that already holds the mutex succeeds without creating anything.
    if (g_mutex)
        return true;
    // Cleared first so that a code left by an earlier call is not read as a clash after a
    // successful create.
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    // Any status after creation (ERROR_ALREADY_EXISTS, access denied) means
    // another instance owns the name.
    if (!mutex || GetLastError() != ERROR_SUCCESS) {
        if (HWND other = FindWindowW(kInstanceWindowClass, name.c_str()))
            PostMessageW(other, kBringForwardMessage, 0, 0);
        if (mutex)
            CloseHandle(mutex);
        return false;
    }
    g_mutex = mutex;
    // Stored before the window exists, so the first 0x40C the window receives already finds the
    // callback.
    g_onBringForward = std::move(onBringForward);
    HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = instanceWindowProc;
    wc.hInstance = module;
    wc.lpszClassName = kInstanceWindowClass;
    RegisterClassW(&wc);
    // A hidden top-level window (not message-only, so FindWindow sees it).
    g_window = CreateWindowExW(WS_EX_TOOLWINDOW, kInstanceWindowClass, name.c_str(), WS_POPUP, 0, 0, 0, 0,
        nullptr, nullptr, module, nullptr);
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

bool startSelf(const std::vector<std::wstring>& arguments)
{
    const std::wstring path = executablePath();
    if (path.empty())
        return false;
    // The executable path is quoted by hand and each argument goes through quoteArgument;
    // CreateProcessW gets a writable buffer because it may modify the command line.
    std::wstring commandLine = L"\"" + path + L"\"";
    for (const std::wstring& arg : arguments)
        commandLine += L" " + quoteArgument(arg);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(
            path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    // Neither handle is needed, since the new process is not waited on.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

bool placeTopMost(std::uintptr_t window)
{
    if (!window)
        return false;
    return SetWindowPos(reinterpret_cast<HWND>(window), HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE)
        != 0;
}

} // namespace winsys
