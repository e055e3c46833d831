// The tablet client's ping-and-wait and heart-beat against a server that
// never answers a ping, next to the demo service, which does. Every test
// runs with each WebSocket module: over QWebSocket and over TabletWebSocket.
#include "base/AppConfig.h"
#include "service/Addresses.h"
#include "support/DemoBackedTest.h"
#include "support/RawWsServer.h"
#include "support/TabletLink.h"
#include "tablet/TabletDataModule.h"
#include "tablet/WebSocketClient.h"
#include "tablet/WebSocketEngine.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::waitFor;

namespace {

// A module the tests run the client with.
struct ModuleCase {
    // Printed for the parameter and used as the suffix of each instantiated test's name.
    const char* name;
    const char* path; // empty: the program's own lookup
    const char* file; // its file name, as mapped into the process
};
// gtest finds this overload by argument-dependent lookup, since it sits in the same namespace as
// ModuleCase, so messages about a parameter show the module's name rather than the struct's raw
// bytes.
void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

// DemoBackedTest provides service(), dir and the app configuration; the parameter chooses which
// WebSocket module every client in the test loads.
class WsClient : public testsupport::DemoBackedTest, public ::testing::WithParamInterface<ModuleCase> {
protected:
    void SetUp() override
    {
        DemoBackedTest::SetUp();
        // After a fatal failure in the base set-up, gtest skips the test body, so there is no
        // point installing a module path.
        if (HasFatalFailure())
            return;
        AppConfig config = appConfig();
        config.wsModulePath = QString::fromUtf8(GetParam().path);
        // The path goes in before the body runs, so it is already in place when the test creates
        // its first client.
        installAppConfig(config);
    }
    QString demoUrl()
    {
        // The URL template holds a "%s"; the demo service's token for "1001" takes its place.
        return URL_WSS().replace(QStringLiteral("%s"), service().tokenFor(QStringLiteral("1001")));
    }
};

// Whether the module `file` is mapped into this process (each test runs in a
// process of its own).
bool moduleMapped(const char* file)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // A line must end with "/" followed by the file name, so a file whose name only ends the same
    // way does not match; a maps file that cannot be opened counts as not mapped.
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QByteArray("/") + file + "\n");
}

std::vector<ModuleCase> moduleCases()
{
    // The first case passes an empty path, so the program's own lookup finds the module; the
    // second case is added only when the build defines its path.
    std::vector<ModuleCase> cases { { PUNCHLY_WEBSOCKET_MODULE_SOCKET, "", PUNCHLY_WEBSOCKET_MODULE_FILE } };
#ifdef PUNCHLY_OWN_WEBSOCKET_MODULE
    cases.push_back({ "TabletWebSocket", PUNCHLY_OWN_WEBSOCKET_MODULE, PUNCHLY_OWN_WEBSOCKET_MODULE_FILE });
#endif
    return cases;
}

} // namespace

// Each case is a separate instantiation named after the case, e.g.
// Sockets/WsClient.TheWebSocketModuleIsLoadedByTheFirstConnectOnly/TabletWebSocket.
INSTANTIATE_TEST_SUITE_P(Sockets, WsClient, ::testing::ValuesIn(moduleCases()),
    [](const ::testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.name); });

TEST_P(WsClient, TheWebSocketModuleIsLoadedByTheFirstConnectOnly)
{
    // Without the maps listing, moduleMapped would always report false and the checks below would
    // fail.
    if (!QFile::exists(QStringLiteral("/proc/self/maps")))
        GTEST_SKIP() << "no /proc/self/maps";
    TDM dm; // makes its client, as at the program's start
    auto client = dm.ScWSClient;
    int disconnects = 0;
    client->setOnAfterDisconnect([&] { ++disconnects; });
    QString error;
    // A client that has never connected still answers every call without the module: sends fail
    // and name the state, while Abort and Close succeed.
    EXPECT_EQ(client->state(), TScWSClient::State::Closed);
    EXPECT_FALSE(client->Ping(&error));
    EXPECT_EQ(error, QStringLiteral("not open (sClosed)"));
    EXPECT_FALSE(client->SendText(QStringLiteral("x"), &error));
    EXPECT_TRUE(client->Abort(&error));
    EXPECT_TRUE(client->Close(&error));
    // So none of the calls above may have loaded the module.
    EXPECT_FALSE(moduleMapped(GetParam().file));

    // ASSERT: without a connection, the checks that follow would show nothing.
    ASSERT_TRUE(client->Connect(demoUrl(), &error)) << error.toStdString();
    EXPECT_TRUE(moduleMapped(GetParam().file));
    // The handler set before the module was there still hears the end.
    EXPECT_TRUE(client->Close(&error));
    // The count is polled instead of read once, because the handler need not have run by the time
    // Close returns.
    EXPECT_TRUE(waitFor([&] { return disconnects == 1; }));
}

