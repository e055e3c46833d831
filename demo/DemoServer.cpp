/*
 * Runs the demo service on loopback. start() loads the seed and any saved state file, reads the
 * TLS certificate and key, and opens four listeners in order: the HTTPS API, the TLS WebSocket
 * hub, plain HTTP and the plain tablet WebSocket. HTTPS requests go to the service API and are
 * journaled. HTTP requests carry the control interface, the tablet page, a log collector, an
 * update feed and a status page. answer() sits between a handler and its reply, so a queued fault
 * for the path can replace, delay or withhold that reply. persist() writes state changes back when
 * a state file is set.
 */
#include "DemoServer.h"

#include "base/JsonRead.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>
#include <cstdio>

namespace demo {

namespace {

    // Tokens stay valid across restarts of the demo service.
    const QByteArray kSigningKey = "punchly-demo-service-signing-key-v1";
    // How long a "hang" fault holds its reply when it gives no positive delay_ms.
    constexpr int kDefaultHangMs = 60000;
    // Reports beyond this many fields are counted, not kept.
    constexpr int kMaxLogFields = 256;
    // Page sessions of the customer-tablet page; each load of the page makes one.
    constexpr size_t kMaxTabletSessions = 64;
    // Request header that carries the secret made by openTabletSession.
    const QByteArray kTabletSessionHeader = "x-tablet-session";
    // The update feed answers only this exact path, compared in onHttp.
    const char* const kFeedPath = "/download/update/appcast_PunchlyPos2.xml";
    QString utf8(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

    // application/x-www-form-urlencoded value: "+" is a blank, %XX bytes are UTF-8.
    QString formDecode(QByteArray text)
    {
        // '+' is replaced before percent-decoding, so an encoded %2B stays a plus. For example,
        // "a+b%2Bc" becomes "a b+c".
        text.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
    }

    // The Host header as an address part of the feed, or a fallback when it is
    // missing or holds anything but a host name, an IP address and a port.
    QByteArray feedHost(const QByteArray& host, quint16 port)
    {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.:\\[\\]-]{1,255}$"));
        if (plain.match(QString::fromLatin1(host)).hasMatch())
            return host;
        return "127.0.0.1:" + QByteArray::number(port);
    }

    // Whether the Host header names the listener by its loopback name and
    // port. A page of another site whose name was pointed at 127.0.0.1 (DNS
    // rebinding) reaches the listener too, but sends its own name.
    bool loopbackHost(const QByteArray& host, quint16 port)
    {
        const QByteArray name = host.trimmed().toLower();
        for (const char* loopback : { "127.0.0.1", "localhost" }) {
            if (name == QByteArray(loopback) + ':' + QByteArray::number(port)
                || (port == 80 && name == loopback))
                return true;
        }
        return false;
    }

    // On failure *error is "path: reason" and *out is left untouched.
    bool loadFile(const QString& path, QByteArray* out, QString* error)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = path + QStringLiteral(": ") + file.errorString();
            return false;
        }
        *out = file.readAll();
        return true;
    }

} // namespace

// ojson keeps insertion order, so the result member comes before msg in the text sent.
ojson fail(const QString& msg)
{
    ojson body;
    body["result"] = false;
    body["msg"] = msg.toStdString();
    return body;
}

DemoServer::DemoServer(QObject* parent)
    : QObject(parent)
{
}

DemoServer::~DemoServer() = default;

