#pragma once
// Reports to the log service: a small form describing the shop, the system,
// the program version and the event, posted over HTTP. Fire and forget: the
// reply is ignored, nothing is retried, a failed post is only logged.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Builds the report form and posts it with TErrorManager::Send, then logs
// "[SendLog] " + msg (also when sending failed). Blocks for the post (at most
// the connect and the read time-outs).
void SendLog(const QString& shopId, const QString& method, const QString& msg, const QString& mode);

// The form fields of a report, in the order the log service expects them.
QStringList ReportFields(
    const QString& shopId, const QString& method, const QString& msg, const QString& mode);

// "name=value" lines joined by "&", each value percent-encoded from UTF-8;
// names go as they are.
QByteArray EncodeReportForm(const QStringList& lines);

// How a report form reaches the log service: posts the url-encoded `form` to
// `url` and returns why it failed (empty on success). The service layer
// installs the HTTP one (installReportPost in service/Transport.h), so this
// layer needs no HTTP client of its own.
using ReportPost = std::function<QString(const QString& url, const QByteArray& form)>;
void setReportPost(ReportPost post);
