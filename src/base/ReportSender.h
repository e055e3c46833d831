#pragma once
// Reports to the log service: a small form describing the shop, the system,
// the program version and the event, posted over HTTP. Fire and forget: the
// reply is ignored, nothing is retried, a failed post is only logged.
//
// Reports go out one at a time, in the order they were raised, on a thread
// of their own: the caller never waits for the log service (a silent one
// would freeze the screen for its time-outs at every report). At most
// kMaxWaitingReports wait; one more drops the oldest waiting one, which is
// logged like a failed post, so the day's log keeps every report.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Builds the report form and hands it to the report thread, which posts it
// with TErrorManager::Send and then logs "[SendLog] " + msg (also when
// sending failed). Returns at once.
void SendLog(const QString& shopId, const QString& method, const QString& msg, const QString& mode);
// The same, with the message text made on the report thread (an exception
// report looks up source lines, which takes a while). A report that is never
// posted (dropped, or left at the program's end) is logged with `shortMsg`.
void SendLogWith(const QString& shopId, const QString& method, const QString& shortMsg,
    std::function<QString()> makeMsg, const QString& mode);

constexpr int kMaxWaitingReports = 32;

// Waits until every report raised so far has been posted or has failed, and
// is logged. False when `timeoutMs` passed first.
bool WaitForReports(int timeoutMs);
// The program ending: waits up to `graceMs` for the reports raised so far,
// then abandons the post in progress and logs each report not sent as a
// failure. Reports raised after this are logged the same way, not sent.
void StopReports(int graceMs);

// The form fields of a report, in the order the log service expects them.
QStringList ReportFields(
    const QString& shopId, const QString& method, const QString& msg, const QString& mode);

// "name=value" lines joined by "&", each value percent-encoded from UTF-8;
// names go as they are.
QByteArray EncodeReportForm(const QStringList& lines);

// How a report form reaches the log service: posts the url-encoded `form` to
// `url` and returns why it failed (empty on success); gives up soon after
// `abandon` turns true. The service layer installs the HTTP one
// (installReportPost in service/Transport.h), so this layer needs no HTTP
// client of its own.
using ReportPost
    = std::function<QString(const QString& url, const QByteArray& form, const std::atomic<bool>& abandon)>;
void setReportPost(ReportPost post);
