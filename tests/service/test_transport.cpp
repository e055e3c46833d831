// The four transports and QuerySend against the demo service.
#include "ServiceTestEnv.h"
#include "base/Redaction.h"

#include "base/JsonRead.h"
#include "base/ReportSender.h"
#include "service/AccessToken.h"
#include "service/Requests.h"
#include "service/Transport.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>
#include <vector>

namespace {

// Turns a JSON string from the service's record into a QString, through its std::string form.
QString q(const std::string& s) { return QString::fromStdString(s); }

// One row per transport. call adapts each transport to one signature (the GET variants ignore the
// body), url builds its address, and path is where the demo service records it. reports says
// whether a failure posts a report, and reportStart is how that report's message begins.
struct TransportCase {
    const char* name;
    QString (*call)(const QString& url, const QString& body);
    QString (*url)();
    const char* path;
    bool reports;
    const char* reportStart;
};

// Capture-free lambdas convert to the plain function pointers the struct holds. HTTPS_POST_NEW is
// the row that posts no report.
const TransportCase kTransports[] = {
    { "HTTPS_POST", HTTPS_POST, URL_SmsSend, "/shops/login_sms_send", true, "HTTPS_POST: err = " },
    { "HTTPS_POST_NEW", HTTPS_POST_NEW, URL_Save, "/api/save", false, nullptr },
    { "HTTPS_GET", [](const QString& url, const QString&) { return HTTPS_GET(url); },
        [] { return URL_Auth(QStringLiteral("01011112222"), QStringLiteral("1234"), QStringLiteral("0")); },
        "/v2/jauth/shop/auth", true, "HTTPS_GET: url = " },
    { "HTTPS_GET_NEW", [](const QString& url, const QString&) { return HTTPS_GET_NEW(url); },
        [] { return URL_PosInfo(QStringLiteral("01012345678"), QStringLiteral("1001")); }, "/member/pos_info",
        true, "HTTPS_GET_NEW: url = " },
};

const QString kBody = QStringLiteral(R"({"phone":"010-1111-2222"})");

} // namespace

class Transport : public ServiceTest { };

TEST_F(Transport, HangulGoesOutAsUtf8AndComesBackIntact)
{
    const QString memo = QStringLiteral("오트밀크 \"샷\" 추가 ☕");
    const QString reply = POST_MemberMemo(QStringLiteral("70001"), memo);
    ASSERT_TRUE(jsonread::flag(jsonread::parseObject(reply), "result")) << reply.toStdString();

    const nlohmann::json sent = requestsTo(QStringLiteral("/shop/add_memo"));
    ASSERT_EQ(sent.size(), 1u);
    // The recorded body must equal MemberMemoBody's UTF-8 bytes, so nothing was re-encoded on the
    // way.
    EXPECT_EQ(q(sent[0]["body"]).toUtf8(), MemberMemoBody(QStringLiteral("70001"), memo).toUtf8());
    EXPECT_EQ(sent[0]["headers"]["content-type"], "application/json");
    EXPECT_EQ(
        q(sent[0]["headers"]["authorization"]), QStringLiteral("Bearer ") + TLoginInfo::Instance().Token);
    // This request was sent with chunked transfer encoding.
    EXPECT_EQ(sent[0]["headers"]["transfer-encoding"], "chunked");

    // The service answers with the memo in its reply: the same characters come back.
    const auto found = POST_FindMember(QStringLiteral("5678"));
    ASSERT_TRUE(found);
    bool seen = false;
    for (const auto& edge : jsonread::member(*found, "edges"))
        seen = seen || jsonread::text(jsonread::member(edge, "node"), "memo") == memo;
    EXPECT_TRUE(seen);
    // The log has the request and the reply, never the token.
    EXPECT_EQ(logStartingWith(QStringLiteral("[HTTPS_POST_NEW] params : ")).value(0),
        QStringLiteral("[HTTPS_POST_NEW] params : ") + MemberMemoBody(QStringLiteral("70001"), memo));
    // The token appears nowhere in the log, although it went out in the authorization header.
    EXPECT_FALSE(log().join(QLatin1Char('\n')).contains(TLoginInfo::Instance().Token));
}

