// Qt adapter over the Windows layer (win32/): converts between QString and
// wide strings; the Win32 work itself lives in the layer.
#include "platform/Platform.h"

#include "WinSystem.h"

#include <QFileInfo>

#include <io.h>

namespace platform {

namespace {
    std::wstring wide(const QString& s) { return s.toStdWString(); }
    QString fromWide(const std::wstring& s) { return QString::fromStdWString(s); }
} // namespace

QString appDataRootDefault() { return fromWide(winsys::appDataFolder()); }

QString commonDesktopPath() { return fromWide(winsys::commonDesktopFolder()); }

bool readRunValue(const QString& name, QString* value)
{
    std::wstring text;
    if (!winsys::readRunValue(wide(name), &text))
        return false;
    if (value)
        *value = fromWide(text);
    return true;
}

bool writeRunValue(const QString& name, const QString& value)
{
    // The value is one line, as the registry's readers expect.
    QString clean = value;
    clean.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return winsys::writeRunValue(wide(name), wide(clean));
}

QString osProductName() { return fromWide(winsys::osProductName()); }

QString productVersion() { return fromWide(winsys::fileProductVersion(winsys::executablePath())); }

void debugOutputNative(const QString& text) { winsys::debugOutput(wide(text)); }

int launch(const QString& program, const QStringList& arguments)
{
    return winsys::shellOpen(wide(program), wide(arguments.join(QLatin1Char(' '))));
}

QStringList browserCandidates()
{
    return { QStringLiteral("chrome.exe"),
        QStringLiteral("c:\\program files (x86)\\google\\chrome\\application\\chrome.exe") };
}

QByteArray systemRootCertificatesPem() { return QByteArray::fromStdString(winsys::rootCertificatesPem()); }

QByteArray encodeLogText(const QString& text)
{
    return QByteArray::fromStdString(winsys::toCodePage(wide(text), 0 /* CP_ACP */));
}

QChar pathSeparator() { return QLatin1Char('\\'); }

bool isRootedPath(const QString& path) { return winsys::isRootedPath(wide(path)); }

bool syncFileHandle(int handle)
{
    // Space the file system only finds missing when the data reach the disk
    // is reported here. Without a C run-time handle the file is flushed by
    // the commit that follows.
    return handle < 0 || _commit(handle) == 0;
}

bool openRegularFile(QFile& file, QIODevice::OpenMode mode, QString* error)
{
    // Device names (CON, NUL, COM1...) are the only files here that are not
    // regular; they do not exist as entries of a folder.
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("not a regular file");
        return false;
    }
    if (!file.open(mode)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace platform
