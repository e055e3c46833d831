// The six tablet senders and the connection check, against the demo service:
// what reaches the service byte for byte, and nothing without a connection.
#include "base/AppConfig.h"
#include "support/DemoBackedTest.h"
#include "support/TabletLink.h"
#include "support/TestSupport.h"
#include "tablet/TabletDataModule.h"
#include "tablet/TabletMessages.h"

#include <gtest/gtest.h>

#include <functional>

using testsupport::TabletLink;

namespace {

// The text that every sender, and WSS_CheckOpen, shows through the presenter when there is no open
// connection.
const QString kLost = QStringLiteral("태블릿과 연결이 끊어졌습니다.\r\n다시 로그인 하세요.");

class TabletMessages : public testsupport::DemoBackedTest {
protected:
    void SetUp() override
    {
        DemoBackedTest::SetUp();
        AppConfig config = appConfig();
        config.wsIoTimeoutMs = 5000;
        installAppConfig(config);
        // The presenter is shared by the whole run, so each test starts with it empty.
        testsupport::presenter().clear();
    }
    // Only the log lines carrying the [scMsg] tag, which each successful send writes.
    QStringList scMsgLines() const { return dir.logMessages().filter(QStringLiteral("[scMsg]")); }
};

// One sender call, with its name as logged and the exact JSON text it must put on the wire.
struct SenderCase {
    const char* name;
    std::function<void()> send;
    const char* json;
};

// Key order matters: the expected texts are compared as strings, not as parsed JSON.
const std::vector<SenderCase> kSenders = {
    { "WSS_Save_OK", [] { WSS_Save_OK(QStringLiteral("01012345678"), QStringLiteral("2")); },
        R"({"type":"shop_send","phone":"01012345678","point":"2","is_save":true})" },
    { "WSS_Save_Cancel", [] { WSS_Save_Cancel(QStringLiteral("01012345678")); },
        R"({"type":"shop_send","phone":"01012345678","is_save":false})" },
    { "WSS_Use_OK",
        [] {
            // Quotes in the name must go out escaped inside the JSON string; the next case shows
            // an empty name still sent as an empty string.
            WSS_Use_OK(QStringLiteral("01012345678"), QStringLiteral("16"),
                QStringLiteral("아메리카노 \"HOT\" 외 1개"));
        },
        R"({"type":"shop_send","phone":"01012345678","point":"16","name":"아메리카노 \"HOT\" 외 1개","is_use":true})" },
    { "WSS_Use_OK", [] { WSS_Use_OK(QStringLiteral("01012345678"), QStringLiteral("500"), QString()); },
        R"({"type":"shop_send","phone":"01012345678","point":"500","name":"","is_use":true})" },
    { "WSS_Use_Cancel", [] { WSS_Use_Cancel(QStringLiteral("0101234567")); },
        R"({"type":"shop_send","phone":"0101234567","is_use":false})" },
    { "WSS_Temp_Save", [] { WSS_Temp_Save(QStringLiteral("3")); },
        R"({"type":"shop_send","cmd":"temp_save","point":"3"})" },
    { "WSS_Temp_Cancel", [] { WSS_Temp_Cancel(); }, R"({"type":"shop_send","cmd":"temp_cancel"})" },
};

} // namespace

TEST_F(TabletMessages, EachSenderSendsItsJsonTextByteForByteAndLogsItFirst)
{
    TabletLink link(service(), QStringLiteral("1001"));
    ASSERT_TRUE(link.open());
    QStringList expected;
    for (const SenderCase& c : kSenders) {
        c.send();
        expected << QString::fromUtf8(c.json);
    }
    // Waits for at least as many texts as calls and then compares all of them, so an extra text
    // fails too.
    ASSERT_TRUE(testsupport::waitFor([&] { return link.sent().size() >= expected.size(); }));
    EXPECT_EQ(link.sent(), expected);
    QStringList lines;
    for (const SenderCase& c : kSenders)
        lines << QStringLiteral("[scMsg] ") + QLatin1String(c.name) + QStringLiteral(" : ")
                + QString::fromUtf8(c.json);
    // Each send logs its sender name and JSON under [scMsg], in call order.
    EXPECT_EQ(scMsgLines(), lines);
    EXPECT_TRUE(testsupport::presenter().messages().isEmpty());
}