TEST_F(Transport, BearerOnlyOnTheNewTransportsAndContentTypeOnEveryRequest)
{
    // With the token cleared, the header is "Bearer " with nothing after it, which trimmed()
    // reduces to "Bearer".
    TLoginInfo::Instance().Token.clear();
    for (const TransportCase& t : kTransports)
        t.call(t.url(), kBody);
    for (const TransportCase& t : kTransports) {
        const nlohmann::json sent = requestsTo(QLatin1String(t.path));
        ASSERT_EQ(sent.size(), 1u) << t.name;
        EXPECT_EQ(sent[0]["headers"]["content-type"], "application/json") << t.name;
        // The bearer header is expected exactly on the rows whose name ends in _NEW.
        const bool bearer = QByteArray(t.name).endsWith("_NEW");
        // An empty token still goes as "Bearer " with nothing after it.
        EXPECT_EQ(sent[0]["headers"].contains("authorization"), bearer) << t.name;
        if (bearer) {
            EXPECT_EQ(q(sent[0]["headers"]["authorization"]).trimmed(), QStringLiteral("Bearer")) << t.name;
        }
    }
}

TEST_F(Transport, ServerErrorGivesEmptyTextErrLineAndOneReportExceptPostNew)
{
    for (const TransportCase& t : kTransports) {
        freshStart();
        // Status 500 with a JSON body: the transport must still return the empty text rather than
        // the body.
        svc().fault(QLatin1String(t.path), QStringLiteral("status"), 1, 500,
            QStringLiteral(R"({"result":false,"msg":"서버 오류"})"));
        const QString url = t.url();
        EXPECT_EQ(t.call(url, kBody), QString()) << t.name;
        const QString tag = QLatin1Char('[') + QLatin1String(t.name) + QLatin1Char(']');
        const QStringList errs = logStartingWith(tag + QStringLiteral(" err : "));
        ASSERT_EQ(errs.size(), 1) << t.name;
        EXPECT_TRUE(errs[0].contains(QStringLiteral("500"))) << errs[0].toStdString();
        // No respon line, because a failed exchange logs only its err line.
        EXPECT_TRUE(logStartingWith(tag + QStringLiteral(" respon : ")).isEmpty()) << t.name;

        const nlohmann::json sent = reports();
        ASSERT_EQ(sent.size(), t.reports ? 1u : 0u) << t.name;
        if (!t.reports)
            continue;
        // Slots follow the form order: 1 is mode, 2 shop_id, 5 method and 6 the message.
        const auto& fields = sent[0]["fields"];
        EXPECT_EQ(fields[1][1], "info");
        EXPECT_EQ(fields[2][1], "1001");
        EXPECT_EQ(fields[5][1], "Exception");
        const QString msg = q(fields[6][1]);
        EXPECT_TRUE(msg.startsWith(QLatin1String(t.reportStart))) << msg.toStdString();
        // HTTPS_POST's report ends with its body. The GET reports carry the address passed through
        // RedactUrlSecrets, not the raw one.
        if (QByteArray(t.name) == "HTTPS_POST")
            EXPECT_TRUE(msg.endsWith(QStringLiteral(", params = ") + kBody)) << msg.toStdString();
        else
            // The sign-in address's SMS code is kept out of the report.
            EXPECT_TRUE(msg.startsWith(
                QLatin1String(t.reportStart) + RedactUrlSecrets(url) + QStringLiteral(", err = ")))
                << msg.toStdString();
        // The one [SendLog] line repeats the report's message exactly.
        EXPECT_EQ(logStartingWith(QStringLiteral("[SendLog] ")),
            QStringList { QStringLiteral("[SendLog] ") + msg });
    }
}

