/*
 * Thin Win32 wrappers behind the OS layer cover known folders, the per-user Run key, version and
 * module information, code-page conversion, the root certificate store and command-line quoting.
 * Each function opens and releases its own handles, keys or buffers and reports failure as an
 * empty result or false. The functions share no state and can be called in any order.
 */
#include "WinSystem.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <wincrypt.h>

namespace winsys {

const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring appDataFolder()
{
    PWSTR p = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &p)) && p)
        result = p;
    // Called on both paths, because the shell may hand back a buffer even when the call fails;
    // freeing null does nothing.
    CoTaskMemFree(p);
    return result;
}

std::wstring commonDesktopFolder()
{
    wchar_t buf[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, 0, buf) != S_OK)
        return std::wstring();
    return buf;
}

bool readRunValue(const std::wstring& name, std::wstring* value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    // Sized from the registry, so a long command line is read whole; the
    // extra units keep a value stored without its terminator terminated.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 2, L'\0');
    if (rc == ERROR_SUCCESS) {
        // One unit is held back from the second read, so the buffer's last unit stays zero. For
        // example, a 6-byte value gives a 5-unit buffer and a limit of 8 bytes.
        size = DWORD((buf.size() - 1) * sizeof(wchar_t));
        rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size);
    }
    RegCloseKey(key);
    // A value of another type, such as a DWORD, counts as missing.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    // A null value pointer only tests whether a readable string value exists.
    if (value)
        *value = buf.data();
    return true;
}

bool writeRunValue(const std::wstring& name, const std::wstring& value)
{
    HKEY key = nullptr;
    // The Run key is opened, or made when absent, and the size passed counts the terminator.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const LONG rc = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
        DWORD((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool deleteRunValue(const std::wstring& name)
{
    HKEY key = nullptr;
    const LONG open = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    // A missing Run key means the value is already gone, which counts as success.
    if (open == ERROR_FILE_NOT_FOUND)
        return true;
    if (open != ERROR_SUCCESS)
        return false;
    const LONG rc = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

std::wstring osProductName()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(
            HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return std::wstring();
    wchar_t buf[256] = {};
    // One character less than the buffer is offered, so the zeroed last unit keeps the text
    // terminated.
    DWORD size = sizeof(buf) - sizeof(wchar_t);
    const LONG rc
        = RegQueryValueExW(key, L"ProductName", nullptr, nullptr, reinterpret_cast<LPBYTE>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::wstring(buf) : std::wstring();
}

std::wstring executablePath()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return std::wstring();
        // n equal to the buffer size means the path was cut off. The buffer doubles from 260 units
        // up to 33280, and a path still cut off at that size gives an empty result.
        if (n < path.size())
            return std::wstring(path.data(), n);
        if (path.size() >= 32768)
            return std::wstring();
        path.resize(path.size() * 2);
    }
}

std::wstring fileProductVersion(const std::wstring& path)
{
    if (path.empty())
        return std::wstring();
    DWORD handle = 0;
    const DWORD infoSize = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (infoSize == 0)
        return std::wstring();
    std::vector<BYTE> info(infoSize);
    if (!GetFileVersionInfoW(path.c_str(), 0, infoSize, info.data()))
        return std::wstring();
    void* translation = nullptr;
    UINT translationLen = 0;
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &translation, &translationLen)
        || !translation || translationLen < 4)
        return std::wstring();
    // Each translation entry is a language and a code page, and only the first one is used; for
    // example, 0x0409 and 0x04B0 give the key segment "040904B0".
    const WORD* pair = static_cast<const WORD*>(translation);
    wchar_t sub[64];
    swprintf(sub, 64, L"\\StringFileInfo\\%04X%04X\\ProductVersion", unsigned(pair[0]), unsigned(pair[1]));
    void* text = nullptr;
    UINT textLen = 0;
    if (!VerQueryValueW(info.data(), sub, &text, &textLen) || !text || textLen == 0)
        return std::wstring();
    const wchar_t* chars = static_cast<const wchar_t*>(text);
    UINT len = 0;
    // textLen is in characters, so the scan stops there even if the text has no terminator.
    while (len < textLen && chars[len] != L'\0')
        ++len;
    return std::wstring(chars, len);
}

void debugOutput(const std::wstring& text) { OutputDebugStringW(text.c_str()); }

int shellOpen(const std::wstring& program, const std::wstring& parameters)
{
    const auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", program.c_str(), parameters.c_str(), nullptr, SW_SHOWMAXIMIZED));
    // The returned HINSTANCE carries only a status number, so it is passed back as an int.
    return int(rc);
}

std::string toCodePage(const std::wstring& text, unsigned codePage)
{
    if (text.empty())
        return std::string();
    // The explicit length keeps the terminator out of the count, so the result holds no trailing
    // zero.
    const int n
        = WideCharToMultiByte(codePage, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(codePage, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring fromCodePage(const std::string& bytes, unsigned codePage)
{
    if (bytes.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(codePage, 0, bytes.c_str(), int(bytes.size()), nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.c_str(), int(bytes.size()), out.data(), n);
    return out;
}

std::string rootCertificatesPem()
{
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (!store)
        return std::string();
    std::string pem;
    // Passing the previous context to CertEnumCertificatesInStore frees it, and the loop ends only
    // when the call returns null, so no context is left open.
    PCCERT_CONTEXT cert = nullptr;
    while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
        if (cert->dwCertEncodingType != X509_ASN_ENCODING)
            continue;
        // BASE64HEADER wraps each block in BEGIN and END CERTIFICATE lines, and NOCR uses line
        // feeds only.
        const DWORD flags = CRYPT_STRING_BASE64HEADER | CRYPT_STRING_NOCR;
        DWORD size = 0;
        if (!CryptBinaryToStringA(cert->pbCertEncoded, cert->cbCertEncoded, flags, nullptr, &size)
            || size == 0)
            continue;
        std::string block(size, '\0');
        if (!CryptBinaryToStringA(cert->pbCertEncoded, cert->cbCertEncoded, flags, block.data(), &size))
            continue;
        // The second call reports the length without the terminator, so resize drops the trailing
        // zero before appending.
        block.resize(size);
        pem += block;
    }
    CertCloseStore(store, 0);
    return pem;
}

// Only drive-letter paths count: "C:\a" and "C:a" are rooted, while "\\server\share" and "\a" are
// not.
bool isRootedPath(const std::wstring& path) { return path.size() >= 2 && path[1] == L':'; }

std::wstring quoteArgument(const std::wstring& arg)
{
    // Backslashes count only before a quote, where they are doubled (so a
    // folder ending in a backslash keeps its closing quote).
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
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

} // namespace winsys
