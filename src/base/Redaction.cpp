#include "Redaction.h"

#include "JsonRead.h"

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