TEST_F(Transport, EmptyReplyIsEmptyTextWithoutErrLineOrReport)
{
    for (const TransportCase& t : kTransports) {
        freshStart();
        svc().fault(QLatin1String(t.path), QStringLiteral("empty"));
        EXPECT_EQ(t.call(t.url(), kBody), QString()) << t.name;
        const QString tag = QLatin1Char('[') + QLatin1String(t.name) + QLatin1Char(']');
        // Exactly one respon line, and it is the bare prefix with nothing after it.
        EXPECT_EQ(log().filter(tag + QStringLiteral(" respon : ")).size(), 1) << t.name;
        EXPECT_TRUE(log().contains(tag + QStringLiteral(" respon : "))) << t.name;
        EXPECT_TRUE(logStartingWith(tag + QStringLiteral(" err : ")).isEmpty()) << t.name;
        // An empty reply is not a failure, so it gets no err line and no report.
        EXPECT_EQ(reports().size(), 0u) << t.name;
    }
}

TEST_F(Transport, SilentServerEndsAtTheReadTimeout)
{
    // A 700 ms read time-out against a service that holds the request for 30000 ms.
    configure([](AppConfig& c) { c.httpsIoTimeoutMs = 700; });
    svc().fault(QStringLiteral("/api/save"), QStringLiteral("hang"), 1, 500, {}, 30000);
    EXPECT_EQ(HTTPS_POST_NEW(URL_Save(), kBody), QString());
    // Ended by our read time-out, not by the service letting go after 30 s.
    const QStringList errs = logStartingWith(QStringLiteral("[HTTPS_POST_NEW] err : "));
    ASSERT_EQ(errs.size(), 1);
    EXPECT_TRUE(errs[0].contains(QStringLiteral("timed out: nothing sent or received for 700 ms")))
        << errs[0].toStdString();
}

namespace {

// A loopback listener that never accepts. With `fillBacklog` its queue of
// finished handshakes is filled first, so a new connection never completes
// (its SYN goes unanswered); without it, the connection completes and the TLS
// handshake is never answered.
class BlackHole {
public:
    explicit BlackHole(bool fillBacklog)
    {
        // A backlog of 0 keeps the kernel's queue as short as it can be, so a few fillers are
        // enough to fill it.
        m_server.setListenBacklogSize(0);
        if (!m_server.listen(QHostAddress::LocalHost))
            return;
        // With accepting paused, completed connections stay queued and are never taken, so no TLS
        // reply is ever sent.
        m_server.pauseAccepting();
        // At most 16 fillers, each given 300 ms. The first one that cannot connect marks the queue
        // full. If all 16 connect, m_full stays false and ready() reports not ready.
        while (fillBacklog && m_fillers.size() < 16) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
            const bool connected = socket->waitForConnected(300);
            // Kept even when its connect failed, so every filler's place in the queue stays taken
            // for the test.
            m_fillers.push_back(std::move(socket));
            if (!connected) {
                m_full = true;
                break;
            }
        }
    }
    // Not filling only needs the listener; filling also needs a filler to have been turned away.
    bool ready(bool fillBacklog) const { return m_server.isListening() && (!fillBacklog || m_full); }
    QString url() const
    {
        // An HTTPS address on the hole's port, so a GET goes to it.
        return QStringLiteral("https://127.0.0.1:%1/v2/jauth/shop/auth").arg(m_server.serverPort());
    }

private:
    QTcpServer m_server;
    std::vector<std::unique_ptr<QTcpSocket>> m_fillers;
    bool m_full = false;
};

} // namespace

