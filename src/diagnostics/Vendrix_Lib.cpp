#include "Vendrix_Lib.h"

#include "Clock.h"
#include "platform/Platform.h"
#include "service/JsonRead.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QString GetProductVersion() { return platform::productVersion(); }

QString GetOSProductName() { return platform::osProductName(); }

bool InArray(const QString& text, const QStringList& list) { return list.contains(text, Qt::CaseSensitive); }

QString GetCommonDesktopPath() { return platform::commonDesktopPath(); }

bool IsAutoRunSet(const QString& name)
{
    QString value;
    return platform::readRunValue(name, &value) && !value.isEmpty();
}

void WriteRunValue(const QString& name, const QString& value) { platform::writeRunValue(name, value); }

bool ForceFolder(const QString& path)
{
    QString p = path;
    const QChar sep = platform::pathSeparator();
    if (!p.endsWith(sep) && !p.endsWith(QLatin1Char('/')))
        p += sep;
    if (!platform::isRootedPath(p))
        return false;
    QString prefix;
    prefix.reserve(p.size());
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
        if (days == 0 || info.lastModified() < limit) {
            ++tried;
            QFile::remove(info.absoluteFilePath());
        }
    }
    return tried;
}

QString RedactSecret(const QString& secret)
{
    if (secret.isEmpty())
        return QString();
    return QStringLiteral("(len %1, ...%2)").arg(secret.size()).arg(secret.right(6));
}

QString RedactTokenInUrl(const QString& text)
{
    static const QString marker = QStringLiteral("token=");
    QString out = text;
    int pos = out.indexOf(marker, 0, Qt::CaseInsensitive);
    while (pos >= 0) {
        const int start = pos + marker.size();
        int end = out.indexOf(QLatin1Char('&'), start);
        if (end < 0)
            end = out.size();
        const QString redacted = RedactSecret(out.mid(start, end - start));
        out.replace(start, end - start, redacted);
        pos = out.indexOf(marker, start + redacted.size(), Qt::CaseInsensitive);
    }
    return out;
}

namespace {

// Replaces the value of every member called "token" (any letter case) in
// `value` and below; true when there was one. Parsed replies are at most
// jsonread::kMaxDepth levels deep, so the recursion is bounded.
bool redactTokenValues(nlohmann::ordered_json& value)
{
    bool found = false;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (QString::fromStdString(it.key()).compare(QLatin1String("token"), Qt::CaseInsensitive) == 0
                && !it.value().is_null()) {
                it.value() = jsonread::utf8(RedactSecret(jsonread::asText(it.value())));
                found = true;
            } else {
                found = redactTokenValues(it.value()) || found;
            }
        }
    } else if (value.is_array()) {
        for (auto& item : value)
            found = redactTokenValues(item) || found;
    }
    return found;
}

} // namespace

QString RedactTokenMembers(const QString& json)
{
    // Decided on the parsed reply, not on its text: a member name written
    // with escapes or a value too long for a text pattern must not slip
    // through.
    nlohmann::ordered_json value;
    try {
        value = jsonread::parseBytes<nlohmann::ordered_json>(jsonread::utf8(json));
    } catch (const jsonread::Error&) {
        // Not readable as JSON: what could be a token cannot be told apart.
        if (json.contains(QLatin1String("token"), Qt::CaseInsensitive) || json.contains(QLatin1String("\\u")))
            return QStringLiteral("(unreadable reply of %1 characters, not logged)").arg(json.size());
        return json;
    }
    if (!redactTokenValues(value))
        return json;
    return jsonread::fromUtf8(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
