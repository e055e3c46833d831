/*
 * POSIX side of the OS layer. Per-user paths follow the XDG variables, with folders under the home
 * directory as fallbacks. The start-with-the-system entry is a .desktop file in the autostart
 * folder. The remaining functions return fixed values or plain UTF-8 text, and nothing here keeps
 * state between calls.
 */
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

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
    // An empty or unset XDG_CONFIG_HOME falls back to ~/.config, and the name becomes the file
    // name as given.
    QByteArray base = qgetenv("XDG_CONFIG_HOME");
    const QString dir
        = base.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : QString::fromLocal8Bit(base);
    return dir + QStringLiteral("/autostart/") + name + QStringLiteral(".desktop");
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
                *value = line.mid(5).trimmed();
            return true;
        }
    }
    // A readable file without an Exec= line still counts as present, with an empty value, which
    // the header treats as off.
    if (value)
        value->clear();
    return true;
}

bool writeRunValue(const QString& name, const QString& value)
{
    const QString path = autostartFile(name);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QString clean = value;
    // Line breaks would end the Exec= line early and add keys of their own to the entry.
    clean.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // An empty value keeps the file but marks it disabled, so readRunValue then finds Exec= with
    // nothing after it.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + name
        + QStringLiteral("\nExec=") + clean + QStringLiteral("\nX-GNOME-Autostart-enabled=")
        + (clean.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")) + QStringLiteral("\n");
    f.write(text.toUtf8());
    return f.commit();
}

QString osProductName()
{
    QFile f(QStringLiteral("/etc/os-release"));
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("PRETTY_NAME="))) {
                QString v = line.mid(12).trimmed();
                // A leading quote drops the first and last characters, so "Debian GNU/Linux 12"
                // gives Debian GNU/Linux 12.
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

// Only a failure to start maps to 2; any started process gives 33, whatever it does later.
int launch(const QString& program, const QStringList& arguments)
{
    // Same convention as the Windows shell: 2 = not found, 33 = started.
    return QProcess::startDetached(program, arguments) ? 33 : 2;
}

QStringList browserCandidates() { return { QStringLiteral("google-chrome"), QStringLiteral("chromium") }; }

QByteArray encodeLogText(const QString& text) { return text.toUtf8(); }

QByteArray systemRootCertificatesPem() { return QByteArray(); }

QChar pathSeparator() { return QLatin1Char('/'); }

// Only a leading slash counts, so a relative path such as data/x is not rooted.
bool isRootedPath(const QString& path) { return path.startsWith(QLatin1Char('/')); }

} // namespace platform