TEST_F(Transport, UnfinishedConnectionEndsAtTheConnectTimeout)
{
    // libcurl's words for its connect time-out; the TCP case also says how
    // long it waited.
    const struct {
        const char* name;
        bool fillBacklog;
        const char* error;
    } cases[] = {
        { "TCP handshake never finished", true,
            "^Failed to connect to 127\\.0\\.0\\.1 port \\d+ after (\\d+) ms" },
        { "TLS handshake never answered", false, "^SSL connection timeout$" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshStart();
        // The read time-out is far longer: the call must end at the connect one.
        configure([](AppConfig& cfg) {
            // 800 ms to connect against 60000 ms to read, so an end near 800 ms shows which
            // time-out fired.
            cfg.httpsConnectTimeoutMs = 800;
            cfg.httpsIoTimeoutMs = 60000;
        });
        BlackHole hole(c.fillBacklog);
        ASSERT_TRUE(hole.ready(c.fillBacklog)) << "the loopback listener could not be set up";
        EXPECT_EQ(HTTPS_GET(hole.url()), QString());
        const QStringList errs = logStartingWith(QStringLiteral("[HTTPS_GET] err : "));
        ASSERT_EQ(errs.size(), 1);
        // The error text after the prefix, matched against the row's regular expression.
        const QString error = errs[0].mid(QStringLiteral("[HTTPS_GET] err : ").size());
        const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(c.error)).match(error);
        ASSERT_TRUE(m.hasMatch()) << error.toStdString();
        // Only the TCP row has a capture group. Its waited time must be at least 800 and below
        // 60000, which proves the connect time-out ended the call.
        if (m.lastCapturedIndex() >= 1) {
            EXPECT_GE(m.captured(1).toInt(), 800) << error.toStdString();
            EXPECT_LT(m.captured(1).toInt(), 60000) << error.toStdString();
        }
        // HTTPS_GET posts a report on failure, so there is one report for each row.
        EXPECT_EQ(reports().size(), 1u);
    }
}

TEST_F(Transport, UntrustedCertificateRefusedAndAcceptedWithTheCaFile)
{
    const QString url = URL_PosInfo(QStringLiteral("01012345678"), QStringLiteral("1001"));
    // Without the CA file, the demo service's certificate is refused before any HTTP request is
    // made.
    configure([](AppConfig& c) { c.caFile.clear(); });
    EXPECT_EQ(HTTPS_GET_NEW(url), QString());
    EXPECT_EQ(logStartingWith(QStringLiteral("[HTTPS_GET_NEW] err : ")).size(), 1);
    EXPECT_EQ(reports().size(), 1u);
    // The service recorded nothing, so the failure came during the TLS handshake.
    EXPECT_TRUE(requestsTo(QStringLiteral("/member/pos_info")).empty());

    // A no-op configure brings the CA file back, so each configure call starts from the fixture's
    // configuration, not the last one.
    configure([](AppConfig&) {});
    EXPECT_FALSE(HTTPS_GET_NEW(url).isEmpty());
    EXPECT_EQ(requestsTo(QStringLiteral("/member/pos_info")).size(), 1u);

    // Trust follows the configuration: without the CA file it is refused again.
    configure([](AppConfig& c) { c.caFile.clear(); });
    EXPECT_EQ(HTTPS_GET_NEW(url), QString());
    // Still one recorded request: the third call failed again before sending.
    EXPECT_EQ(requestsTo(QStringLiteral("/member/pos_info")).size(), 1u);
}

namespace {

// Runs a build of the HTTP code on its own (tests/service/trust_probe.cpp);
// its "name=value" lines.
QMap<QString, QString> runProbe(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    // Allows 20000 ms for the probe to finish.
    EXPECT_TRUE(p.waitForFinished(20000)) << program.toStdString();
    QMap<QString, QString> out;
    // Splits stdout into lines and keeps those with '=' after the first character. The value keeps
    // any later '=', and a repeated name keeps its last value.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(line.left(eq), line.mid(eq + 1));
    }
    return out;
}

int certificatesIn(const QString& pemFile)
{
    QFile f(pemFile);
    // Counts PEM certificate headers in the file. An unreadable file gives -1, which breaks the
    // count comparison below.
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("-----BEGIN CERTIFICATE-----")) : -1;
}

} // namespace

