/*
 * Runs the demo service executable as a child process for tests, tells them its addresses, and
 * talks to it through libcurl. Each start reuses one CA and server certificate made once per
 * process by the certificate script. It passes the ports, which are 0 on the first start, and
 * reads a JSON ready line from the child's output to learn the bound ports and an SMS code.
 * Control requests on the plain-HTTP port reset the service, add faults, read its request journal
 * and mint tokens. httpCall is the single libcurl helper behind both those and the HTTPS calls.
 * applyTo points an AppConfig at the running service.
 */
#include "DemoService.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <curl/curl.h>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

#ifndef PUNCHLY_DEMO_SERVICE_PATH
#error "PUNCHLY_DEMO_SERVICE_PATH must name the demo service executable"
#endif
#ifndef PUNCHLY_DEMO_CERT_SCRIPT
#error "PUNCHLY_DEMO_CERT_SCRIPT must name the certificate script"
#endif

namespace testsupport {

namespace {

    // One CA and server certificate per test process: key generation costs more
    // than starting the service.
    struct CertFiles {
        QTemporaryDir dir;
        bool ok = false;
        QString error;
        QString ca() const { return dir.filePath(QStringLiteral("ca.pem")); }
        QString cert() const { return dir.filePath(QStringLiteral("server.pem")); }
        QString key() const { return dir.filePath(QStringLiteral("server.key")); }
    };

    // Guarded by a mutex, and tried is set before the script runs, so a failure is cached too.
    // Later callers get the same error without the script running again.
    CertFiles& certFiles()
    {
        static CertFiles files;
        static QMutex mutex;
        static bool tried = false;
        QMutexLocker lock(&mutex);
        if (tried)
            return files;
        tried = true;
        if (!files.dir.isValid()) {
            files.error = QStringLiteral("no temporary folder for the certificates");
            return files;
        }
        QProcess script;
        script.start(QStringLiteral(PUNCHLY_DEMO_CERT_SCRIPT), { files.dir.path() });
        // A timeout after 30 s, a crash or a nonzero exit all count as failure, reported with the
        // script's error output.
        if (!script.waitForFinished(30000) || script.exitStatus() != QProcess::NormalExit
            || script.exitCode() != 0) {
            files.error = QStringLiteral("make-demo-cert failed: ")
                + QString::fromLocal8Bit(script.readAllStandardError());
            return files;
        }
        // A clean exit alone is not trusted; all three files must exist.
        files.ok = QFileInfo::exists(files.ca()) && QFileInfo::exists(files.cert())
            && QFileInfo::exists(files.key());
        if (!files.ok)
            files.error = QStringLiteral("make-demo-cert wrote no certificate");
        return files;
    }

    // libcurl write callback. Returning exactly size * count tells libcurl everything was
    // consumed; a smaller value would abort the transfer.
    size_t appendToString(char* data, size_t size, size_t count, void* target)
    {
        static_cast<std::string*>(target)->append(data, size * count);
        return size * count;
    }

} // namespace

DemoService::DemoService()
    : DemoService(QStringList())
{
}

DemoService::DemoService(const QStringList& extraArguments) { m_started = start(extraArguments); }

DemoService::DemoService(const QStringList& extraArguments, qint64 fileSizeLimit)
{
    m_started = start(extraArguments, fileSizeLimit);
}

DemoService::~DemoService() { stop(); }

// Sends a terminate request first and allows 3 s, then kills and waits another 3 s. The port
// members are left untouched so that a restart can reuse them.
void DemoService::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
    m_started = false;
}

// Repeats the stored arguments and file size limit, and reuses the ports from the last ready line,
// so URLs handed out earlier stay valid.
bool DemoService::restart()
{
    stop();
    m_started = start(m_extraArguments, m_fileSizeLimit);
    return m_started;
}

