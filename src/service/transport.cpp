/*
 * Sends the program's HTTPS requests through httpExchange in four kinds that differ by method, by
 * a bearer header with the login token, and by whether a failure is reported through SendLog. Each
 * call logs the address, the POST body and the reply with token members redacted, then answers the
 * reply body, or an empty string on failure. QuerySend posts a query to URL_GQL with the bearer
 * kind and retries once on an empty answer. It then hands the text to ReadQueryReply, which picks
 * the first error object, the "data" object or one member of it.
 */
#include "transport.h"

#include "HttpExchange.h"
#include "JsonRead.h"
#include "url.h"

#include "core/AppConfig.h"
#include "core/LoginInfo.h"
#include "diagnostics/ErrorManager.h"
#include "diagnostics/ReportSender.h"
#include "diagnostics/Vendrix_Lib.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace {

enum class Method { Get, Post };

// bearer adds an Authorization header with TLoginInfo's token; reports sends a failure report
// through SendLog.
struct TransportKind {
    const char* tag; // the operation's name
    Method method;
    bool bearer;
    bool reports;
};

constexpr TransportKind kPost { "HTTPS_POST", Method::Post, false, true };
// The only kind without a failure report, so a failed QuerySend shows only in the log.
constexpr TransportKind kPostNew { "HTTPS_POST_NEW", Method::Post, true, false };
constexpr TransportKind kGet { "HTTPS_GET", Method::Get, false, true };
constexpr TransportKind kGetNew { "HTTPS_GET_NEW", Method::Get, true, true };

// Shows the busy pointer for the lifetime of the guard, on the GUI thread
// only. A call always ends with the default pointer, also when a caller had
// set another one before: a message box that follows a request must not
// appear under the busy pointer.
class BusyPointer {
public:
    BusyPointer()
    {
        // qobject_cast yields null when there is no application or it has no GUI, so worker
        // threads and console runs never touch the pointer.
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        m_active = app && QThread::currentThread() == app->thread();
        if (m_active)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~BusyPointer()
    {
        if (!m_active)
            return;
        // restoreOverrideCursor pops one level per call, so the loop empties the whole stack.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool m_active = false;
};

// A successful exchange with an empty body also answers an empty string, which callers such as
// QuerySend cannot tell from a failure.
QString call(const TransportKind& kind, const QString& url, const QString& body)
{
    const QString tag = QLatin1Char('[') + QLatin1String(kind.tag) + QLatin1Char(']');
    WriteLog(tag + QStringLiteral(" url : ") + url);
    if (kind.method == Method::Post)
        WriteLog(tag + QStringLiteral(" params : ") + body);

    HttpExchangeRequest request;
    request.method = kind.method == Method::Post ? QByteArray("POST") : QByteArray("GET");
    request.url = url;
    request.connectTimeoutMs = appConfig().httpsConnectTimeoutMs;
    request.ioTimeoutMs = appConfig().httpsIoTimeoutMs;
    request.headers << QByteArray("Content-Type: application/json");
    if (kind.bearer)
        request.headers << QByteArray("Authorization: Bearer ") + TLoginInfo::Instance().Token.toUtf8();
    if (kind.method == Method::Post) {
        request.body = body.toUtf8();
        request.chunked = true;
    }

    HttpExchangeResult reply;
    {
        BusyPointer busy;
        reply = httpExchange(request);
    }
    if (reply.ok) {
        const QString text = QString::fromUtf8(reply.body);
        // The sign-in and refresh replies carry the access token; the log keeps a redacted form.
        WriteLog(tag + QStringLiteral(" respon : ") + RedactTokenMembers(text));
        return text;
    }

    WriteLog(tag + QStringLiteral(" err : ") + reply.error);
    if (kind.reports) {
        // A POST report carries the body but not the address; a GET report carries the address.
        const QString report = kind.method == Method::Post
            ? QStringLiteral("%1: err = %2, params = %3").arg(QLatin1String(kind.tag), reply.error, body)
            : QStringLiteral("%1: url = %2, err = %3").arg(QLatin1String(kind.tag), url, reply.error);
        SendLog(TLoginInfo::Instance().ShopId, QStringLiteral("Exception"), report, QStringLiteral("info"));
    }
    return QString();
}

} // namespace

QString HTTPS_POST(const QString& url, const QString& body) { return call(kPost, url, body); }

QString HTTPS_POST_NEW(const QString& url, const QString& body) { return call(kPostNew, url, body); }

QString HTTPS_GET(const QString& url) { return call(kGet, url, QString()); }

QString HTTPS_GET_NEW(const QString& url) { return call(kGetNew, url, QString()); }

std::optional<nlohmann::json> QuerySend(const QString& body, const QString& root)
{
    const QString url = URL_GQL();
    QString reply = HTTPS_POST_NEW(url, body);
    // One retry only; a second empty answer gives nullopt without parsing.
    if (reply.isEmpty()) {
        WriteLog(QStringLiteral("[QuerySend] err retry"));
        reply = HTTPS_POST_NEW(url, body);
        if (reply.isEmpty())
            return std::nullopt;
    }
    try {
        // A result may be an error object rather than data, so the caller has to tell the two
        // apart; a parse or shape error becomes nullopt.
        return ReadQueryReply(reply, root);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("[QuerySend] err : ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

nlohmann::json ReadQueryReply(const QString& reply, const QString& root)
{
    const nlohmann::json object = jsonread::parseObject(reply);
    // "errors" wins over "data": when both are present, only the first error object is returned.
    if (jsonread::hasValue(object, "errors")) {
        const nlohmann::json& errors = jsonread::member(object, "errors");
        if (!errors.is_array() || errors.empty() || !errors.front().is_object())
            throw jsonread::Error("\"errors\" does not hold an error object");
        return errors.front();
    }
    const nlohmann::json& data = jsonread::member(object, "data");
    if (!data.is_object())
        throw jsonread::Error("\"data\" is not an object");
    // Example: {"data":{"shop":{"id":1}}} with root "shop" answers {"id":1}; an empty root answers
    // the whole data object.
    if (root.isEmpty())
        return data;
    const nlohmann::json& wanted = jsonread::member(data, jsonread::utf8(root));
    if (!wanted.is_object())
        throw jsonread::Error("\"" + jsonread::utf8(root) + "\" is not an object");
    return wanted;
}
