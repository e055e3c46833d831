#include "Vendrix_Lib.h"

#include "Clock.h"
#include "ErrorManager.h"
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

void WriteRunValue(const QString& name, const QString& value)
{
    // The platform layer keeps the value to one line.
    platform::writeRunValue(name, value);
}

void ShowBrowser(const QString& url)
{
    // The address carries the access token; the log keeps only a redacted form.
    WriteLog(QStringLiteral("[ShowBrowser] ") + RedactUrlSecrets(url));
    const QStringList args = { QStringLiteral("--media-cache-size=1"), QStringLiteral("--disk-cache-size=1"),
        QStringLiteral("--incognito"), url };
    const QStringList browsers = platform::browserCandidates();
    const int res1 = platform::launch(browsers.value(0), args);
    if (res1 > 32)
        return;
    WriteLog(QStringLiteral("[ShowBrowser] fail res 1 : ") + QString::number(res1));
    const int res2 = platform::launch(browsers.value(1), args);
    if (res2 > 32)
        return;
    WriteLog(QStringLiteral("[ShowBrowser] fail res 2 : ") + QString::number(res2));
    MsgBox(QStringLiteral("크롬 전용 페이지 입니다. 크롬을 설치해주세요."));
}

QString RemoveLineBreaks(const QString& text)
{
    QString s = text;
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\r'));
    return s;
}

QString WithoutTrailingSlash(const QString& text)
{
    QString s = text;
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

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

namespace {

// Replaces the value after every `marker` (up to the next "&") with `redact` of it.
QString redactQueryValues(QString out, const QString& marker, QString (*redact)(const QString&))
{
    qsizetype pos = out.indexOf(marker, 0, Qt::CaseInsensitive);
    while (pos >= 0) {
        const qsizetype start = pos + marker.size();
        qsizetype end = out.indexOf(QLatin1Char('&'), start);
        if (end < 0)
            end = out.size();
        const QString redacted = redact(out.mid(start, end - start));
        out.replace(start, end - start, redacted);
        pos = out.indexOf(marker, start + redacted.size(), Qt::CaseInsensitive);
    }
    return out;
}

QString lengthOnly(const QString& secret)
{
    return secret.isEmpty() ? QString() : QStringLiteral("(len %1)").arg(secret.size());
}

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

QString RedactUrlSecrets(const QString& text)
{
    QString out = redactQueryValues(text, QStringLiteral("token="), &RedactSecret);
    out = redactQueryValues(out, QStringLiteral("?auth="), &lengthOnly);
    return redactQueryValues(out, QStringLiteral("&auth="), &lengthOnly);
}

QString RedactTokenMembers(const QString& json)
{
    // Decided on the parsed reply, not on its text: a member name written
    // with escapes or a value too long for a text pattern must not slip
    // through.
    // Most logged replies carry no token at all: nothing to parse then.
    const bool mayHoldToken
        = json.contains(QLatin1String("token"), Qt::CaseInsensitive) || json.contains(QLatin1String("\\u"));
    if (!mayHoldToken)
        return json;
    nlohmann::ordered_json value
        = jsonread::parseBytesOrDiscarded<nlohmann::ordered_json>(jsonread::utf8(json));
    // Not readable as JSON: what could be a token cannot be told apart.
    if (value.is_discarded())
        return QStringLiteral("(unreadable reply of %1 characters, not logged)").arg(json.size());
    if (!redactTokenValues(value))
        return json;
    return jsonread::fromUtf8(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