// Returns false at the first failing step with *error set. Each listener's start gives the port it
// bound, and 0 means failure.
bool DemoServer::start(const Options& options, QString* error)
{
    m_options = options;
    // Without a data directory, the seed comes from the built-in resources.
    const QString seedDir = options.dataDir.isEmpty() ? QStringLiteral(":/seed") : options.dataDir;
    if (!m_state.loadSeed(seedDir, error))
        return false;
    if (!options.stateFile.isEmpty()) {
        if (QFileInfo::exists(options.stateFile)) {
            QString stateError;
            // A readable state file replaces the loaded seed; only a file that fails to load falls
            // back to it.
            if (!m_state.loadFile(options.stateFile, &stateError)) {
                // Keep the unreadable file for inspection and start from the seed.
                const QString aside = options.stateFile + QStringLiteral(".broken-")
                    + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
                // The timestamp in the new name keeps repeated failures from overwriting one
                // another.
                QFile::rename(options.stateFile, aside);
                std::fprintf(stderr,
                    "punchly-demo-service: state file unreadable (%s); moved to %s, starting from the seed\n",
                    qPrintable(stateError), qPrintable(aside));
            }
        }
        // Runs whether or not a file was loaded: a missing file is created from the seed, and a
        // moved-aside one is replaced.
        persist();
    }

    QByteArray certPem, keyPem;
    if (!loadFile(options.certFile, &certPem, error) || !loadFile(options.keyFile, &keyPem, error))
        return false;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certPem, QSsl::Pem);
    // The key is tried as RSA first and then as EC; the check below fails only if both attempts
    // give a null key.
    QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    if (chain.isEmpty() || key.isNull()) {
        *error = QStringLiteral("cannot read the certificate or its key");
        return false;
    }
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificateChain(chain);
    ssl.setPrivateKey(key);
    // Clients are not asked for certificates.
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl.setProtocol(QSsl::TlsV1_2OrLater);

    // The signer must exist before the API and the hub, which both hold references to it.
    m_signer = std::make_unique<JwtSigner>(kSigningKey);
    m_api = std::make_unique<ServiceApi>(m_state, *m_signer, options.smsCode);

    const QHostAddress loopback(QHostAddress::LocalHost);
    // The HTTPS listener is opened first. m_httpPort, used by onHttp's host check and by the feed,
    // is set only after the HTTP listener starts.
    m_https = new HttpListener(
        [this](const HttpRequest& r, const ReplyHandle& h) { onHttps(r, h); }, options.limits, this);
    m_httpsPort = m_https->start(loopback, quint16(options.httpsPort), &ssl, error);
    if (!m_httpsPort)
        return false;
    m_hub = new TabletHub(
        *m_signer, m_state,
        [this](const char* dir, const QString& shopId, const QByteArray& message, bool binary) {
            // Each WebSocket message is journaled with its direction and shop; the text is cut by
            // putJournalText.
            ojson entry;
            entry["dir"] = dir;
            entry["shop_id"] = shopId.toStdString();
            putJournalText(entry, "text", message);
            // Only binary messages are marked, text entries keep their shape.
            if (binary)
                entry["binary"] = true;
            m_ws.append(std::move(entry));
        },
        options.limits, options.maxTabletsPerShop, this);
    m_wssPort = m_hub->start(loopback, quint16(options.wssPort), ssl, error);
    if (!m_wssPort)
        return false;
    m_http = new HttpListener(
        [this](const HttpRequest& r, const ReplyHandle& h) { onHttp(r, h); }, options.limits, this);
    m_httpPort = m_http->start(loopback, quint16(options.httpPort), nullptr, error);
    if (!m_httpPort)
        return false;
    // Success needs all four ports, and this last one decides the result.
    m_tabletPort = m_hub->startPlainTablets(loopback, quint16(options.tabletPort), error);
    return m_tabletPort != 0;
}

// One JSON line with the four bound ports and the SMS code, so a test can find them.
QByteArray DemoServer::readyLine() const
{
    ojson line;
    line["https"] = m_httpsPort;
    line["wss"] = m_wssPort;
    line["http"] = m_httpPort;
    line["tablet"] = m_tabletPort;
    line["sms"] = m_options.smsCode.toStdString();
    return QByteArray::fromStdString(line.dump());
}

void DemoServer::trace(const char* listener, const HttpRequest& request) const
{
    if (!m_options.verbose)
        return;
    // Tokens in addresses stay out of the console.
    static const QRegularExpression token(QStringLiteral("(^|&)token=[^&]*"));
    // \1 keeps the "^" or "&" before the name. For example, "a=1&token=xyz&b=2" prints as
    // "a=1&token=<hidden>&b=2".
    const QString query
        = QString::fromLatin1(request.rawQuery).replace(token, QStringLiteral("\\1token=<hidden>"));
    std::fprintf(stderr, "[%s] %s %s%s%s\n", listener, request.method.constData(), qPrintable(request.path),
        query.isEmpty() ? "" : "?", qPrintable(query));
}

