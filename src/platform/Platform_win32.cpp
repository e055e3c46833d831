// Windows side of the OS layer. Built only on Windows.
#include "Platform.h"

#include <io.h>

#include <QDir>

#include <shellapi.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h, which it builds on.
#include <wincrypt.h>

namespace platform {

// Empty when the lookup fails; the returned buffer is freed in both cases.
static QString knownFolder(REFKNOWNFOLDERID id)
{
    PWSTR p = nullptr;
    QString result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &p)) && p)
        result = QString::fromWCharArray(p);
    CoTaskMemFree(p);
    return result;
}

QString appDataRootDefault() { return knownFolder(FOLDERID_RoamingAppData); }

QString commonDesktopPath()
{
    wchar_t buf[MAX_PATH] = {};
    // Any result other than S_OK gives an empty path.
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, 0, buf) != S_OK)
        return QString();
    return QString::fromWCharArray(buf);
}

static const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

bool readRunValue(const QString& name, QString* value)
{
    HKEY key = nullptr;
    // The key is opened through RegCreateKeyExW, so a missing Run key is created rather than
    // reported as absent.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const LPCWSTR valueName = reinterpret_cast<LPCWSTR>(name.utf16());
    DWORD type = 0;
    DWORD size = 0;
    // The first query passes no buffer and only learns the value's byte size; a missing value
    // leaves rc failed and skips the second read.
    LONG rc = RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size);
    // Sized from the registry, so a long command line is read whole; the
    // extra unit keeps a value stored without its terminator terminated.
    std::vector<wchar_t> buf(size / sizeof(wchar_t) + 2, L'\0');
    if (rc == ERROR_SUCCESS) {
        // The buffer offered is one unit short of its length, so its last unit stays zero: a
        // 20-byte value gives 12 units, 22 bytes offered, and index 11 untouched.
        size = DWORD((buf.size() - 1) * sizeof(wchar_t));
        rc = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size);
    }
    RegCloseKey(key);
    // Only string types count; a DWORD or binary value under the same name reads as absent.
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    if (value)
        *value = QString::fromWCharArray(buf.data());
    return true;
}

