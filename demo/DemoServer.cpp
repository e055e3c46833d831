#include "DemoServer.h"

#include "base/JsonRead.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>
#include <cstdio>

namespace demo {

namespace {

    // Tokens stay valid across restarts of the demo service.
    const QByteArray kSigningKey = "punchly-demo-service-signing-key-v1";
    constexpr size_t kJournalLimit = 5000;
    constexpr int kDefaultHangMs = 60000;
    const char* const kFeedPath = "/download/update/appcast_PunchlyPos2.xml";
    // Long enough for timing the save-log grid, small enough to stay quick.
    constexpr qint64 kMaxSaveLog = 100000;
    constexpr qint64 kMaxSeededMembers = 10000;

    ojson fail(const QString& msg)
    {
        ojson body;
        body["result"] = false;
        body["msg"] = msg.toStdString();
        return body;
    }

    QString utf8(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

    // application/x-www-form-urlencoded value: "+" is a blank, %XX bytes are UTF-8.
    QString formDecode(QByteArray text)
    {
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

DemoServer::DemoServer(QObject* parent)
    : QObject(parent)
{
}

DemoServer::~DemoServer() = default;

bool DemoServer::start(const Options& options, QString* error)
{
    m_options = options;
    const QString seedDir = options.dataDir.isEmpty() ? QStringLiteral(":/seed") : options.dataDir;
    if (!m_state.loadSeed(seedDir, error))
        return false;
    if (!options.stateFile.isEmpty()) {
        if (QFileInfo::exists(options.stateFile)) {
            QString stateError;
            if (!m_state.loadFile(options.stateFile, &stateError)) {
                // Keep the unreadable file for inspection and start from the seed.
                const QString aside = options.stateFile + QStringLiteral(".broken-")
                    + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
                QFile::rename(options.stateFile, aside);
                std::fprintf(stderr,
                    "punchly-demo-service: state file unreadable (%s); moved to %s, starting from the seed\n",
                    qPrintable(stateError), qPrintable(aside));
            }
        }
        persist();
    }

    QByteArray certPem, keyPem;
    if (!loadFile(options.certFile, &certPem, error) || !loadFile(options.keyFile, &keyPem, error))
        return false;
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certPem, QSsl::Pem);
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
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone);
    ssl.setProtocol(QSsl::TlsV1_2OrLater);

    m_signer = std::make_unique<JwtSigner>(kSigningKey);
    m_api = std::make_unique<ServiceApi>(m_state, *m_signer, options.smsCode);

    const QHostAddress loopback(QHostAddress::LocalHost);
    m_https = new HttpListener([this](const HttpRequest& r, const ReplyHandle& h) { onHttps(r, h); }, this);
    m_httpsPort = m_https->start(loopback, quint16(options.httpsPort), &ssl, error);
    if (!m_httpsPort)
        return false;
    m_hub = new TabletHub(
        *m_signer, m_state,
        [this](const char* dir, const QString& shopId, const QString& text, bool binary) {
            ojson entry;
            entry["dir"] = dir;
            entry["shop_id"] = shopId.toStdString();
            entry["text"] = text.toStdString();
            // Only binary messages are marked, text entries keep their shape.
            if (binary)
                entry["binary"] = true;
            appendCapped(m_ws, entry);
        },
        this);
    m_wssPort = m_hub->start(loopback, quint16(options.wssPort), ssl, error);
    if (!m_wssPort)
        return false;
    m_http = new HttpListener([this](const HttpRequest& r, const ReplyHandle& h) { onHttp(r, h); }, this);
    m_httpPort = m_http->start(loopback, quint16(options.httpPort), nullptr, error);
    if (!m_httpPort)
        return false;
    m_tabletPort = m_hub->startPlainTablets(loopback, quint16(options.tabletPort), error);
    return m_tabletPort != 0;
}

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

void DemoServer::appendCapped(ojson& list, ojson entry)
{
    list.push_back(std::move(entry));
    if (list.size() > kJournalLimit)
        list.erase(list.begin());
}

void DemoServer::trace(const char* listener, const HttpRequest& request) const
{
    if (!m_options.verbose)
        return;
    // Tokens in addresses stay out of the console.
    static const QRegularExpression token(QStringLiteral("(^|&)token=[^&]*"));
    const QString query
        = QString::fromLatin1(request.rawQuery).replace(token, QStringLiteral("\\1token=<hidden>"));
    std::fprintf(stderr, "[%s] %s %s%s%s\n", listener, request.method.constData(), qPrintable(request.path),
        query.isEmpty() ? "" : "?", qPrintable(query));
}

void DemoServer::onHttps(const HttpRequest& request, const ReplyHandle& handle)
{
    trace("https", request);
    // The bodies strangers send are answered but not kept.
    if (ServiceApi::knownPath(request.path))
        journal(request, m_api->authenticated(request));
    answer(request, handle, [this, &request] {
        bool changed = false;
        HttpReply reply = m_api->handle(request, &changed);
        if (changed)
            persist();
        return reply;
    });
}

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
    entry["body"] = authenticated ? utf8(request.body).toStdString() : std::string();
    if (!authenticated)
        entry["refused"] = true;
    appendCapped(m_requests, entry);
}

void DemoServer::onHttp(const HttpRequest& request, const ReplyHandle& handle)
{
    trace("http", request);
    if (request.path.startsWith(QStringLiteral("/control/")) || request.path == QStringLiteral("/control")) {
        // Tests drive the service through here: never from another machine.
        if (!request.remote.isLoopback()) {
            handle.send(jsonReply(403, fail(QStringLiteral("loopback only"))));
            return;
        }
        handle.send(control(request));
        return;
    }
    if (request.path == QStringLiteral("/tablet") || request.path.startsWith(QStringLiteral("/tablet/"))) {
        // The page hands out shop tokens: never to another machine.
        if (!request.remote.isLoopback()) {
            handle.send(jsonReply(403, fail(QStringLiteral("loopback only"))));
            return;
        }
        handle.send(tablet(request));
        return;
    }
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
        handle.send({ 200, "application/json; charset=utf-8", {}, {} });
    } else if (fault->kind == QStringLiteral("malformed")) {
        handle.send({ 200, "application/json; charset=utf-8", R"({"result":)", {} });
    } else if (fault->kind == QStringLiteral("delay")) {
        // The request takes effect now; only its answer is late.
        const HttpReply reply = produce();
        QTimer::singleShot(fault->delayMs, this, [handle, reply] { handle.send(reply); });
    } else {
        handle.hold(fault->delayMs > 0 ? fault->delayMs : kDefaultHangMs);
    }
}