void DemoServer::onHttps(const HttpRequest& request, const ReplyHandle& handle)
{
    // The request is journaled before answer() runs, so requests hit by a fault are journaled too.
    trace("https", request);
    // The bodies strangers send are answered but not kept.
    if (ServiceApi::knownPath(request.path))
        journal(request, m_api->authenticated(request));
    // produce captures the request by reference. answer() calls it at once on every branch that
    // calls it, even the delay branch.
    answer(request, handle, [this, &request] {
        bool changed = false;
        HttpReply reply = m_api->handle(request, &changed);
        if (changed)
            persist();
        return reply;
    });
}

// Headers are assigned by name, so a header sent twice keeps its last value.
void DemoServer::journal(const HttpRequest& request, bool authenticated)
{
    ojson entry;
    entry["method"] = request.method.toStdString();
    entry["path"] = request.path.toStdString();
    entry["query"] = request.rawQuery.toStdString();
    ojson headers = ojson::object();
    for (const auto& h : request.headers)
        headers[h.first.toStdString()] = utf8(h.second).toStdString();
    entry["headers"] = headers;
    // A refused request keeps its headers but is stored with an empty body and a refused mark.
    putJournalText(entry, "body", authenticated ? request.body : QByteArray());
    if (!authenticated)
        entry["refused"] = true;
    m_requests.append(std::move(entry));
}

void DemoServer::onHttp(const HttpRequest& request, const ReplyHandle& handle)
{
    trace("http", request);
    // Either exactly "/control" or anything below "/control/"; "/controls" matches neither.
    const bool isControl
        = request.path.startsWith(QStringLiteral("/control/")) || request.path == QStringLiteral("/control");
    const bool isTablet
        = request.path == QStringLiteral("/tablet") || request.path.startsWith(QStringLiteral("/tablet/"));
    if (isControl || isTablet) {
        // Tests drive the service through the control addresses, and the
        // tablet page gets a shop's token: neither for another machine, nor
        // for a page of another site that reaches 127.0.0.1 under its own name.
        if (!request.remote.isLoopback()) {
            // The check is made on the peer address, before the Host header.
            handle.send(jsonReply(403, fail(QStringLiteral("loopback only"))));
            return;
        }
        if (!loopbackHost(request.header("host"), m_httpPort)) {
            handle.send(jsonReply(403,
                fail(QStringLiteral("http://127.0.0.1:%1 또는 http://localhost:%1 주소로 여세요.")
                         .arg(m_httpPort))));
            return;
        }
        // Control and tablet requests skip answer(), so no fault can touch them.
        handle.send(isControl ? control(request) : tablet(request));
        return;
    }
    // Only the log collector, the feed, the status page and unknown paths can be faulted here.
    answer(request, handle, [this, &request] {
        if (request.path == QStringLiteral("/api/log"))
            return logCollector(request);
        if (request.path == QLatin1String(kFeedPath))
            return updateFeed(request);
        if (request.path == QStringLiteral("/") && request.method == "GET")
            return statusPage();
        return jsonReply(404, fail(QStringLiteral("요청한 주소를 찾을 수 없습니다.")));
    });
}

// Returns a copy taken before the count goes down. With count 2, the first call leaves remaining
// at 1 and the second erases the entry, so a third call finds nothing.
std::optional<DemoServer::Fault> DemoServer::takeFault(const QString& path)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->path != path)
            continue;
        Fault fault = *it;
        if (--it->remaining <= 0)
            m_faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

// Without a fault the reply is produced and sent at once. Otherwise the fault's kind picks its
// answer, and only "delay" still runs the real handler.
void DemoServer::answer(
    const HttpRequest& request, const ReplyHandle& handle, const std::function<HttpReply()>& produce)
{
    const std::optional<Fault> fault = takeFault(request.path);
    if (!fault) {
        handle.send(produce());
        return;
    }
    if (fault->kind == QStringLiteral("status")) {
        HttpReply reply;
        reply.status = fault->status;
        reply.body = fault->body;
        handle.send(reply);
    } else if (fault->kind == QStringLiteral("empty")) {
        // A 200 answer with a JSON content type and an empty body.
        handle.send({ 200, "application/json; charset=utf-8", {}, {} });
    } else if (fault->kind == QStringLiteral("malformed")) {
        // The body stops after {"result":, so a client's JSON parse fails.
        handle.send({ 200, "application/json; charset=utf-8", R"({"result":)", {} });
    } else if (fault->kind == QStringLiteral("delay")) {
        // The request takes effect now; only its answer is late.
        const HttpReply reply = produce();
        // The timer belongs to this object, and the handle is copied into the lambda so the reply
        // can still be sent after this call returns.
        QTimer::singleShot(fault->delayMs, this, [handle, reply] { handle.send(reply); });
    } else {
        // Any kind not matched above ("hang") produces nothing and holds the connection without an
        // answer.
        handle.hold(fault->delayMs > 0 ? fault->delayMs : kDefaultHangMs);
    }
}

