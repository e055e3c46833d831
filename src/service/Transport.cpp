#include "Transport.h"

#include "Addresses.h"
#include "HttpExchange.h"
#include "base/JsonRead.h"

#include "base/AppConfig.h"
#include "base/ErrorManager.h"
#include "base/LoginInfo.h"
#include "base/Redaction.h"
#include "base/ReportSender.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace {

enum class Method { Get, Post };

struct TransportKind {
    const char* tag; // the operation's name
    Method method;
    bool bearer;
    bool reports;
    bool silent = false; // no log line, no report, no pointer: the token renewal
};

constexpr TransportKind kPost { "HTTPS_POST", Method::Post, false, true };
constexpr TransportKind kPostNew { "HTTPS_POST_NEW", Method::Post, true, false };
constexpr TransportKind kGet { "HTTPS_GET", Method::Get, false, true };
constexpr TransportKind kGetNew { "HTTPS_GET_NEW", Method::Get, true, true };
constexpr TransportKind kGetSilent { "HTTPS_GET_SILENT", Method::Get, true, false, true };

// The one place that builds the bearer header.
QByteArray bearerHeader(const QString& token)
{
    return QByteArray("Authorization: Bearer ") + token.toUtf8();
}

// `token`: the bearer for the silent kind; the other bearer kinds use the
// record's token as held at the moment of the call.
QString call(const TransportKind& kind, const QString& url, const QString& body, const QString& token = {})
{
    const QString tag = QLatin1Char('[') + QLatin1String(kind.tag) + QLatin1Char(']');
    // The sign-in address carries the SMS code, a credential like the token.
    if (!kind.silent)
        WriteLog(tag + QStringLiteral(" url : ") + RedactUrlSecrets(url));
    if (kind.method == Method::Post)
        WriteLog(tag + QStringLiteral(" params : ") + body);

    HttpExchangeRequest request;
    request.method = kind.method == Method::Post ? QByteArray("POST") : QByteArray("GET");
    request.url = url;
    request.connectTimeoutMs = appConfig().httpsConnectTimeoutMs;
    request.ioTimeoutMs = appConfig().httpsIoTimeoutMs;
    request.headers << QByteArray("Content-Type: application/json");
    if (kind.bearer)
        request.headers << bearerHeader(kind.silent ? token : TLoginInfo::Instance().Token);
    if (kind.method == Method::Post) {
        request.body = body.toUtf8();
        request.chunked = true;
    }

    // Shown until the call has ended, a failure report included.
    BusyPointer busy(!kind.silent);
    const HttpExchangeResult reply = httpExchange(request);
    if (reply.ok) {
        const QString text = QString::fromUtf8(reply.body);
        // The sign-in and refresh replies carry the access token; the log keeps a redacted form.
        if (!kind.silent)
            WriteLog(tag + QStringLiteral(" respon : ") + RedactTokenMembers(text));
        return text;
    }
    if (kind.silent)
        return QString();

    WriteLog(tag + QStringLiteral(" err : ") + reply.error);
    if (kind.reports) {
        const QString report = kind.method == Method::Post
            ? QStringLiteral("%1: err = %2, params = %3").arg(QLatin1String(kind.tag), reply.error, body)
            : QStringLiteral("%1: url = %2, err = %3")
                  .arg(QLatin1String(kind.tag), RedactUrlSecrets(url), reply.error);
        SendLog(TLoginInfo::Instance().ShopId, QStringLiteral("Exception"), report, QStringLiteral("info"));
    }
    return QString();
}

} // namespace

QString HTTPS_POST(const QString& url, const QString& body) { return call(kPost, url, body); }

QString HTTPS_POST_NEW(const QString& url, const QString& body) { return call(kPostNew, url, body); }

QString HTTPS_GET(const QString& url) { return call(kGet, url, QString()); }

QString HTTPS_GET_NEW(const QString& url) { return call(kGetNew, url, QString()); }

QString HTTPS_GET_SILENT(const QString& url, const QString& token)
{
    return call(kGetSilent, url, QString(), token);
}

void installReportPost()
{
    setReportPost([](const QString& url, const QByteArray& form, const std::atomic<bool>& abandon) {
        HttpExchangeRequest request;
        request.method = "POST";
        request.url = url;
        request.headers << QByteArray("Content-Type: application/x-www-form-urlencoded");
        request.body = form;
        request.connectTimeoutMs = appConfig().reportTimeoutMs;
        request.ioTimeoutMs = appConfig().reportTimeoutMs;
        request.abandon = &abandon;
        const HttpExchangeResult reply = httpExchange(request);
        return reply.ok ? QString() : reply.error;
    });
}

BusyPointer::BusyPointer(bool show)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    m_active = show && app && QThread::currentThread() == app->thread();
    if (m_active)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyPointer::~BusyPointer()
{
    if (!m_active)
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

std::optional<nlohmann::json> QuerySend(const QString& body, const QString& root)
{
    const QString url = URL_GQL();
    QString reply = HTTPS_POST_NEW(url, body);
    if (reply.isEmpty()) {
        WriteLog(QStringLiteral("[QuerySend] err retry"));
        reply = HTTPS_POST_NEW(url, body);
        if (reply.isEmpty())
            return std::nullopt;
    }
    try {
        return ReadQueryReply(reply, root);
    } catch (const std::exception& e) {
        WriteLog(QStringLiteral("[QuerySend] err : ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

nlohmann::json ReadQueryReply(const QString& reply, const QString& root)
{
    // Members are moved out of the parsed reply: a long list is never copied.
    nlohmann::json object = jsonread::parseObject(reply);
    if (jsonread::hasValue(object, "errors")) {
        const nlohmann::json& errors = jsonread::member(object, "errors");
        if (!errors.is_array() || errors.empty() || !errors.front().is_object())
            throw jsonread::Error("\"errors\" does not hold an error object");
        return errors.front();
    }
    nlohmann::json& data = jsonread::member(object, "data");
    if (!data.is_object())
        throw jsonread::Error("\"data\" is not an object");
    if (root.isEmpty())
        return std::move(data);
    nlohmann::json& wanted = jsonread::member(data, jsonread::utf8(root));
    if (!wanted.is_object())
        throw jsonread::Error("\"" + jsonread::utf8(root) + "\" is not an object");
    return std::move(wanted);
}