HttpReply DemoServer::control(const HttpRequest& request)
{
    const QString& path = request.path;
    const bool post = request.method == "POST";
    if (path == QStringLiteral("/control/journal")) {
        if (request.method != "GET")
            return jsonReply(405, fail(QStringLiteral("use GET")));
        ojson journal;
        journal["requests"] = m_requests;
        journal["ws"] = m_ws;
        journal["logs"] = m_logs;
        return jsonReply(200, journal);
    }
    if (path == QStringLiteral("/control/state")) {
        ojson state = m_state.document();
        return jsonReply(200, state);
    }
    if (!post)
        return jsonReply(405, fail(QStringLiteral("use POST")));
    const json body = request.body.trimmed().isEmpty()
        ? json::object()
        : jsonread::parseBytesOrDiscarded<json>(request.body.toStdString());
    if (body.is_discarded() || !body.is_object())
        return jsonReply(400, fail(QStringLiteral("body must be a JSON object")));
    ojson ok;
    ok["result"] = true;

    if (path == QStringLiteral("/control/reset")) {
        resetAll();
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/fault")) {
        Fault fault;
        fault.path = textOf(body, "path");
        fault.kind = body.contains("kind") ? textOf(body, "kind") : QStringLiteral("status");
        static const QStringList kinds = { QStringLiteral("status"), QStringLiteral("empty"),
            QStringLiteral("malformed"), QStringLiteral("delay"), QStringLiteral("hang") };
        if (!fault.path.startsWith(u'/') || !kinds.contains(fault.kind))
            return jsonReply(
                400, fail(QStringLiteral("need \"path\" (starting with /) and a known \"kind\"")));
        const auto intOf = [&body](const char* name, int fallback, bool* ok) {
            *ok = true;
            if (!body.contains(name) || body[name].is_null())
                return fallback;
            if (!body[name].is_number_integer()) {
                *ok = false;
                return fallback;
            }
            return body[name].get<int>();
        };
        bool okCount, okStatus, okDelay;
        fault.remaining = intOf("count", 1, &okCount);
        fault.status = intOf("status", 500, &okStatus);
        fault.delayMs = intOf("delay_ms", 0, &okDelay);
        if (!okCount || !okStatus || !okDelay || fault.remaining < 1 || fault.status < 100
            || fault.status > 599 || fault.delayMs < 0)
            return jsonReply(
                400, fail(QStringLiteral("\"count\" >= 1, \"status\" 100-599, \"delay_ms\" >= 0")));
        if (body.contains("body") && body["body"].is_string())
            fault.body = QByteArray::fromStdString(body["body"].get<std::string>());
        else
            fault.body = QByteArray::fromStdString(fail(QStringLiteral("서버 오류")).dump());
        m_faults.push_back(fault);
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/ws")) {
        const QString action = textOf(body, "action");
        if (action == QStringLiteral("refuse")) {
            m_hub->setRefuseShops(true);
        } else if (action == QStringLiteral("accept")) {
            m_hub->setRefuseShops(false);
        } else if (action == QStringLiteral("drop")) {
            ok["dropped"] = m_hub->dropShops();
        } else if (action == QStringLiteral("close")) {
            ok["closed"] = m_hub->closeShops();
        } else {
            return jsonReply(400, fail(QStringLiteral("\"action\" is refuse, accept, drop or close")));
        }
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/ws/send")) {
        const QString shopId = textOf(body, "shop_id");
        if (shopId.isEmpty() || !body.contains("message"))
            return jsonReply(400, fail(QStringLiteral("need \"shop_id\" and \"message\"")));
        if (body.contains("binary") && !body["binary"].is_boolean())
            return jsonReply(400, fail(QStringLiteral("\"binary\" is true or false")));
        // Read again keeping member order: the message goes out as written.
        const ojson ordered = jsonread::parseBytesOrDiscarded<ojson>(request.body.toStdString());
        const ojson& message = *ordered.find("message");
        const std::string text = message.is_string() ? message.get<std::string>() : message.dump();
        const bool binary = body.contains("binary") && body["binary"].get<bool>();
        ok["sent"] = m_hub->sendToShop(shopId, QByteArray::fromStdString(text), binary);
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/savelog")) {
        const QString shopId = textOf(body, "shop_id");
        const bool countOk = body.contains("count") && body["count"].is_number_integer()
            && body["count"].get<qint64>() >= 0 && body["count"].get<qint64>() <= kMaxSaveLog;
        if (shopId.isEmpty() || !countOk)
            return jsonReply(400,
                fail(QStringLiteral("need \"shop_id\" and an integer \"count\" from 0 to %1")
                         .arg(kMaxSaveLog)));
        if (!m_state.fillSaveLog(shopId, body["count"].get<int>()))
            return jsonReply(404, fail(QStringLiteral("unknown shop")));
        ok["count"] = body["count"];
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/members")) {
        const QString shopId = textOf(body, "shop_id");
        const QString suffix = body.contains("suffix") ? textOf(body, "suffix") : QStringLiteral("4321");
        const bool countOk = body.contains("count") && body["count"].is_number_integer()
            && body["count"].get<qint64>() >= 0 && body["count"].get<qint64>() <= kMaxSeededMembers;
        if (shopId.isEmpty() || !countOk || suffix.size() != 4 || digitsOnly(suffix) != suffix)
            return jsonReply(400,
                fail(QStringLiteral(
                    "need \"shop_id\", an integer \"count\" from 0 to %1 and a 4-digit \"suffix\"")
                         .arg(kMaxSeededMembers)));
        if (!m_state.seedMembers(shopId, body["count"].get<int>(), suffix))
            return jsonReply(404, fail(QStringLiteral("unknown shop")));
        persist();
        ok["count"] = body["count"];
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/notice")) {
        const auto textOrAbsent
            = [&body](const char* name) { return !body.contains(name) || body[name].is_string(); };
        if (!body.contains("no") || !body["no"].is_number_integer()
            || (body.contains("type") && !body["type"].is_number_integer()) || !textOrAbsent("title")
            || !textOrAbsent("content") || !textOrAbsent("createdAt"))
            return jsonReply(
                400, fail(QStringLiteral("need an integer \"no\"; \"type\" an integer, the others texts")));
        json notice = { { "no", body["no"].get<int>() }, { "type", body.value("type", 9) },
            { "title", body.value("title", std::string()) },
            { "content", body.value("content", std::string()) },
            { "createdAt", body.value("createdAt", std::string("2024-12-12T10:00:00+09:00")) } };
        m_state.publishNotice(notice);
        persist();
        return jsonReply(200, ok);
    }
    if (path == QStringLiteral("/control/token")) {
        const QString shopId = textOf(body, "shop_id");
        if (shopId.isEmpty() || !body.contains("exp") || !body["exp"].is_number_integer())
            return jsonReply(400, fail(QStringLiteral("need \"shop_id\" and an integer \"exp\"")));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        ojson reply;
        reply["token"] = m_signer->sign(shopId, m_state.ownerPhone(shopId), body["exp"].get<qint64>(), now)
                             .toStdString();
        return jsonReply(200, reply);
    }
    return jsonReply(404, fail(QStringLiteral("unknown control path")));
}