TEST_P(WsClient, AWebSocketModuleThatCannotBeLoadedFailsTheConnectWithItsReason)
{
    // A file that exists but is no library, so loading it fails at a different stage than for a
    // missing file.
    QFile junk(QDir(dir.root()).filePath(QStringLiteral("junk.so")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    // A module built for an interface number one above kScWSEngineInterface.
    const QString otherInterface = QStringLiteral(PUNCHLY_OTHER_INTERFACE_MODULE);
    for (const QString& path :
        { QDir(dir.root()).filePath(QStringLiteral("missing.so")), junk.fileName(), otherInterface }) {
        SCOPED_TRACE(path.toStdString());
        // The program's defaults, with only modulePath changed.
        TScWSClient::Settings settings = TScWSClient::programSettings();
        settings.modulePath = path;
        auto client = TScWSClient::create(settings);
        QString error;
        EXPECT_FALSE(client->Connect(demoUrl(), &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("WebSocket module not loaded: "))) << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        if (path == otherInterface) {
            EXPECT_TRUE(error.contains(QStringLiteral("has interface %1, %2 expected")
                                           .arg(kScWSEngineInterface + 1)
                                           .arg(kScWSEngineInterface)))
                << error.toStdString();
        }
        // A failed load must leave the client Closed, not half-open.
        EXPECT_EQ(client->state(), TScWSClient::State::Closed);
        // Nothing is left behind: a client that finds the module connects.
        auto good = TScWSClient::create();
        // A fresh client with default settings still connects, so a failed load leaves nothing
        // behind that could break a later one.
        EXPECT_TRUE(good->Connect(demoUrl(), &error)) << error.toStdString();
    }
}

TEST_P(WsClient, ACaFileThatCannotBeUsedFailsTheConnectNamingTheFile)
{
    QFile ca(service().caFile());
    ASSERT_TRUE(ca.open(QIODevice::ReadOnly));
    // The service's real CA, used to put each broken file right later in the loop.
    const QByteArray caPem = ca.readAll();
    const struct {
        const char* file;
        QByteArray content; // null: the file does not exist
        QString reason;
    } cases[] = {
        { "missing.pem", {}, QStringLiteral("cannot be read") },
        { "no-certificate.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n",
            QStringLiteral("holds no PEM certificate") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = QDir(dir.root()).filePath(QLatin1String(c.file));
        QFile file(path);
        // `{}` builds a null QByteArray, so the file is never created; a "" literal would give an
        // empty but non-null array and an empty file.
        if (!c.content.isNull()) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
            file.close();
        }
        TScWSClient::Settings settings = TScWSClient::programSettings();
        settings.caFile = path;
        auto client = TScWSClient::create(settings);
        QString error;
        EXPECT_FALSE(client->Connect(demoUrl(), &error));
        // The message starts with the full path that was configured, not just the file name.
        EXPECT_TRUE(error.startsWith(QStringLiteral("CA file ") + path)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_EQ(client->state(), TScWSClient::State::Closed);

        // Put right, the file is read again by the next connect.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(caPem);
        file.close();
        // The client that just failed is reused, so a failed connect must leave it able to connect
        // again.
        EXPECT_TRUE(client->Connect(demoUrl(), &error)) << error.toStdString();
    }
}

TEST_P(WsClient, AStateQueryPingsAndWaitsForTheAnswerWithoutRunningTheEventLoop)
{
    testsupport::RawWsServer silent;
    TScWSClient::Settings settings = TScWSClient::programSettings();
    // The same 300 appears in the error message expected below.
    settings.ioTimeoutMs = 300;
    TDM dm;
    for (const bool answered : { true, false }) {
        SCOPED_TRACE(answered ? "the demo service answers" : "a silent server");
        auto client = TScWSClient::create(settings);
        QString error;
        ASSERT_TRUE(client->Connect(answered ? demoUrl() : silent.url(), &error)) << error.toStdString();
        // Ping is true only when the server answers; against the silent one it returns false once
        // the timeout has passed.
        EXPECT_EQ(client->Ping(&error), answered) << error.toStdString();
        if (!answered) {
            EXPECT_EQ(error, QStringLiteral("no answer within 300 ms"));
        }

        // The query waits on the GUI thread, but nothing else runs meanwhile.
        bool ranInside = false;
        // A zero-delay timer only queues its call; it runs when the event loop next processes
        // events.
        QTimer::singleShot(0, [&] { ranInside = true; });
        // Hands the client to the data module so that GetSocketState queries it.
        dm.ScWSClient = client;
        EXPECT_EQ(dm.GetSocketState(), QStringLiteral("sOpen")) << "whatever the ping's outcome";
        // Still false, so the ping's wait did not pump the event loop.
        EXPECT_FALSE(ranInside);
        QCoreApplication::processEvents();
        // Now true, which shows the call was queued all along and only the wait kept it from
        // running.
        EXPECT_TRUE(ranInside);
    }
}

TEST_P(WsClient, TheHeartBeatDropsAConnectionWhosePingsGoUnanswered)
{
    testsupport::RawWsServer silent;
    TScWSClient::Settings settings = TScWSClient::programSettings();
    settings.heartbeatMs = 50;
    // A heart-beat every 50 ms; a connection is dropped after 300 ms without an answer.
    settings.heartbeatTimeoutMs = 300;
    auto quiet = TScWSClient::create(settings);
    auto alive = TScWSClient::create(settings);
    // One counter for both clients: once the silent server drops its client it reaches 1, and it
    // must stay there.
    int drops = 0;
    quiet->setOnAfterDisconnect([&] { ++drops; });
    alive->setOnAfterDisconnect([&] { ++drops; });
    QString error;
    ASSERT_TRUE(quiet->Connect(silent.url(), &error)) << error.toStdString();
    ASSERT_TRUE(alive->Connect(demoUrl(), &error)) << error.toStdString();

    ASSERT_TRUE(waitFor([&] { return drops == 1; }));
    // Aborted rather than Closed: the heart-beat tears the connection down instead of closing it
    // politely.
    EXPECT_EQ(quiet->state(), TScWSClient::State::Aborted);
    EXPECT_EQ(alive->state(), TScWSClient::State::Open);
    // The answered one stays open over many heart-beats.
    QTest::qWait(600);
    EXPECT_EQ(alive->state(), TScWSClient::State::Open);
    EXPECT_EQ(drops, 1);
}

TEST_P(WsClient, AHandlerMayLetGoOfItsClient)
{
    // Logging out from inside a tablet message drops the data module's
    // client, the last reference, while its own event is being handled.
    testsupport::TabletLink link(service(), QStringLiteral("1001"));
    ASSERT_TRUE(link.open());
    int calls = 0;
    DM()->ScWSClient->setOnMessage([&](const QByteArray&, TScWSClient::MessageKind) {
        ++calls;
        // Drops the owning pointer to the very client whose message event is running.
        DM()->ScWSClient.reset();
    });
    // Must return 1 here while the connection is still up; it is compared with 0 below, once the
    // connection has ended.
    ASSERT_EQ(link.tabletSends(R"({"cmd":"temp_finish","type":"member_send"})"), 1);
    ASSERT_TRUE(waitFor([&] { return calls == 1; }));
    // Any work still queued from the released client runs now; the handler must not be called
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(DM()->ScWSClient);
    EXPECT_TRUE(waitFor([&] { return link.tabletSends(R"({"cmd":"x","type":"member_send"})") == 0; }))
        << "the connection ended with its client";
}
