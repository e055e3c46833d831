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

// Shows every C++ exception of any module to `hook` when it is raised (first
// chance, before it unwinds), from a vectored exception handler that reads
// the compiler's exception records (MSVC's, or GCC's on 64-bit MinGW-w64).
// The address is the return address into the code that threw, past the
// system's raise routine and the C++ runtime. Null stops it.
void setRaiseHook(RaiseHook hook);

// The file name (no folder) of the loaded module holding `address`; empty
// when none does.
std::wstring moduleNameOf(std::uintptr_t address);
// The same into `name` (`capacity` characters with the end), without
// allocating; false when no module holds it or the name does not fit.
bool moduleFileNameOf(std::uintptr_t address, wchar_t* name, unsigned capacity);

// Faults append a line to the day's log in `logFolder` (which ends with a
// separator) and write `pendingFile`, then the system ends the process.
void installFaultHandler(const std::wstring& logFolder, const std::wstring& pendingFile);

} // namespace winsys
