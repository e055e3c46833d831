#pragma once
// Starts the local demo service (punchly-demo-service) for one test: a fresh
// CA and server certificate, free loopback ports, seed state. The control
// interface lets a test force faults, read what the service received and mint
// tokens.
#include "base/AppConfig.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <nlohmann/json.hpp>

namespace testsupport {

// One answered HTTP exchange (libcurl, blocking, no event loop).
struct HttpResult {
    bool ok = false; // a reply arrived (any status)
    long status = 0;
    std::string body;
    std::string error; // libcurl's message when !ok
};

// Sends one request. `headers` are "Name: value" lines; `chunked` sends the
// body with Transfer-Encoding: chunked. `caFile` is trusted for https.
HttpResult httpCall(const QString& method, const QString& url, const std::string& body = {},
    const QStringList& headers = {}, const QString& caFile = {}, bool chunked = false, int timeoutMs = 15000);

class DemoService {
public:
    // Generates (once per test process) a CA and a server certificate valid
    // for 127.0.0.1 and localhost, starts the service on free ports and waits
    // up to 10 s for its ready line. started() tells whether that worked.
    DemoService();
    // The same with more command-line options for the service (for example
    // "--state", FILE or "--sms-code", CODE).
    explicit DemoService(const QStringList& extraArguments);
    // The same with every file the service writes limited to
    // `fileSizeLimit` bytes, as on a nearly full disk (Linux).
    DemoService(const QStringList& extraArguments, qint64 fileSizeLimit);
    // Stops the service.
    ~DemoService();
    // Stops the service (no-op when it is not running).
    void stop();
    // Stops it and starts it again on the same ports, as an operator's
    // restart: clients that reconnect find it where it was. The data is
    // back at the seed (or at the --state file's). False when it did not
    // come back (startError() says why).
    bool restart();
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    bool started() const { return m_started; }
    // What went wrong when started() is false (for test output).
    QString startError() const { return m_error; }

    QString serviceUrl() const; // "https://127.0.0.1:N"
    QString wsUrl() const; // "wss://127.0.0.1:N"
    QString logUrl() const; // "http://127.0.0.1:N"
    QString updateFeedUrl() const; // full update feed address
    QString caFile() const; // PEM of the CA that signed the server cert
    QString smsCode() const;
    int httpsPort() const { return m_httpsPort; }
    int wssPort() const { return m_wssPort; }
    int httpPort() const { return m_httpPort; }

    // Fills serviceUrl, wsUrl, logUrl, updateFeed and caFile of the program's
    // configuration (for tests that call installAppConfig).
    void applyTo(AppConfig& config) const;

    // One request to the HTTPS listener (path with query), trusting caFile().
    HttpResult https(const QString& method, const QString& pathAndQuery, const std::string& body = {},
        const QStringList& headers = {}, bool chunked = false);
    // The same with "Authorization: Bearer <token>".
    HttpResult bearer(const QString& method, const QString& pathAndQuery, const QString& token,
        const std::string& body = {});

    // One request to the control interface; the reply parsed as JSON (null
    // when there was no reply or it was not JSON).
    nlohmann::json control(const QString& method, const QString& path, const nlohmann::json& body = nullptr);
    // The next `count` requests to `path` get the fault `kind`
    // ("status", "empty", "malformed", "delay", "hang").
    void fault(const QString& path, const QString& kind, int count = 1, int status = 500,
        const QString& body = {}, int delayMs = 0);
    // {"requests":[...], "ws":[...], "logs":[...]}
    nlohmann::json journal();
    // Seed state back, faults, journal and WebSocket refusal cleared.
    void reset();
    // A token signed by the service for that shop, expiring at `exp`
    // (seconds since 1970).
    QString mintToken(const QString& shopId, qint64 exp);
    // A valid token of a demo shop, one year ahead.
    QString tokenFor(const QString& shopId);

private:
    bool start(const QStringList& extraArguments, qint64 fileSizeLimit = 0);

    std::unique_ptr<QProcess> m_process;
    QStringList m_extraArguments;
    qint64 m_fileSizeLimit = 0;
    bool m_started = false;
    QString m_error;
    int m_httpsPort = 0;
    int m_wssPort = 0;
    int m_httpPort = 0;
    QString m_sms;
};

} // namespace testsupport
