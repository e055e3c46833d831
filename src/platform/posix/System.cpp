#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString appDataRootDefault()
{
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return QString::fromLocal8Bit(xdg);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString commonDesktopPath() { return QString(); }

static QString autostartFile(const QString& name)
{
    QByteArray base = qgetenv("XDG_CONFIG_HOME");
    const QString dir
        = base.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : QString::fromLocal8Bit(base);
    return dir + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
}

// The program path as one quoted Exec argument: a path with blanks would
// otherwise be split into a program and its arguments by the session. Inside
// the quotes '"', '`', '$' and the backslash take a backslash, '%' is doubled, and the
// file's own escaping doubles every backslash once more.
static QString quoteExec(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString out = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$')
            out += QStringLiteral("\\\\") + c;
        else if (c == u'\\')
            out += QStringLiteral("\\\\\\\\");
        else if (c == u'%')
            out += QStringLiteral("%%");
        else
            out += c;
    }
    return out + u'"';
}

// The value as quoteExec wrote it; an unquoted value (older entries) as is.
static QString unquoteExec(const QString& exec)
{
    if (exec.size() < 2 || !exec.startsWith(u'"') || !exec.endsWith(u'"'))
        return exec;
    // The file's escaping first, then the quoting's.
    QString text;
    const QString inner = exec.mid(1, exec.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'\\' && i + 1 < inner.size() && inner[i + 1] == u'\\')
            ++i;
        text += inner[i];
    }
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((text[i] == u'\\' || (text[i] == u'%' && text.mid(i + 1, 1) == u"%")) && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

bool readRunValue(const QString& name, QString* value)
{
    QFile f(autostartFile(name));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("Exec="))) {
            if (value)
                *value = unquoteExec(line.mid(5).trimmed());
            return true;
        }
    }
    if (value)
        value->clear();
    return true;
}

bool writeRunValue(const QString& name, const QString& value)
{
    const QString path = autostartFile(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // A line break in the value would start a line of its own in the entry.
    QString clean = value;
    clean.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + name
        + QStringLiteral("\nExec=") + quoteExec(clean) + QStringLiteral("\nX-GNOME-Autostart-enabled=")
        + (clean.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")) + QStringLiteral("\n");
    return writeFileAtomically(path, text.toUtf8());
}

bool openRegularFile(QFile& file, QIODevice::OpenMode mode, QString* error)
{
    // Looked at first through a descriptor of our own, opened without
    // blocking: a FIFO opened the usual way waits for its other end.
    const bool writes = mode.testFlag(QIODevice::WriteOnly);
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (writes ? O_WRONLY : O_RDONLY);
    if (writes && !mode.testFlag(QIODevice::ExistingOnly))
        flags |= O_CREAT;
    const QString notRegular = QStringLiteral("not a regular file");
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), flags, 0666);
    if (fd < 0) {
        // A FIFO without a reader refuses a non-blocking writer this way.
        *error = errno == ENXIO ? notRegular : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info;
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) {
        *error = notRegular;
        return false;
    }
    // Then opened by name, so that the file keeps it (QFile forgets the name
    // of a file opened from a descriptor).
    if (!file.open(mode)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool syncFileHandle(int handle)
{
    // Space the file system only finds missing when the data reach the disk
    // is reported here.
    return ::fsync(handle) == 0;
}

QString osProductName()
{
    QFile f(QStringLiteral("/etc/os-release"));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("PRETTY_NAME="))) {
                QString v = line.mid(12).trimmed();
                if (v.size() >= 2 && (v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))))
                    v = v.mid(1, v.size() - 2);
                return v;
            }
        }
    }
    return QString();
}

QString productVersion()
{
    // No version resource here: the build's project version is compiled in.
    return QStringLiteral(PUNCHLY_VERSION);
}

void debugOutputNative(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

int launch(const QString& program, const QStringList& arguments)
{
    // Same convention as the Windows shell: 2 = not found, 33 = started.
    return QProcess::startDetached(program, arguments) ? 33 : 2;
}

QStringList browserCandidates() { return { QStringLiteral("google-chrome"), QStringLiteral("chromium") }; }

QByteArray encodeLogText(const QString& text) { return text.toUtf8(); }

QByteArray systemRootCertificatesPem() { return QByteArray(); }

QChar pathSeparator() { return QLatin1Char('/'); }

bool isRootedPath(const QString& path) { return path.startsWith(QLatin1Char('/')); }

} // namespace platform