bool DemoService::start(const QStringList& extraArguments, qint64 fileSizeLimit)
{
    // Stored before the certificate check, so a later restart repeats them even if this start
    // fails.
    m_extraArguments = extraArguments;
    m_fileSizeLimit = fileSizeLimit;
    const CertFiles& certs = certFiles();
    if (!certs.ok) {
        m_error = certs.error;
        return false;
    }
    m_process = std::make_unique<QProcess>();
    // The service's diagnostics go to the test's own error output.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // Never leave a service behind when the test process dies.
    m_process->setChildProcessModifier([fileSizeLimit] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The child's file size limit is set only for a positive value; 0 leaves the limits it
        // inherits.
        if (fileSizeLimit > 0) {
            // A write beyond the limit fails (EFBIG) instead of ending the service.
            ::signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit is lowered; getrlimit first keeps the current hard limit.
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(fileSizeLimit);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
    });
#endif
    // The first start takes free ports (0); a restart keeps them.
    const QStringList arguments
        = QStringList { QStringLiteral("--cert"), certs.cert(), QStringLiteral("--key"), certs.key(),
              QStringLiteral("--https-port"), QString::number(m_httpsPort), QStringLiteral("--wss-port"),
              QString::number(m_wssPort), QStringLiteral("--http-port"), QString::number(m_httpPort) }
        + extraArguments;
    m_process->start(QStringLiteral(PUNCHLY_DEMO_SERVICE_PATH), arguments);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start the demo service: ") + m_process->errorString();
        return false;
    }
    QByteArray line;
    QDeadlineTimer deadline(10000);
    // Output is gathered until a newline arrives. The loop gives up when the 10 s deadline passes
    // or the child exits. The wait is clamped to at least 1 ms because, for Qt's waitFor
    // functions, -1 means no timeout.
    while (!line.contains('\n')) {
        if (deadline.hasExpired() || m_process->state() == QProcess::NotRunning) {
            m_error = QStringLiteral("the demo service did not report its ports");
            return false;
        }
        if (m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            line += m_process->readAll();
    }
    // Only the first line counts. For example, `{"https":4431,"wss":4432,"http":4433}\nmore` keeps
    // just the JSON object.
    line = line.left(line.indexOf('\n'));
    // The non-throwing parse yields a discarded value on bad input; that value is not an object,
    // so the check below rejects it.
    const auto ready = nlohmann::json::parse(line.toStdString(), nullptr, false);
    if (!ready.is_object() || !ready.contains("https") || !ready.contains("wss") || !ready.contains("http")) {
        m_error = QStringLiteral("unexpected ready line: ") + QString::fromUtf8(line);
        return false;
    }
    // A missing key gives 0, which makes the final check false. sms is optional and defaults to
    // empty.
    m_httpsPort = ready.value("https", 0);
    m_wssPort = ready.value("wss", 0);
    m_httpPort = ready.value("http", 0);
    m_sms = QString::fromStdString(ready.value("sms", std::string()));
    return m_httpsPort > 0 && m_wssPort > 0 && m_httpPort > 0;
}

QString DemoService::serviceUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_httpsPort); }

QString DemoService::wsUrl() const { return QStringLiteral("wss://127.0.0.1:%1").arg(m_wssPort); }

QString DemoService::logUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort); }

QString DemoService::updateFeedUrl() const
{
    return logUrl() + QStringLiteral("/download/update/appcast_PunchlyPos2.xml");
}

// Comes from the shared certificate folder, not from the running process, so it answers even when
// the service is stopped.
QString DemoService::caFile() const { return certFiles().ca(); }

QString DemoService::smsCode() const { return m_sms; }

void DemoService::applyTo(AppConfig& config) const
{
    config.serviceUrl = serviceUrl();
    config.wsUrl = wsUrl();
    config.logUrl = logUrl();
    config.updateFeed = updateFeedUrl();
    config.caFile = caFile();
}