bool writeRunValue(const QString& name, const QString& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const std::wstring v = value.toStdWString();
    // The byte count includes the terminating null, as REG_SZ expects.
    const LONG rc = RegSetValueExW(key, reinterpret_cast<LPCWSTR>(name.utf16()), 0, REG_SZ,
        reinterpret_cast<const BYTE*>(v.c_str()), DWORD((v.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

QString osProductName()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(
            HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return QString();
    wchar_t buf[256] = {};
    // The size is one wide character less than the buffer, so the zero-filled last unit always
    // terminates the name.
    DWORD size = sizeof(buf) - sizeof(wchar_t);
    const LONG rc
        = RegQueryValueExW(key, L"ProductName", nullptr, nullptr, reinterpret_cast<LPBYTE>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? QString::fromWCharArray(buf) : QString();
}

QString productVersion()
{
    // The "ProductVersion" string of the first translation of the program's
    // own version resource; empty when any piece of it is missing.
    std::vector<wchar_t> path(MAX_PATH);
    // The path buffer doubles while the name fills it exactly, the sign of truncation: 260, 520,
    // and so on up to 33280, where the 32768 limit gives up with an empty result.
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (n == 0)
            return QString();
        if (n < path.size())
            break;
        if (path.size() >= 32768)
            return QString();
        path.resize(path.size() * 2);
    }
    DWORD handle = 0;
    const DWORD infoSize = GetFileVersionInfoSizeW(path.data(), &handle);
    if (infoSize == 0)
        return QString();
    std::vector<BYTE> info(infoSize);
    if (!GetFileVersionInfoW(path.data(), 0, infoSize, info.data()))
        return QString();
    void* translation = nullptr;
    UINT translationLen = 0;
    // At least four bytes are needed for the first language and code-page pair of WORDs.
    if (!VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &translation, &translationLen)
        || !translation || translationLen < 4)
        return QString();
    const WORD* pair = static_cast<const WORD*>(translation);
    // Both words become four upper-case hex digits each, so 0x0409 and 0x04B0 give the block
    // 040904B0.
    const QString block = QStringLiteral("%1%2")
                              .arg(pair[0], 4, 16, QLatin1Char('0'))
                              .arg(pair[1], 4, 16, QLatin1Char('0'))
                              .toUpper();
    const QString sub = QStringLiteral("\\StringFileInfo\\") + block + QStringLiteral("\\ProductVersion");
    void* text = nullptr;
    UINT textLen = 0;
    if (!VerQueryValueW(info.data(), reinterpret_cast<LPCWSTR>(sub.utf16()), &text, &textLen) || !text
        || textLen == 0)
        return QString();
    const wchar_t* chars = static_cast<const wchar_t*>(text);
    UINT len = 0;
    // textLen is treated as a count of characters; the copy stops at the first null inside it.
    while (len < textLen && chars[len] != L'\0')
        ++len;
    return QString::fromWCharArray(chars, int(len));
}

void debugOutputNative(const QString& text) { OutputDebugStringW(reinterpret_cast<LPCWSTR>(text.utf16())); }

int launch(const QString& program, const QStringList& arguments)
{
    // Arguments are joined with single spaces as they are, without quoting.
    const QString params = arguments.join(QLatin1Char(' '));
    const auto rc = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(program.utf16()),
            reinterpret_cast<LPCWSTR>(params.utf16()), nullptr, SW_SHOWMAXIMIZED));
    // ShellExecuteW's return is passed on as an int: values above 32 mean started, and lower ones
    // are its error codes.
    return int(rc);
}

QStringList browserCandidates()
{
    return { QStringLiteral("chrome.exe"),
        QStringLiteral("c:\\program files (x86)\\google\\chrome\\application\\chrome.exe") };
}

QByteArray systemRootCertificatesPem()
{
    QByteArray pem;
    // Each X.509 certificate of the ROOT system store becomes one PEM block; a store that cannot
    // be opened gives empty bytes.
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (!store)
        return pem;
    PCCERT_CONTEXT cert = nullptr;
    // Passing the previous context back lets the enumeration release it; the loop ends with null,
    // so nothing is left to free.
    while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
        if (!(cert->dwCertEncodingType & X509_ASN_ENCODING))
            continue;
        const QByteArray der(reinterpret_cast<const char*>(cert->pbCertEncoded), int(cert->cbCertEncoded));
        const QByteArray base64 = der.toBase64();
        pem += "-----BEGIN CERTIFICATE-----\n";
        // The Base64 text is cut into 64-character lines, the PEM line width.
        for (qsizetype i = 0; i < base64.size(); i += 64)
            pem += base64.mid(i, 64) + '\n';
        pem += "-----END CERTIFICATE-----\n";
    }
    CertCloseStore(store, 0);
    return pem;
}

QByteArray encodeLogText(const QString& text)
{
    const std::wstring w = text.toStdWString();
    // Empty text returns early, since a zero-length conversion would fail and report size zero.
    if (w.empty())
        return QByteArray();
    // The first call only sizes the output in bytes of the ANSI code page; the second fills it.
    const int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

QChar pathSeparator() { return QLatin1Char('\\'); }

// Only the second character is checked: C: and C:\x are rooted, while a UNC path or /x is not.
bool isRootedPath(const QString& path) { return path.size() >= 2 && path.at(1) == QLatin1Char(':'); }

bool syncFileHandle(int handle)
{
    // Space the file system only finds missing when the data reach the disk
    // is reported here. Without a C run-time handle the file is flushed by
    // the commit that follows.
    return handle < 0 || _commit(handle) == 0;
}

} // namespace platform
