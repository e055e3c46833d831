// The tablet connection on its own, without widgets, against the demo
// service: what it raises for an attempt that opens, a message read and a
// drop, and a message arriving while a turn is held waiting for its end.
#include "base/AppConfig.h"
#include "service/Addresses.h"
#include "support/DemoBackedTest.h"
#include "support/TabletLink.h"
#include "tablet/TabletConnection.h"
#include "tablet/TabletDataModule.h"
#include "tablet/TabletGate.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::waitFor;

namespace {

// The shop whose token goes into the connection's address; each TabletLink in these tests is made
// for the same shop.
const QString kShop = QStringLiteral("1001");

class Connection : public testsupport::DemoBackedTest {
protected:
    void SetUp() override
    {
        DemoBackedTest::SetUp();
        AppConfig config = appConfig();
        // The check interval is cut to 100 ms; the first test expects the reconnect after a drop
        // within waitFor's 5 s default.
        config.wsCheckIntervalMs = 100;
        config.wsIoTimeoutMs = 3000;
        installAppConfig(config);
        dm = std::make_unique<TDM>();
        const QString token = service().tokenFor(kShop);
        connection = std::make_unique<TabletConnection>(
            TabletConnection::Hooks {}, [token] { return URL_WSS().replace(QStringLiteral("%s"), token); });
        // Every request the connection raises is appended to requests, which the tests poll.
        connection->setRequestHandler([this](const TabletRequest& r) { requests << r; });
    }
    void TearDown() override
    {
        // The connection goes before the data module, the reverse of their creation.
        connection.reset();
        dm.reset();
    }
    // Connects; true once the attempt has opened the connection.
    bool open()
    {
        // The spy exists before SocketConnectRun, so an emission during that call is not missed.
        QSignalSpy connected(connection.get(), &TabletConnection::connected);
        connection->SocketConnectRun();
        return waitFor([&] { return connected.count() == 1; });
    }

    std::unique_ptr<TDM> dm;
    std::unique_ptr<TabletConnection> connection;
    QList<TabletRequest> requests;
};

} // namespace

TEST_F(Connection, RaisesTheRequestsReadAndADropAfterWhichTheCheckReconnects)
{
    ASSERT_TRUE(open());
    testsupport::TabletLink tablet(service(), kShop);
    ASSERT_EQ(
        tablet.tabletSends(R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"2"})"), 1);
    ASSERT_TRUE(waitFor([&] { return requests.size() == 1; }));
    EXPECT_EQ(requests[0].kind, TabletRequest::Kind::Save);
    EXPECT_EQ(requests[0].phone, QStringLiteral("01012345678"));
    EXPECT_EQ(requests[0].count, QStringLiteral("2"));

    // Both spies are made before the drop, so the reconnect afterwards is the first connected
    // emission they see.
    QSignalSpy dropped(connection.get(), &TabletConnection::dropped);
    QSignalSpy connected(connection.get(), &TabletConnection::connected);
    service().control(QStringLiteral("POST"), QStringLiteral("/control/ws"), { { "action", "drop" } });
    ASSERT_TRUE(waitFor([&] { return dropped.count() == 1; }));
    ASSERT_TRUE(waitFor([&] { return connected.count() == 1; }));
    // reconn_count must read 0 once the reconnect has succeeded.
    EXPECT_EQ(connection->reconn_count, 0);
}

TEST_F(Connection, AMessageArrivingDuringAHeldTurnWaitsForItsEnd)
{
    ASSERT_TRUE(open());
    testsupport::TabletLink tablet(service(), kShop);
    {
        tablet::Turn turn;
        ASSERT_EQ(tablet.tabletSends(R"({"cmd":"temp_finish","type":"member_send"})"), 1);
        // The 300 ms wait gives an unheld message time to arrive; while turn lives, the message
        // must be neither raised nor logged as a line equal to that tag.
        QTest::qWait(300);
        EXPECT_TRUE(requests.isEmpty());
        EXPECT_FALSE(dir.logMessages().contains(QStringLiteral("[TFm_Fake.ScWSClientMessage]")));
    }
    // Leaving the scope ends the turn, after which the held message is raised.
    ASSERT_TRUE(waitFor([&] { return requests.size() == 1; }));
    EXPECT_EQ(requests[0].kind, TabletRequest::Kind::SaveEnd);
}