TEST_F(Transport, TlsLayerWithoutTheSharedStoreKeepsTheSystemTrustBesideTheCaFile)
{
#ifndef PUNCHLY_TRUST_PROBE_GNUTLS
    // Skipped when no GnuTLS libcurl was found at build time, so the macro holding the probe's
    // path is absent.
    GTEST_SKIP() << "libcurl with GnuTLS (libcurl3-gnutls) was not found at build time";
#else
    // The program's HTTP code, built against libcurl with GnuTLS, run once
    // with the demo service's CA and once without.
    auto probe = [](const QStringList& arguments) {
        return runProbe(QStringLiteral(PUNCHLY_TRUST_PROBE_GNUTLS), arguments);
    };
    const QString url
        = svc().serviceUrl() + QStringLiteral("/member/pos_info?phone=01012345678&shop_id=1001");
    // The probe takes the address, then an optional CA file; with the file the certificate must be
    // accepted.
    const auto trusted = probe({ url, svc().caFile() });
    ASSERT_TRUE(trusted.value(QStringLiteral("tls")).startsWith(QStringLiteral("GnuTLS")))
        << trusted.value(QStringLiteral("tls")).toStdString();
    // A reply arrived (its status does not matter: the certificate was accepted).
    EXPECT_GT(trusted.value(QStringLiteral("status")).toInt(), 0)
        << trusted.value(QStringLiteral("error")).toStdString();
    // The bundle handed to libcurl holds the system's bundle (where libcurl
    // has one) and the extra CA; libcurl's certificate folder stays in use.
    const QString systemBundle = trusted.value(QStringLiteral("cainfo"));
    const QString systemFolder = trusted.value(QStringLiteral("capath"));
    // At least one of a system bundle or a system folder must exist, or there is nothing to keep
    // beside the CA file.
    ASSERT_FALSE(systemBundle.isEmpty() && systemFolder.isEmpty()) << "this libcurl knows no system trust";
    // The trust line reads as a bundle file or a bundle in memory with its certificate count,
    // optionally followed by the system folder.
    const QRegularExpressionMatch m = QRegularExpression(
        QStringLiteral("^bundle (?:file|in memory) \\((\\d+) certificates\\)(?:, system folder (.*))?$"))
                                          .match(trusted.value(QStringLiteral("trust")));
    ASSERT_TRUE(m.hasMatch()) << trusted.value(QStringLiteral("trust")).toStdString();
    const int fromSystem = systemBundle.isEmpty() ? 0 : certificatesIn(systemBundle);
    // Worked example: a system bundle of 140 certificates plus a CA file with 1 must report 141.
    EXPECT_EQ(m.captured(1).toInt(), fromSystem + certificatesIn(svc().caFile()));
    EXPECT_EQ(m.captured(2), systemFolder);
    const QStringList certificateFiles { QStringLiteral("*.pem"), QStringLiteral("*.crt") };
    // A system folder, if reported, must hold at least one .pem or .crt file.
    EXPECT_TRUE(systemFolder.isEmpty() || !QDir(systemFolder).entryList(certificateFiles).isEmpty());

    const auto untrusted = probe({ url });
    EXPECT_EQ(untrusted.value(QStringLiteral("status")), QStringLiteral("0"));
    EXPECT_EQ(untrusted.value(QStringLiteral("ok")), QStringLiteral("0"));
    EXPECT_FALSE(untrusted.value(QStringLiteral("error")).isEmpty());
    // Without a CA file the probe leaves libcurl's default trust, and the demo certificate is
    // refused: status 0 and an error text.
    EXPECT_EQ(untrusted.value(QStringLiteral("trust")), QStringLiteral("libcurl default"));
#endif
}

TEST_F(Transport, LibcurlThatCannotBeLoadedFailsEachExchangeWithTheReason)
{
    // libcurl is loaded at the first exchange; without it every exchange
    // fails (the transports log the reason and return the empty text).
    const auto out
        = runProbe(QStringLiteral(PUNCHLY_TRUST_PROBE_MISSING), { svc().serviceUrl() + QStringLiteral("/") });
    // Kept as a std::string only for the failure messages below.
    const std::string error = out.value(QStringLiteral("error")).toStdString();
    EXPECT_EQ(out.value(QStringLiteral("ok")), QStringLiteral("0"));
    EXPECT_EQ(out.value(QStringLiteral("status")), QStringLiteral("0"));
    EXPECT_TRUE(
        out.value(QStringLiteral("error")).startsWith(QStringLiteral("libcurl could not be loaded: ")))
        << error;
    EXPECT_TRUE(out.value(QStringLiteral("error")).contains(QStringLiteral("libcurl-not-installed")))
        << error;
    EXPECT_TRUE(out.value(QStringLiteral("trust")).isEmpty());
    // The service's journal holds no request, because nothing was sent.
    EXPECT_TRUE(svc().journal()["requests"].empty());
}

