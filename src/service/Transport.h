#pragma once
// The blocking calls to the service. Each returns the reply body as text;
// the empty text is the only failure signal (no connection, TLS failure,
// time-out, a status of 400 or above, an empty reply). Every step is logged;
// HTTPS_POST, HTTPS_GET and HTTPS_GET_NEW also report failures to the log
// service. The _NEW variants carry the access token as a bearer header.
// On the GUI thread the busy pointer shows while a call runs.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The message the screens show when a request got no usable reply.
inline const QString kNetworkErrorMessage
    = QStringLiteral("오류가 발생했습니다. 인터넷 연결을 확인 후 다시 시도하세요.");

QString HTTPS_POST(const QString& url, const QString& body);
QString HTTPS_POST_NEW(const QString& url, const QString& body);
QString HTTPS_GET(const QString& url);
QString HTTPS_GET_NEW(const QString& url);
// GET with `token` as bearer, for the token renewal: no log line, no report,
// no pointer change. Empty on failure like the others.
QString HTTPS_GET_SILENT(const QString& url, const QString& token);

// Lets the report sender post its forms over HTTP (form content type, the
// configured report time-outs for connecting and reading).
void installReportPost();

// Shows the busy pointer while it lives, on the GUI thread only (elsewhere,
// or with show false, it does nothing). It always ends with the default
// pointer, also when a caller had set another one before: a message box that
// follows a request must not appear under the busy pointer.
class BusyPointer {
public:
    explicit BusyPointer(bool show = true);
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool m_active = false;
};

// Posts a GraphQL request (the complete JSON text) to URL_GQL with the bearer
// transport, once more at once when the first reply is empty. Returns the
// first GraphQL error object when "errors" holds one, otherwise "data" → root
// ("data" itself when root is empty); nothing on failure.
std::optional<nlohmann::json> QuerySend(const QString& body, const QString& root);
// What QuerySend makes of a reply text; throws jsonread::Error (logged by
// QuerySend) when the reply is not one.
nlohmann::json ReadQueryReply(const QString& reply, const QString& root);
