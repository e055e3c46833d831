#pragma once
// The Windows side of the OS layer in plain C++ and Win32: wide strings in,
// wide strings out, nothing of Qt. The Qt adapter (../*_win32.cpp) converts;
// the layer is built and tested on its own (tests/win32, run under wine).
#include <cstdint>
#include <string>
#include <vector>

namespace winsys {

// The per-user roaming application-data folder (%APPDATA%); empty on failure.
std::wstring appDataFolder();
// The all-users desktop folder; empty on failure.
std::wstring commonDesktopFolder();

// The per-user Run key that starts programs with Windows.
extern const wchar_t* const kRunKey;
// Reads the Run value `name`: true with its text when it exists as a string
// (an empty text means off), false when it is missing or unreadable.
bool readRunValue(const std::wstring& name, std::wstring* value);
// Writes the Run value `name` (an empty text keeps the value, switched off).
bool writeRunValue(const std::wstring& name, const std::wstring& value);
// Removes the Run value `name`; true when it is gone afterwards.
bool deleteRunValue(const std::wstring& name);

// The registry's "ProductName" of the running Windows; empty on failure.
std::wstring osProductName();

// The full path of the running executable; empty on failure.
std::wstring executablePath();
// The "ProductVersion" text of the first translation in the version resource
// of the file at `path`; empty when the file or any piece of it is missing.
std::wstring fileProductVersion(const std::wstring& path);

// OutputDebugStringW.
void debugOutput(const std::wstring& text);

// ShellExecute "open" of `program` with `parameters`, shown maximised. The
// system's result: above 32 is success, 32 or below an error code.
int shellOpen(const std::wstring& program, const std::wstring& parameters);

// Text in the code page `codePage` (CP_ACP = 0, the system ANSI code page);
// characters it cannot hold become its default character.
std::string toCodePage(const std::wstring& text, unsigned codePage);
std::wstring fromCodePage(const std::string& bytes, unsigned codePage);

// The certificates of the system's trusted root store ("ROOT") as PEM text,
// one block each; empty when the store cannot be opened.
std::string rootCertificatesPem();

// Whether `path` starts with a drive letter and a colon ("C:").
bool isRootedPath(const std::wstring& path);

// Quotes one argument so that the C runtime's command-line parsing gives it
// back unchanged.
std::wstring quoteArgument(const std::wstring& arg);

} // namespace winsys
