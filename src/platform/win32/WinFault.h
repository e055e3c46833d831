#pragma once
// The throw hook and the fault handler on Windows.
#include <cstdint>
#include <exception>
#include <string>
#include <typeinfo>

namespace winsys {

struct Raised {
    const std::type_info* type = nullptr;
    const std::exception* standard = nullptr;
    std::uintptr_t address = 0;
};
using RaiseHook = void (*)(const Raised& raised);

// Shows every C++ exception to `hook` when it is raised (first chance); only
// where the compiler's exception records are known (MSVC). Null stops it.
void setRaiseHook(RaiseHook hook);

// The file name (no folder) of the loaded module holding `address`; empty
// when none does.
std::wstring moduleNameOf(std::uintptr_t address);

// Faults append a line to the day's log in `logFolder` (which ends with a
// separator) and write `pendingFile`, then the system ends the process.
void installFaultHandler(const std::wstring& logFolder, const std::wstring& pendingFile);

} // namespace winsys
