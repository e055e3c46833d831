#pragma once
// Single instance on Windows: the named mutex decides who runs; a hidden
// window of the class "TFm_POSFake", titled with the mutex's name, receives
// message 0x40C from a later start.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace winsys {

constexpr unsigned kBringForwardMessage = 0x0400 + 12; // WM_USER + 12 = 0x40C
extern const wchar_t* const kInstanceWindowClass;

// True: this process now holds the mutex `name`, and `onBringForward` runs on
// this thread's message loop each time a later start posts 0x40C.
// False: another process holds it (or it could not be made); 0x40C has been
// posted to that process's window when one was found.
bool acquireSingleInstance(const std::wstring& name, std::function<void()> onBringForward);
// Gives the mutex and the window up.
void releaseSingleInstance();
// Lets 0x40C through the message filter of a process of higher privilege.
void allowBringForwardRequest();
// Starts the running executable anew with `arguments`.
bool startSelf(const std::vector<std::wstring>& arguments);
// Puts the window above others without moving, resizing or activating it.
bool placeTopMost(std::uintptr_t window);

} // namespace winsys