TEST_F(Connection, AHugeMessageIsLoggedCutWithItsLength)
{
    ASSERT_TRUE(open());
    testsupport::TabletLink tablet(service(), kShop);
    // 100,000 Hangul syllables in the phone field: logs are kept for a month.
    const QString phone(100000, QChar(0xD55C));
    const QString message
        = QStringLiteral(R"({"cmd":"save","type":"member_send","phone":"%1","count":"2"})").arg(phone);
    ASSERT_EQ(tablet.tabletSends(message.toUtf8().toStdString()), 1);
    ASSERT_TRUE(waitFor([&] { return requests.size() == 1; }));
    // The request itself still carries the whole phone.
    EXPECT_EQ(requests[0].phone, phone);
    const QStringList data = dir.logMessages().filter(QStringLiteral("[scMsg] data : "));
    ASSERT_EQ(data.size(), 1);
    // The log line keeps the first 4095 characters, then an ellipsis and the full length of the
    // message, which is over 100,000 characters here.
    const QString expected = QStringLiteral("[scMsg] data : ") + message.left(4095) + QChar(0x2026)
        + QStringLiteral(" (%1 characters)").arg(message.size());
    EXPECT_EQ(data[0], expected);
}

TEST_F(Connection, MessagesPastTheBoundOfHeldOnesAreDroppedAndCounted)
{
    // A box left open while a tablet keeps sending.
    const auto saveOf = [](int i) {
        return QStringLiteral(R"({"cmd":"save","type":"member_send","phone":"010%1","count":"1"})")
            .arg(i, 8, 10, QLatin1Char('0'))
            .toUtf8();
    };
    // Six more than the bound: the first kMaxHeldMessages are held and the other six are dropped.
    const int sent = TabletConnection::kMaxHeldMessages + 6;
    {
        tablet::Turn turn;
        // Messages are fed straight into ScWSClientMessage while the turn is held, so none is
        // raised inside the loop.
        for (int i = 0; i < sent; ++i)
            connection->ScWSClientMessage(saveOf(i), TScWSClient::MessageKind::Text);
    }
    ASSERT_TRUE(waitFor([&] { return requests.size() == TabletConnection::kMaxHeldMessages; }));
    // A further 100 ms shows that no dropped message arrives late.
    QTest::qWait(100);
    ASSERT_EQ(requests.size(), TabletConnection::kMaxHeldMessages);
    for (int i = 0; i < requests.size(); ++i)
        EXPECT_EQ(requests[i].phone, QStringLiteral("010%1").arg(i, 8, 10, QLatin1Char('0')));
    const QStringList log = dir.logMessages();
    // The first dropped message is logged with its text and the number waiting; the rest are only
    // summed in one line, whose count of 6 includes that first one.
    EXPECT_EQ(log.filter(QStringLiteral("[TFm_Fake.ScWSClientMessage] busy")),
        QStringList({ QStringLiteral("[TFm_Fake.ScWSClientMessage] busy, 64 messages wait; dropped : ")
                + QString::fromUtf8(saveOf(TabletConnection::kMaxHeldMessages)),
            QStringLiteral("[TFm_Fake.ScWSClientMessage] busy, messages dropped : 6") }));

    // Nothing held any more: the next one is taken in at once.
    connection->ScWSClientMessage(saveOf(1000), TScWSClient::MessageKind::Text);
    // Checked without waiting: with no turn held, the request is raised before ScWSClientMessage
    // returns.
    EXPECT_EQ(requests.size(), TabletConnection::kMaxHeldMessages + 1);
}