TEST_F(Transport, EveryCallEndsWithTheDefaultPointer)
{
    // Whatever pointer was set before, success or failure, the call ends with
    // none overridden.
    for (const bool fails : { false, true }) {
        // Two pointers are pushed, so the call must clear the whole stack, not just pop one.
        QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        if (fails)
            svc().fault(QStringLiteral("/api/save"), QStringLiteral("status"), 1, 503);
        // A 503 makes the call fail; the success pass must return a non-empty reply.
        EXPECT_EQ(HTTPS_POST_NEW(URL_Save(), kBody).isEmpty(), fails);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << fails;
        // A caller's own restore afterwards is harmless.
        QGuiApplication::restoreOverrideCursor();
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

TEST_F(Transport, TheFailureReportIsPostedOffTheCallersThread)
{
    // The caller (the screen) never waits for the log service.
    std::atomic<bool> onCaller { true };
    // Replaces the poster with one that records whether it ran on the main thread. onCaller starts
    // true, so a stub that never runs fails the test.
    setReportPost([&](const QString&, const QByteArray&, const std::atomic<bool>&) {
        onCaller = QThread::currentThread() == qApp->thread();
        return QString();
    });
    svc().fault(QStringLiteral("/shops/login_sms_send"), QStringLiteral("status"), 1, 500);
    EXPECT_EQ(HTTPS_POST(URL_SmsSend(), kBody), QString());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Waits for the report queue to drain before the real poster is put back.
    ASSERT_TRUE(WaitForReports(kReportWaitMs));
    // Puts the real poster back before the check, so a failed expectation still leaves the next
    // test the real one.
    installReportPost();
    EXPECT_FALSE(onCaller.load());
}

TEST_F(Transport, QuerySendRetriesOnceWhenTheFirstExchangeFails)
{
    // Only the first exchange fails. The retry gets the real shop reply, so there is one retry
    // line and two requests.
    svc().fault(QStringLiteral("/v2/gql"), QStringLiteral("status"), 1, 500);
    const auto shop = POST_Shopinfo();
    ASSERT_TRUE(shop);
    EXPECT_TRUE(jsonread::has(*shop, "isPoint"));
    EXPECT_EQ(log().filter(QStringLiteral("[QuerySend] err retry")).size(), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("/v2/gql")).size(), 2u);

    svc().reset();
    // Both exchanges get empty replies. The result is empty and two more requests are recorded,
    // and empty replies write no err line.
    svc().fault(QStringLiteral("/v2/gql"), QStringLiteral("empty"), 2);
    EXPECT_FALSE(QuerySend(ShopInfoQueryBody(), QStringLiteral("shopMe")));
    EXPECT_EQ(requestsTo(QStringLiteral("/v2/gql")).size(), 2u);
    // The count of 2 includes the retry line from the first half; svc().reset() clears the
    // service, not the log.
    EXPECT_EQ(log().filter(QStringLiteral("[QuerySend] err retry")).size(), 2);
    EXPECT_TRUE(logStartingWith(QStringLiteral("[QuerySend] err : ")).isEmpty());
}

TEST_F(Transport, QuerySendDigsOutTheResultOrTheFirstError)
{
    const struct {
        const char* what;
        const char* reply;
        const char* root;
        // nullptr means no result and exactly one err line.
        const char* expected; // nullptr: none, with an err line
    } cases[] = {
        { "error object",
            R"({"errors":[{"message":"boom","path":["shopMe"]},{"message":"two"}],"data":null})", "shopMe",
            R"({"message":"boom","path":["shopMe"]})" },
        { "errors null", R"({"errors":null,"data":{"shopMe":{"isPoint":"A_1"}}})", "shopMe",
            R"({"isPoint":"A_1"})" },
        { "data itself", R"({"data":{"shopMe":{"isPoint":"B"}}})", "", R"({"shopMe":{"isPoint":"B"}})" },
        { "root in other case", R"({"Data":{"SHOPME":{"x":1}}})", "shopMe", R"({"x":1})" },
        { "no data", R"({"result":true})", "shopMe", nullptr },
        { "root missing", R"({"data":{"other":{}}})", "shopMe", nullptr },
        { "root null", R"({"data":{"shopMe":null}})", "shopMe", nullptr },
        { "errors not objects", R"({"errors":["x"],"data":null})", "shopMe", nullptr },
        { "not JSON", R"({"data":)", "shopMe", nullptr },
        // A member some 100,000 levels deep, never read: copying the
        // result would overflow the stack.
        { "nested far too deep", nullptr, "shopMe", nullptr },
        { "nested far too deep, data itself", nullptr, "", nullptr },
    };
    // The deep array sits under "other", beside a valid shopMe, so even a good root fails once the
    // reply holds it.
    const std::string deep = R"({"data":{"shopMe":{"isPoint":"A_1"},"other":)" + std::string(100000, '[')
        + std::string(100000, ']') + "}}";
    for (const auto& c : cases) {
        freshStart();
        svc().fault(QStringLiteral("/v2/gql"), QStringLiteral("status"), 1, 200,
            QString::fromStdString(c.reply ? std::string(c.reply) : deep));
        // The root is the name under data to dig out; the empty root asks for data itself.
        const auto result = QuerySend(ShopInfoQueryBody(), QString::fromUtf8(c.root));
        const QStringList errs = logStartingWith(QStringLiteral("[QuerySend] err : "));
        if (c.expected) {
            ASSERT_TRUE(result) << c.what;
            EXPECT_EQ(*result, nlohmann::json::parse(c.expected)) << c.what;
            EXPECT_TRUE(errs.isEmpty()) << c.what;
        } else {
            EXPECT_FALSE(result) << c.what;
            EXPECT_EQ(errs.size(), 1) << c.what;
        }
    }
}

TEST_F(Transport, GraphQLOperationsTreatAnErrorObjectAsNoResult)
{
    svc().fault(QStringLiteral("/v2/gql"), QStringLiteral("status"), 1, 200,
        QStringLiteral(R"({"errors":[{"message":"token expired"}],"data":null})"));
    // An error object makes POST_Shopinfo return nothing, and it logs its bare tag line.
    EXPECT_FALSE(POST_Shopinfo());
    EXPECT_TRUE(log().contains(QStringLiteral("[POST_Shopinfo]")));

    // Nothing found is a result: the object with an empty edges array.
    const auto none = POST_FindMember(QStringLiteral("0000"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(jsonread::member(*none, "edges").empty());
    const auto notice = POST_Notice();
    ASSERT_TRUE(notice);
    EXPECT_FALSE(jsonread::member(*notice, "edges").empty());
}

TEST_F(Transport, RestOperationsSendTheirBodyToTheirEndpoint)
{
    TCustomerInfo c;
    c.phone = QStringLiteral("01012345678");
    c.count = QStringLiteral("1");
    c.staff = QStringLiteral("김민지");
    c.option = QStringLiteral("아메리카노");
    c.price = QStringLiteral("4500");
    c.stamp_card_id = QStringLiteral("501");
    c.stamp_memcards_id = QStringLiteral("9001");
    const struct {
        const char* tag;
        std::function<QString()> call;
        const char* path;
        QString body;
        // The demo shop refuses a point use, so only that row expects result false.
        bool accepted; // the stamp shop refuses a point use
    } cases[] = {
        { "[POST_Save]", [&] { return POST_Save(c); }, "/api/save", SaveBody(c), true },
        { "[POST_StampUse]", [&] { return POST_StampUse(c); }, "/shop_card/stamp_use", StampUseBody(c),
            true },
        { "[POST_PointUse]", [&] { return POST_PointUse(c); }, "/shop_card/point_use", PointUseBody(c),
            false },
        { "[POST_StampBenefitList]", [&] { return POST_StampBenefitList(c.phone); },
            "/open/member/card/benefit", StampBenefitListBody(QStringLiteral("1001"), c.phone), true },
        { "[POST_StampBenefitUse]", [&] { return POST_StampBenefitUse(c); }, "/shop_card/use_benefit",
            StampBenefitUseBody(c), true },
        { "[POST_MemberMemo]",
            [&] { return POST_MemberMemo(QStringLiteral("70002"), QStringLiteral("메모")); },
            "/shop/add_memo", MemberMemoBody(QStringLiteral("70002"), QStringLiteral("메모")), true },
        { "[POST_MemberPoint]", [&] { return POST_MemberPoint(c.phone); }, "/member/card/current",
            MemberPointBody(QStringLiteral("1001"), c.phone), true },
        { "[POST_Log]", [&] { return POST_Log(QString()); }, "/shop_card/log", CardLogBody(QString()), true },
    };
    for (const auto& tc : cases) {
        const QString reply = tc.call();
        EXPECT_EQ(jsonread::flag(jsonread::parseObject(reply), "result"), tc.accepted)
            << tc.tag << reply.toStdString();
        const nlohmann::json sent = requestsTo(QLatin1String(tc.path));
        ASSERT_FALSE(sent.empty()) << tc.tag;
        // back() is the latest request to the path, the one this row just made.
        EXPECT_EQ(q(sent.back()["body"]), tc.body) << tc.tag;
        // The tag line first, then the bearer transport's lines.
        const QStringList lines = log();
        // The tag line's latest position; the very next line must be the bearer transport's url
        // line for this row's path.
        const qsizetype at = lines.lastIndexOf(QLatin1String(tc.tag));
        ASSERT_GE(at, 0) << tc.tag;
        EXPECT_EQ(lines.value(at + 1),
            QStringLiteral("[HTTPS_POST_NEW] url : ") + URL_Base() + QLatin1String(tc.path))
            << tc.tag;
    }
    // The whole-shop save log has the member-less shape.
    const nlohmann::json all = jsonread::parseObject(POST_Log(QString()));
    ASSERT_FALSE(jsonread::member(all, "list").empty());
    EXPECT_TRUE(jsonread::has(jsonread::member(all, "list")[0], "save_time"));
}

TEST_F(Transport, TokenRefreshIsSilent)
{
    // A token for shop 1001 that expires in 86400 seconds.
    const QString old = svc().mintToken(QStringLiteral("1001"), QDateTime::currentSecsSinceEpoch() + 86400);
    // It leaves the pointer alone (a transport call would end with none).
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    // Refreshing is a GET to the refresh address with the old token as bearer, and it must leave
    // the pointer alone.
    const QString renewed = JwtRefresh(old, URL_Refresh());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_FALSE(renewed.isEmpty());
    EXPECT_NE(renewed, old);
    // The renewed token is different but keeps the same id, and JwtIsValid accepts it with the
    // margin of 100.
    EXPECT_EQ(JwtGetString(renewed, QStringLiteral("id")), QStringLiteral("1001"));
    EXPECT_TRUE(JwtIsValid(renewed, 100));
    const nlohmann::json sent = requestsTo(QStringLiteral("/v2/jauth/refresh"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"], "GET");
    EXPECT_EQ(q(sent[0]["headers"]["authorization"]), QStringLiteral("Bearer ") + old);

    // Refused, false, empty or unreachable: the empty text, and still no trace.
    EXPECT_EQ(JwtRefresh(QStringLiteral("no-dot-at-all"), URL_Refresh()), QString());
    svc().fault(QStringLiteral("/v2/jauth/refresh"), QStringLiteral("status"), 1, 200,
        QStringLiteral(R"({"result":false})"));
    EXPECT_EQ(JwtRefresh(old, URL_Refresh()), QString());
    svc().fault(QStringLiteral("/v2/jauth/refresh"), QStringLiteral("status"), 1, 200,
        QStringLiteral(R"({"result":true,"token":null})"));
    EXPECT_EQ(JwtRefresh(old, URL_Refresh()), QString());
    svc().fault(QStringLiteral("/v2/jauth/refresh"), QStringLiteral("empty"));
    EXPECT_EQ(JwtRefresh(old, URL_Refresh()), QString());
    configure([](AppConfig& c) { c.caFile.clear(); });
    EXPECT_EQ(JwtRefresh(old, URL_Refresh()), QString());
    // Refresh writes no log line and posts no report in any of these cases.
    EXPECT_TRUE(log().isEmpty()) << log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(reports().size(), 0u);
}
