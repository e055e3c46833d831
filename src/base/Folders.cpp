/*
 * Creates a folder path one level at a time and deletes files older than a number of days, judging
 * age by the appclock time.
 */
#include "Folders.h"

#include "Clock.h"
#include "platform/Platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

bool ForceFolder(const QString& path)
{
    QString p = path;
    const QChar sep = platform::pathSeparator();
    if (!p.endsWith(sep) && !p.endsWith(QLatin1Char('/')))
        p += sep;
    // The check comes after the separator is appended, so a relative path is refused before any
    // folder is made.
    if (!platform::isRootedPath(p))
        return false;
    QString prefix;
    prefix.reserve(p.size());
    // For "C:\a\b\" the prefixes "C:\", "C:\a\" and "C:\a\b\" are checked in turn, and each that
    // is not yet a folder is made; the first failure stops the loop, leaving the levels already
    // made.
    for (const QChar c : p) {
        prefix += c;
        if ((c == sep || c == QLatin1Char('/')) && !QFileInfo(prefix).isDir()) {
            if (!QDir().mkdir(prefix))
                return false;
        }
    }
    return true;
}

int DeleteOldFiles(const QString& folder, int days, const QString& mask)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return 0;
    // "*.*" means every file, with or without an extension.
    const QString pattern = (mask == QStringLiteral("*.*")) ? QStringLiteral("*") : mask;
    dir.setNameFilters({ pattern });
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QDateTime limit = appclock::now().addDays(-days);
    int tried = 0;
    const QFileInfoList entries = dir.entryInfoList();
    for (const QFileInfo& info : entries) {
        // With days 7, a file last written before now minus 7 days goes. Failed removals still
        // count in the returned number.
        if (days == 0 || info.lastModified() < limit) {
            ++tried;
            QFile::remove(info.absoluteFilePath());
        }
    }
    return tried;
}