// Makes one blocking request. ok means the transfer finished, whatever the HTTP status; on
// failure, error holds libcurl's text.
HttpResult httpCall(const QString& method, const QString& url, const std::string& body,
    const QStringList& headers, const QString& caFile, bool chunked, int timeoutMs)
{
    HttpResult result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = "curl_easy_init failed";
        return result;
    }
    const std::string address = url.toStdString();
    const std::string verb = method.toUpper().toStdString();
    const std::string ca = caFile.toStdString();
    // POSTFIELDS is not copied by libcurl; the caller's body outlives curl_easy_perform, and the
    // header list is freed only after it.
    curl_slist* list = nullptr;
    for (const QString& header : headers)
        list = curl_slist_append(list, header.toUtf8().constData());
    // In chunked mode POSTFIELDSIZE is not set, so libcurl streams the body in chunks.
    if (chunked)
        list = curl_slist_append(list, "Transfer-Encoding: chunked");
    // No "Expect: 100-continue" round trip on larger bodies.
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    // Keeps libcurl from using signals for timeouts, which is needed when other threads run.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    // An empty caFile leaves libcurl's default trust store in place.
    if (!ca.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    // GET sends no body. Any other verb sends the body, even an empty one, under that method name.
    if (verb == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, verb.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        if (!chunked)
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        result.ok = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    } else {
        result.error = curl_easy_strerror(code);
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return result;
}

HttpResult DemoService::https(const QString& method, const QString& pathAndQuery, const std::string& body,
    const QStringList& headers, bool chunked)
{
    return httpCall(method, serviceUrl() + pathAndQuery, body, headers, caFile(), chunked);
}

HttpResult DemoService::bearer(
    const QString& method, const QString& pathAndQuery, const QString& token, const std::string& body)
{
    return https(method, pathAndQuery, body,
        { QStringLiteral("Authorization: Bearer ") + token,
            QStringLiteral("Content-Type: application/json") });
}

// Returns null if the service is not started or the transfer fails, and an empty json value if the
// reply does not parse. A null body is sent as an empty one.
nlohmann::json DemoService::control(const QString& method, const QString& path, const nlohmann::json& body)
{
    if (!m_started)
        return nullptr;
    const HttpResult reply = httpCall(method, logUrl() + path, body.is_null() ? std::string() : body.dump(),
        { QStringLiteral("Content-Type: application/json") });
    if (!reply.ok)
        return nullptr;
    auto parsed = nlohmann::json::parse(reply.body, nullptr, false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

void DemoService::fault(
    const QString& path, const QString& kind, int count, int status, const QString& body, int delayMs)
{
    // status and delay_ms are always sent; body is added only when it is non-empty. The reply is
    // ignored.
    nlohmann::json request = { { "path", path.toStdString() }, { "count", count },
        { "kind", kind.toStdString() }, { "status", status }, { "delay_ms", delayMs } };
    if (!body.isEmpty())
        request["body"] = body.toStdString();
    control(QStringLiteral("POST"), QStringLiteral("/control/fault"), request);
}

nlohmann::json DemoService::journal()
{
    return control(QStringLiteral("GET"), QStringLiteral("/control/journal"));
}

void DemoService::reset()
{
    // Sends an empty JSON object rather than no body.
    control(QStringLiteral("POST"), QStringLiteral("/control/reset"), nlohmann::json::object());
}

QString DemoService::mintToken(const QString& shopId, qint64 exp)
{
    const auto reply = control(QStringLiteral("POST"), QStringLiteral("/control/token"),
        { { "shop_id", shopId.toStdString() }, { "exp", exp } });
    // Returns an empty string unless the reply holds a string token.
    if (!reply.is_object() || !reply.contains("token") || !reply["token"].is_string())
        return {};
    return QString::fromStdString(reply["token"].get<std::string>());
}

QString DemoService::tokenFor(const QString& shopId)
{
    // The token expires one year ahead: 365 × 86400 = 31,536,000 seconds.
    return mintToken(shopId, QDateTime::currentSecsSinceEpoch() + 365LL * 86400);
}

} // namespace testsupport