HttpReply DemoServer::logCollector(const HttpRequest& request)
{
    if (request.method != "POST")
        return jsonReply(405, fail(QStringLiteral("허용되지 않는 요청입니다.")));
    // A field is [name, value]; a value cut short has its full length in
    // bytes as a third member. Fields past kMaxLogFields are only counted.
    ojson fields = ojson::array();
    qint64 fieldCount = 0;
    const QByteArray& body = request.body;
    // The loop runs while at <= size, so the text after the last '&' is read too. Empty pieces are
    // skipped: "a=1&&b=2" gives two fields, and an empty body gives none.
    for (qsizetype at = 0; at <= body.size();) {
        qsizetype end = body.indexOf('&', at);
        if (end < 0)
            end = body.size();
        const QByteArrayView pair = QByteArrayView(body).sliced(at, end - at);
        at = end + 1;
        if (pair.isEmpty())
            continue;
        // Fields past the limit still add to fieldCount but are not decoded.
        if (++fieldCount > kMaxLogFields)
            continue;
        const qsizetype eq = pair.indexOf('=');
        // A piece without '=' becomes a name with an empty value.
        const QString name = formDecode(eq < 0 ? pair.toByteArray() : pair.first(eq).toByteArray());
        const QByteArray value
            = eq < 0 ? QByteArray() : formDecode(pair.sliced(eq + 1).toByteArray()).toUtf8();
        bool nameCut = false, valueCut = false;
        // Only a cut value records its full length; a cut name is stored shortened with no mark.
        ojson field = ojson::array({ journalText(name.toUtf8(), &nameCut), journalText(value, &valueCut) });
        if (valueCut)
            field.push_back(value.size());
        fields.push_back(std::move(field));
    }
    ojson entry;
    entry["fields"] = std::move(fields);
    // The raw body is journaled as well, so the decoded fields can be checked against what
    // arrived.
    putJournalText(entry, "raw", body);
    entry["content_type"] = utf8(request.header("content-type")).toStdString();
    // With 300 fields, 256 are kept and cut.fields is 300.
    if (fieldCount > kMaxLogFields)
        entry["cut"]["fields"] = fieldCount;
    m_logs.append(std::move(entry));
    ojson reply;
    reply["result"] = true;
    return jsonReply(200, reply);
}

HttpReply DemoServer::updateFeed(const HttpRequest& request) const
{
    if (request.method != "GET")
        return jsonReply(405, fail(QStringLiteral("use GET")));
    // Download addresses follow the Host the client used, when feedHost lets it through.
    const QByteArray base = "http://" + feedHost(request.header("host"), m_httpPort) + "/download/update/";
    HttpReply reply;
    reply.contentType = "application/rss+xml; charset=utf-8";
    // The newest release is the running one, so a check finds nothing to install.
    reply.body
        = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
          "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
          "  <channel>\n"
          "    <title>PunchlyPos2</title>\n"
          "    <link>"
        + base
        + "appcast_PunchlyPos2.xml</link>\n"
          "    <description>PunchlyPos2 releases</description>\n"
          "    <language>ko</language>\n"
          "    <item>\n"
          "      <title>PunchlyPos2 2.0.0.0</title>\n"
          "      <pubDate>Mon, 02 Dec 2024 09:00:00 +0900</pubDate>\n"
          "      <description><![CDATA[<p>PunchlyPos2 2.0.0.0</p>]]></description>\n"
          "      <enclosure url=\""
        + base
        + "PunchlyPos2Setup_2.0.0.0.exe\" sparkle:version=\"2.0.0.0\" "
          "sparkle:shortVersionString=\"2.0.0.0\" sparkle:os=\"windows\" length=\"0\" "
          "type=\"application/octet-stream\"/>\n"
          "    </item>\n"
          "    <item>\n"
          "      <title>PunchlyPos2 1.9.0.0</title>\n"
          "      <pubDate>Mon, 03 Jun 2024 09:00:00 +0900</pubDate>\n"
          "      <enclosure url=\""
        + base
        + "PunchlyPos2Setup_1.9.0.0.exe\" sparkle:version=\"1.9.0.0\" "
          "sparkle:shortVersionString=\"1.9.0.0\" sparkle:os=\"windows\" length=\"0\" "
          "type=\"application/octet-stream\"/>\n"
          "    </item>\n"
          "  </channel>\n"
          "</rss>\n";
    // Enclosure lengths are 0, and the items are listed newest first.
    return reply;
}