TEST_F(TabletMessages, WithoutAnOpenConnectionEverySenderShowsTheMessageAndSendsNothing)
{
    TabletLink link(service(), QStringLiteral("1001"));
    // No client at all, a client that never connected, a connection the
    // service dropped.
    const std::vector<std::pair<const char*, std::function<void()>>> situations = {
        { "no client", [&] { link.drop(); } },
        { "never connected", [&] { DM()->ScWSClient = TScWSClient::create(); } },
        { "dropped by the service",
            [&] {
                ASSERT_TRUE(link.open());
                service().control(
                    QStringLiteral("POST"), QStringLiteral("/control/ws"), { { "action", "drop" } });
                ASSERT_TRUE(testsupport::waitFor(
                    [] { return DM()->ScWSClient->state() == TScWSClient::State::Aborted; }));
            } },
    };
    // The situations are arranged in this order, each starting from the state the previous one
    // left. The presenter is cleared after each arrangement, so only the check and the sends are
    // counted.
    for (const auto& [what, arrange] : situations) {
        SCOPED_TRACE(what);
        arrange();
        testsupport::presenter().clear();
        EXPECT_FALSE(WSS_CheckOpen());
        for (const SenderCase& c : kSenders)
            c.send();
        // Seven senders plus the check give eight copies of kLost, one per call.
        EXPECT_EQ(testsupport::presenter().messages(), QStringList(int(kSenders.size()) + 1, kLost));
    }
    // Across all three situations, nothing reached the service and nothing was logged as sent.
    EXPECT_TRUE(link.sent().isEmpty());
    EXPECT_TRUE(scMsgLines().isEmpty()) << scMsgLines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TabletMessages, StateNamesAndTheCheckOnAnOpenConnection)
{
    TabletLink link(service(), QStringLiteral("1001"));
    link.drop();
    // With no client the state name is empty; a client that was never opened reads sClosed.
    EXPECT_EQ(DM()->GetSocketState(), QString());
    DM()->ScWSClient = TScWSClient::create();
    EXPECT_EQ(DM()->GetSocketState(), QStringLiteral("sClosed"));
    ASSERT_TRUE(link.open());
    EXPECT_EQ(DM()->GetSocketState(), QStringLiteral("sOpen"));
    EXPECT_TRUE(WSS_CheckOpen());
    EXPECT_TRUE(testsupport::presenter().messages().isEmpty());

    // A close frame from the service (going away) ends in sClosed.
    service().control(QStringLiteral("POST"), QStringLiteral("/control/ws"), { { "action", "close" } });
    // After the service's close frame, the client must reach Closed, not the Aborted that follows
    // a drop.
    ASSERT_TRUE(testsupport::waitFor([] { return DM()->ScWSClient->state() == TScWSClient::State::Closed; }));
    EXPECT_EQ(DM()->GetSocketState(), QStringLiteral("sClosed"));
}

TEST_F(TabletMessages, TheServiceCertificateIsTrustedOnlyThroughTheCaFile)
{
    TabletLink link(service(), QStringLiteral("1001"));
    AppConfig config = appConfig();
    // With no CA file the open fails, the state reads sClosed and nothing is sent.
    config.caFile.clear();
    installAppConfig(config);
    EXPECT_FALSE(link.open()) << "the demo certificate is not in the system's trust";
    EXPECT_EQ(DM()->SocketStateName(), QStringLiteral("sClosed"));
    EXPECT_TRUE(link.sent().isEmpty());

    // Giving back the service's own CA file lets the same link open.
    config.caFile = service().caFile();
    installAppConfig(config);
    EXPECT_TRUE(link.open());
}