HttpReply DemoServer::logCollector(const HttpRequest& request)
{
    if (request.method != "POST")
        return jsonReply(405, fail(QStringLiteral("허용되지 않는 요청입니다.")));
    ojson fields = ojson::array();
    for (const QByteArray& pair : request.body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const QString name = formDecode(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : formDecode(pair.mid(eq + 1));
        fields.push_back(ojson::array({ name.toStdString(), value.toStdString() }));
    }
    ojson entry;
    entry["fields"] = fields;
    entry["raw"] = utf8(request.body).toStdString();
    entry["content_type"] = utf8(request.header("content-type")).toStdString();
    appendCapped(m_logs, entry);
    ojson reply;
    reply["result"] = true;
    return jsonReply(200, reply);
}

HttpReply DemoServer::updateFeed(const HttpRequest& request) const
{
    if (request.method != "GET")
        return jsonReply(405, fail(QStringLiteral("use GET")));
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
    return reply;
}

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
        for (const auto& member : doc["members"])
            members += textOf(member, "shop") == id ? 1 : 0;
        page += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(id.toHtmlEscaped(), textOf(shop, "name").toHtmlEscaped(),
                        textOf(shop, "phone").toHtmlEscaped(),
                        m_state.isPointShop(id) ? QStringLiteral("point") : QStringLiteral("stamp"))
                    .arg(members);
    }
    page += QStringLiteral("</table><p>Journal: %1 requests, %2 WebSocket messages, %3 reports "
                           "(<a href=\"/control/journal\">/control/journal</a>, "
                           "<a href=\"/control/state\">/control/state</a>)</p></body></html>")
                .arg(m_requests.size())
                .arg(m_ws.size())
                .arg(m_logs.size());
    HttpReply reply;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = page.toUtf8();
    return reply;
}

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
    if (path == QStringLiteral("/tablet") || path == QStringLiteral("/tablet/"))
        return pageFile(QStringLiteral(":/tablet/index.html"), "text/html; charset=utf-8");
    for (const auto& [file, type] : files) {
        if (path == file)
            return pageFile(QStringLiteral(":") + file, type);
    }
    const QString shopId = request.queryValue(QStringLiteral("shop"));
    if (!m_state.hasShop(shopId))
        return jsonReply(404, fail(QStringLiteral("매장 정보를 찾을 수 없습니다.")));
    if (path == QStringLiteral("/tablet/session") && request.method == "GET") {
        // The tablet signs in as its shop (the demo's stand-in for pairing).
        ojson reply;
        reply["result"] = true;
        reply["shop_id"] = shopId.toStdString();
        reply["name"] = m_state.shopName(shopId).toStdString();
        reply["point_shop"] = m_state.isPointShop(shopId);
        reply["ws_port"] = m_tabletPort;
        reply["token"]
            = m_signer
                  ->sign(shopId, m_state.ownerPhone(shopId), QDateTime::currentSecsSinceEpoch() + 86400,
                      QDateTime::currentSecsSinceEpoch())
                  .toStdString();
        return jsonReply(200, reply);
    }
    if (path == QStringLiteral("/tablet/benefits") && request.method == "GET") {
        json body;
        body["shop"] = shopId.toStdString();
        body["phone"] = request.queryValue(QStringLiteral("phone")).toStdString();
        return jsonReply(200, m_state.benefitList(shopId, body));
    }
    if (path == QStringLiteral("/tablet/save") && request.method == "POST") {
        // The customer typed the number the shop handed over: the service saves.
        const json body = jsonread::parseBytesOrDiscarded<json>(request.body.toStdString());
        if (body.is_discarded() || !body.is_object())
            return jsonReply(400, fail(QStringLiteral("body must be a JSON object")));
        json save;
        save["phone"] = textOf(body, "phone").toStdString();
        save["point"] = textOf(body, "point").toStdString();
        const ojson reply = m_state.save(shopId, m_state.ownerPhone(shopId), save);
        if (reply.value("result", false))
            persist();
        return jsonReply(200, reply);
    }
    return jsonReply(404, fail(QStringLiteral("요청한 주소를 찾을 수 없습니다.")));
}

void DemoServer::persist()
{
    if (m_options.stateFile.isEmpty())
        return;
    QString error;
    if (!m_state.saveFile(m_options.stateFile, &error))
        std::fprintf(stderr, "punchly-demo-service: cannot write the state file: %s\n", qPrintable(error));
}

void DemoServer::resetAll()
{
    m_faults.clear();
    m_requests = ojson::array();
    m_ws = ojson::array();
    m_logs = ojson::array();
    m_hub->setRefuseShops(false);
    m_state.restoreSeed();
    persist();
}

} // namespace demo