// An HTML page showing the ports, the SMS code, each shop with its member count and the journal
// sizes. Every text taken from state is HTML-escaped.
HttpReply DemoServer::statusPage() const
{
    QString page = QStringLiteral("<!DOCTYPE html><html lang=\"ko\"><head><meta charset=\"utf-8\">"
                                  "<title>punchly-demo-service</title></head><body>"
                                  "<h1>punchly-demo-service</h1>");
    page += QStringLiteral("<p>HTTPS %1, WSS %2, HTTP %3, SMS %4</p><table border=\"1\">"
                           "<tr><th>id</th><th>name</th><th>owner</th><th>kind</th><th>members</th></tr>")
                .arg(m_httpsPort)
                .arg(m_wssPort)
                .arg(m_httpPort)
                .arg(m_options.smsCode.toHtmlEscaped());
    const json& doc = m_state.document();
    for (const auto& shop : doc["shops"]) {
        const QString id = textOf(shop, "id");
        int members = 0;
        // The members are scanned once per shop, so the cost is shops times members.
        for (const auto& member : doc["members"])
            members += textOf(member, "shop") == id ? 1 : 0;
        page += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(id.toHtmlEscaped(), textOf(shop, "name").toHtmlEscaped(),
                        textOf(shop, "phone").toHtmlEscaped(),
                        m_state.isPointShop(id) ? QStringLiteral("point") : QStringLiteral("stamp"))
                    .arg(members);
    }
    // Journal size in whole KiB: 1500 bytes shows as 1.
    page += QStringLiteral("</table><p>Journal: %1 requests, %2 WebSocket messages, %3 reports, %4 KiB "
                           "(<a href=\"/control/journal\">/control/journal</a>, "
                           "<a href=\"/control/state\">/control/state</a>)</p></body></html>")
                .arg(m_requests.size())
                .arg(m_ws.size())
                .arg(m_logs.size())
                .arg((m_requests.bytes() + m_ws.bytes() + m_logs.bytes()) / 1024);
    HttpReply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = page.toUtf8();
    return reply;
}

// Checks run in order: the page itself, then the script and style files with no shop or session
// check, then the shop, then the session header, and only then the three tablet calls.
HttpReply DemoServer::tablet(const HttpRequest& request)
{
    const QString& path = request.path;
    static const QList<QPair<QString, QByteArray>> files = {
        { QStringLiteral("/tablet/tablet.js"), "text/javascript; charset=utf-8" },
        { QStringLiteral("/tablet/tablet.css"), "text/css; charset=utf-8" },
    };
    // A page file that cannot be read is a fault of the service, not an
    // empty page.
    const auto pageFile = [](const QString& resource, const QByteArray& type) {
        HttpReply reply;
        reply.contentType = type;
        QString error;
        if (!loadFile(resource, &reply.body, &error)) {
            std::fprintf(stderr, "punchly-demo-service: %s\n", qPrintable(error));
            return jsonReply(500, fail(error));
        }
        return reply;
    };
    const QString shopId = request.queryValue(QStringLiteral("shop"));
    if (path == QStringLiteral("/tablet") || path == QStringLiteral("/tablet/")) {
        // A resource that fails to load gives a 500 reply, which is passed on as it is.
        HttpReply page = pageFile(QStringLiteral(":/tablet/index.html"), "text/html; charset=utf-8");
        if (page.status != 200)
            return page;
        // Each load gets a new secret. It is empty when the shop is unknown, and then no later
        // call can match it.
        page.body.replace("{{session}}", openTabletSession(shopId));
        // The page holds its session: no cache keeps it.
        page.extraHeaders.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
        return page;
    }
    for (const auto& [file, type] : files) {
        if (path == file)
            return pageFile(QStringLiteral(":") + file, type);
    }
    if (!m_state.hasShop(shopId))
        return jsonReply(404, fail(QStringLiteral("매장 정보를 찾을 수 없습니다.")));
    // Only the page the service served for this shop may ask: another page
    // cannot read the session out of it, nor add the header without the
    // service agreeing to a cross-site request (it never does).
    if (tabletSession(request) != shopId)
        return jsonReply(401, fail(QStringLiteral("태블릿 화면을 새로 고쳐 주세요.")));
    // The token lasts 86400 seconds (one day) from now, carries the fixed phone text "tablet" and
    // has the tablet scope.
    if (path == QStringLiteral("/tablet/session") && request.method == "GET") {
        // The tablet signs in as its shop (the demo's stand-in for pairing),
        // with a token for the tablet WebSocket and nothing else.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        ojson reply;
        reply["result"] = true;
        reply["shop_id"] = shopId.toStdString();
        reply["name"] = m_state.shopName(shopId).toStdString();
        reply["point_shop"] = m_state.isPointShop(shopId);
        reply["ws_port"] = m_tabletPort;
        reply["token"]
            = m_signer->sign(shopId, QStringLiteral("tablet"), now + 86400, now, TokenScope::Tablet)
                  .toStdString();
        return jsonReply(200, reply);
    }
    if (path == QStringLiteral("/tablet/benefits") && request.method == "GET") {
        // The request is built like an API body, with the phone taken from the query.
        json body;
        body["shop"] = shopId.toStdString();
        body["phone"] = request.queryValue(QStringLiteral("phone")).toStdString();
        return jsonReply(200, m_state.benefitList(shopId, body));
    }
    if (path == QStringLiteral("/tablet/save") && request.method == "POST") {
        // The customer typed the number the shop handed over: the service saves.
        const json body = jsonread::parseBytesOrDiscarded<json>(request.body.toStdString());
        // Unlike control(), an empty body is refused here, because it does not parse as an object.
        if (body.is_discarded() || !body.is_object())
            return jsonReply(400, fail(QStringLiteral("body must be a JSON object")));
        json save;
        save["phone"] = textOf(body, "phone").toStdString();
        save["point"] = textOf(body, "point").toStdString();
        // The save is made as the shop's owner. The state file is written only when the result is
        // true.
        const ojson reply = m_state.save(shopId, m_state.ownerPhone(shopId), save);
        if (reply.value("result", false))
            persist();
        return jsonReply(200, reply);
    }
    return jsonReply(404, fail(QStringLiteral("요청한 주소를 찾을 수 없습니다.")));
}

// Makes a 16-byte random secret, base64url-encoded without padding (22 characters), and remembers
// which shop it belongs to.
QByteArray DemoServer::openTabletSession(const QString& shopId)
{
    if (!m_state.hasShop(shopId))
        return {}; // the page then says the shop is unknown
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    const QByteArray secret = QByteArray(reinterpret_cast<const char*>(random), sizeof random)
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    m_tabletSessions.emplace_back(secret, shopId);
    // Only the newest 64 are kept, so the 65th page load makes the oldest page's session unusable.
    if (m_tabletSessions.size() > kMaxTabletSessions)
        m_tabletSessions.pop_front();
    return secret;
}

// Returns the shop of a known secret by a linear search, or an empty text when the header is
// missing or not found.
QString DemoServer::tabletSession(const HttpRequest& request) const
{
    const QByteArray secret = request.header(kTabletSessionHeader);
    if (secret.isEmpty())
        return {};
    for (const auto& [known, shopId] : m_tabletSessions) {
        if (known == secret)
            return shopId;
    }
    return {};
}

// Does nothing without a state file. A write failure is only printed, and the caller goes on.
void DemoServer::persist()
{
    if (m_options.stateFile.isEmpty())
        return;
    QString error;
    if (!m_state.saveFile(m_options.stateFile, &error))
        std::fprintf(stderr, "punchly-demo-service: cannot write the state file: %s\n", qPrintable(error));
}

// Tablet sessions are not cleared here, so open tablet pages keep working after a reset.
void DemoServer::resetAll()
{
    m_faults.clear();
    m_requests.clear();
    m_ws.clear();
    m_logs.clear();
    m_hub->setRefuseShops(false);
    m_state.restoreSeed();
    persist();
}

} // namespace demo
