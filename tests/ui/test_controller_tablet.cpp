// The controller's tablet paths against the demo service, with test views:
// connect attempts, reconnects and their report, the watchdog, a drop while
// open, tablet mode turned off, and every kind of incoming message.
#include "base/AppConfig.h"
#include "base/LoginInfo.h"
#include "base/ReportSender.h"
#include "support/DemoBackedTest.h"
#include "support/TabletLink.h"
#include "support/TestViews.h"
#include "tablet/ConnectWorker.h"
#include "tablet/TabletDataModule.h"
#include "tablet/TabletMessages.h"
#include "ui/PosController.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace testsupport::views;
using testsupport::waitFor;

namespace {

// The message the presenter must show when a save result is sent after tablet mode was turned off.
const QString kLost = QStringLiteral("태블릿과 연결이 끊어졌습니다.\r\n다시 로그인 하세요.");

// Each test runs against the demo service with short tablet timings, a cleared presenter and a new
// data module.
class TabletController : public testsupport::DemoBackedTest {
protected:
    void SetUp() override
    {
        DemoBackedTest::SetUp();
        // Timings are shortened so reconnects take well under a second: a check tick every 100 ms,
        // a watchdog every 30 ms, abandonment past 600 ms, and 3 s limits for socket I/O and
        // reports.
        AppConfig config = appConfig();
        config.wsCheckIntervalMs = 100;
        config.wsWatchdogIntervalMs = 30;
        config.wsAbandonMs = 600;
        config.wsIoTimeoutMs = 3000;
        config.reportTimeoutMs = 3000;
        installAppConfig(config);
        testsupport::presenter().clear();
        dm = std::make_unique<TDM>();
    }
    void TearDown() override
    {
        // The controller is destroyed first, then the data module, then deferred deletes are
        // flushed; IncomingMessages calls this between its cases to start each from scratch.
        controller.reset();
        dm.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The controller with test views, signed in to a demo shop with tablet mode on.
    TFm_POSFake& signIn(const QString& shopId = QStringLiteral("1001"), bool pointShop = false)
    {
        TFakeOptions options;
        options.commonDesktop = QString();
        controller = std::make_unique<TFm_POSFake>(options, std::make_unique<TestFactory>(&made));
        TLoginInfo& info = LoginInfo();
        info.ShopId = shopId;
        // The token the demo service issues for this shop.
        info.Token = service().tokenFor(shopId);
        // Tablet mode is on before sign-in, because sign-in is where the first connect attempt
        // starts.
        info.OP_Tablet = true;
        static_cast<TestLogin*>(controller->Fm_Login.data())->signIn(pointShop);
        return *controller;
    }
    bool waitForLine(const QString& line, int timeoutMs = 10000)
    {
        // Polls the log for an exact line, up to 10 s by default.
        return waitFor([&] { return dir.logMessages().contains(line); }, timeoutMs);
    }
    QStringList tabletLines() const
    {
        QStringList lines;
        for (const QString& l : dir.logMessages()) {
            // Only socket, WebSocket, connect-timer and client-handler lines are kept, so a test
            // can compare the connect sequence without unrelated lines between.
            if (l.startsWith(QStringLiteral("[TFm_Fake.Socket"))
                || l.startsWith(QStringLiteral("[TFm_Fake.WebSocket"))
                || l.startsWith(QStringLiteral("[TFm_Fake.Timer_conn"))
                || l.startsWith(QStringLiteral("[TFm_Fake.ScWS")))
                lines << l;
        }
        return lines;
    }
    // The "Reconnect" reports the log service received, as their messages.
    QStringList reconnectReports()
    {
        QStringList messages;
        // Pending reports are flushed first; each journal entry holds its fields as [name, value]
        // pairs, and only the msg of entries whose method is "Reconnect" is returned, in journal
        // order.
        WaitForReports(30000);
        const nlohmann::json journal = service().journal();
        for (const auto& report : journal["logs"]) {
            QString method, msg;
            for (const auto& field : report["fields"]) {
                if (field[0] == "method")
                    method = QString::fromStdString(field[1].get<std::string>());
                if (field[0] == "msg")
                    msg = QString::fromStdString(field[1].get<std::string>());
            }
            if (method == QStringLiteral("Reconnect"))
                messages << msg;
        }
        return messages;
    }
    void control(const char* action)
    {
        // The demo service's WebSocket endpoint takes actions such as refuse, accept, drop and
        // close.
        service().control(QStringLiteral("POST"), QStringLiteral("/control/ws"), { { "action", action } });
    }

    Made made;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFm_POSFake> controller;
};

} // namespace

TEST_F(TabletController, FirstSignInConnectsAtOnceWithoutReport)
{
    // No check tick inside the first attempt, however slow the machine: the
    // lines below are the attempt's alone.
    AppConfig config = appConfig();
    // A 5 s check interval keeps any tick out of the first attempt.
    config.wsCheckIntervalMs = 5000;
    installAppConfig(config);
    TFm_POSFake& c = signIn();
    // On failure the tablet lines are printed to show how far the attempt got.
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sOpen")))
        << tabletLines().join(u'\n').toStdString();
    // The first attempt logs the closed state and count 1, creates the socket and ends open;
    // success resets reconn_count to 0, leaves the check timer running with the watchdog stopped,
    // and sends no report.
    const QStringList expected = { QStringLiteral("[TFm_Fake.SocketConnectRun] state : sClosed"),
        QStringLiteral("[TFm_Fake.SocketConnectRun] reconn_count : 1"),
        QStringLiteral("[TFm_Fake.WebSocketCreate]"),
        QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sOpen") };
    EXPECT_EQ(tabletLines().mid(0, 4), expected);
    EXPECT_EQ(c.tablet().reconn_count, 0);
    EXPECT_FALSE(c.tablet().isThreadRun);
    EXPECT_TRUE(c.tablet().Timer_conn->isActive());
    EXPECT_FALSE(c.tablet().Timer_reconn->isActive());
    EXPECT_EQ(DM()->SocketStateName(), QStringLiteral("sOpen"));
    EXPECT_TRUE(reconnectReports().isEmpty());

    // The tablet connection carries messages both ways.
    WSS_Temp_Cancel();
    testsupport::TabletLink link(service(), QStringLiteral("1001"));
    ASSERT_TRUE(waitFor([&] { return !link.sent().isEmpty(); }));
    EXPECT_EQ(link.sent(), QStringList { QStringLiteral(R"({"type":"shop_send","cmd":"temp_cancel"})") });
}

TEST_F(TabletController, RefusedAttemptsCountUpAndTheSuccessIsReportedOnce)
{
    // While refused, each attempt fails and the next tick retries with a higher count; the wait
    // for no attempt in flight comes before accepting connections again.
    control("refuse");
    TFm_POSFake& c = signIn();
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.SocketConnectRun] reconn_count : 3")));
    ASSERT_TRUE(waitFor([&] { return !c.tablet().isThreadRun; }));
    control("accept");
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sOpen")));
    EXPECT_EQ(c.tablet().reconn_count, 0);

    // Counts 1, 2, 3, ... each with its attempt; the failed ones end closed
    // and the next connect tick retries.
    const QStringList counts = dir.logMessages().filter(QStringLiteral("reconn_count : "));
    for (int i = 0; i < counts.size(); ++i)
        EXPECT_EQ(counts[i], QStringLiteral("[TFm_Fake.SocketConnectRun] reconn_count : %1").arg(i + 1));
    // At least three failed attempts and one success.
    ASSERT_GE(counts.size(), 4);
    EXPECT_GE(dir.logMessages().count(QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sClosed")), 3);
    EXPECT_TRUE(dir.logMessages().contains(QStringLiteral("[TFm_Fake.Timer_connTimer] state : sClosed")));
    ASSERT_TRUE(waitFor([&] { return !reconnectReports().isEmpty(); }));
    // One report only, carrying the count of the attempt that opened: counts 1 to 4, for example,
    // give "ReconnectCount : 4 / State : sOpen".
    EXPECT_EQ(reconnectReports(),
        QStringList { QStringLiteral("ReconnectCount : %1 / State : sOpen").arg(counts.size()) });
}

TEST_F(TabletController, ADropIsNoticedAtTheNextTickAndTabletModeOffStopsEverything)
{
    TFm_POSFake& c = signIn();
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sOpen")));
    // A drop cuts the connection without a close frame; the handler logs the end, the next tick
    // sees sAborted and reconnects, giving a second open line.
    control("drop");
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.ScWSClientAfterDisconnect]")));
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.Timer_connTimer] state : sAborted")));
    ASSERT_TRUE(waitFor([&] {
        return dir.logMessages().count(QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sOpen")) == 2;
    }));
    EXPECT_EQ(c.tablet().reconn_count, 0);

    // A service closing in order sends a close frame: logged as a close
    // message, then the end of the connection; the next tick reconnects.
    const qsizetype before = dir.logMessages().size();
    control("close");
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.Timer_connTimer] state : sClosed")));
    const QStringList closing = dir.logMessages().mid(before);
    const QStringList expected = { QStringLiteral("[TFm_Fake.ScWSClientMessage]"),
        QStringLiteral("[scMsg] --------------------------- Type = mtClose"),
        QStringLiteral("[TFm_Fake.ScWSClientAfterDisconnect]"),
        QStringLiteral("[TFm_Fake.Timer_connTimer] state : sClosed") };
    EXPECT_EQ(closing.mid(0, 4), expected) << closing.join(u'\n').toStdString();
    ASSERT_TRUE(waitFor([&] {
        return dir.logMessages().count(QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sOpen")) == 3;
    }));
    EXPECT_TRUE(testsupport::presenter().messages().isEmpty()) << "the user sees nothing of this";

    // Tablet mode turned off in the settings dialog of a counter screen.
    static_cast<TestWait*>(c.Fm_Wait.data())->click();
    LoginInfo().OP_Tablet = false;
    Q_EMIT c.Fm_StampShop->OnUseTablet();
    // Turning tablet mode off stops the check timer and drops the client at once.
    EXPECT_FALSE(c.tablet().Timer_conn->isActive());
    EXPECT_FALSE(DM()->ScWSClient);
    const qsizetype linesBefore = dir.logMessages().size();
    // 400 ms spans four check intervals, time for ticks or attempts to appear were anything still
    // running.
    QTest::qWait(400);
    // The aborted connection's end is still logged; no tick and no attempt follow.
    const QStringList after = dir.logMessages().mid(linesBefore);
    EXPECT_TRUE(after.filter(QStringLiteral("Timer_conn")).isEmpty()) << after.join(u'\n').toStdString();
    EXPECT_TRUE(after.filter(QStringLiteral("SocketConnectRun")).isEmpty());
    // With tablet mode off a save result shows kLost instead, and nothing reaches the tablet side.
    WSS_Save_OK(QStringLiteral("01012345678"), QStringLiteral("2"));
    EXPECT_EQ(testsupport::presenter().messages(), QStringList { kLost });
    testsupport::TabletLink link(service(), QStringLiteral("1001"));
    EXPECT_TRUE(link.sent().isEmpty());
}

TEST_F(TabletController, AHangingAttemptIsAbandonedAndItsLateFinishChangesNothing)
{
    // Accepts connections and never answers: the TLS handshake never ends.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    AppConfig config = appConfig();
    // The URL points at the silent server's port, so each attempt hangs in the handshake.
    config.wsUrl = QStringLiteral("wss://127.0.0.1:%1").arg(silent.serverPort());
    installAppConfig(config);

    TFm_POSFake& c = signIn();
    ASSERT_TRUE(waitFor([&] { return c.tablet().SocketConnectThread != nullptr; }));
    // Kept to tell the abandoned worker from its replacement later.
    const std::shared_ptr<TSocketConnectThread> first = c.tablet().SocketConnectThread;
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.Timer_connTimer] state : sConnecting")));
    // Watchdog ticks of 30 ms: abandoned once past 600.
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.Timer_reconnTimer] : 630")));
    // Ticks log the elapsed time: 30, 60, ..., 630 is the first past 600, and no 660 line means
    // the watchdog stopped at that tick.
    EXPECT_FALSE(dir.logMessages().contains(QStringLiteral("[TFm_Fake.Timer_reconnTimer] : 660")));
    // The next tick starts a fresh client; the abandoned worker then ends
    // late, and that finish is ignored.
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.SocketConnectRun] reconn_count : 2")));
    // Waits for the abandoned worker to return on its own.
    ASSERT_TRUE(waitFor([&] { return first->Finished(); }));
    ASSERT_TRUE(waitForLine(
        QStringLiteral("[TFm_Fake.SocketConnectFinish] late finish of an abandoned attempt ignored")));
    // The controller holds the replacement and its state is unchanged by the late finish, so no
    // closed line was logged.
    EXPECT_NE(c.tablet().SocketConnectThread, first);
    EXPECT_TRUE(c.tablet().isThreadRun) << "the replacing attempt is still in flight";
    EXPECT_TRUE(waitFor([] { return DM()->SocketStateName() == QStringLiteral("sConnecting"); }));
    EXPECT_FALSE(
        dir.logMessages().contains(QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sClosed")));

    // The service comes back: the attempt after the next abandonment opens.
    service().applyTo(config);
    installAppConfig(config);
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sOpen"), 15000));
    EXPECT_EQ(c.tablet().reconn_count, 0);
    ASSERT_TRUE(waitFor([&] { return !reconnectReports().isEmpty(); }));
    EXPECT_EQ(reconnectReports(), QStringList { QStringLiteral("ReconnectCount : 3 / State : sOpen") });
}

namespace {

// One incoming-message case: the shop kind, the payload, whether it goes as a binary frame, and
// the check run on the controller and the log lines logged since sending.
struct Incoming {
    const char* what;
    bool pointShop;
    std::string json;
    bool binary;
    // What the controller must have done.
    std::function<void(TFm_POSFake&, const QStringList& lines)> check;
};

TestCounter* counter(const QPointer<TCounterView>& view) { return static_cast<TestCounter*>(view.data()); }

// Null when the view is gone or has received no customer yet; otherwise the last customer it
// received.
const TCustomerInfo* lastInfo(const QPointer<TCounterView>& view)
{
    return view && !counter(view)->received.isEmpty() ? &counter(view)->received.last() : nullptr;
}

// The lines of one message end with its data line, or the data line and
// the reading error: nothing else happened.
void stoppedAfterData(TFm_POSFake& c, const QStringList& lines, bool withError)
{
    ASSERT_FALSE(lines.isEmpty());
    // The last line starting "[scMsg] data : " marks the data line; after it there must be exactly
    // the error line or nothing, and no counter or benefit screen may be visible.
    const qsizetype data = lines.lastIndexOf(QRegularExpression(QStringLiteral("\\[scMsg\\] data : .*")));
    ASSERT_GE(data, 0);
    EXPECT_EQ(lines.size() - data - 1, withError ? 1 : 0) << lines.join(u'\n').toStdString();
    if (withError) {
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("[TFm_Fake.ScWSClientMessage] err : ")));
    }
    EXPECT_FALSE(c.Fm_StampShop && c.Fm_StampShop->isVisible());
    EXPECT_FALSE(c.Fm_PointShop && c.Fm_PointShop->isVisible());
    EXPECT_FALSE(c.Fm_BenefitUse && c.Fm_BenefitUse->isVisible());
}

const std::vector<Incoming> kIncoming = {
    { "error shows its msg whatever else it holds", false,
        R"({"cmd":"error","type":"member_send","phone":"01012345678","count":"2","msg":"태블릿 연결이 원활하지 않습니다."})",
        false,
        [](TFm_POSFake& c, const QStringList& lines) {
            EXPECT_EQ(testsupport::presenter().messages(),
                QStringList { QStringLiteral("태블릿 연결이 원활하지 않습니다.") });
            EXPECT_TRUE(lines.contains(QStringLiteral("[scMsg] error : 태블릿 연결이 원활하지 않습니다.")));
            EXPECT_FALSE(c.Fm_StampShop);
        } },
    { "save in a stamp shop", false,
        R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"2"})", false,
        [](TFm_POSFake& c, const QStringList&) {
            ASSERT_TRUE(c.Fm_StampShop && c.Fm_StampShop->isVisible());
            const TCustomerInfo* info = lastInfo(c.Fm_StampShop);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->phone, QStringLiteral("01012345678"));
            EXPECT_EQ(info->count, QStringLiteral("2"));
            EXPECT_TRUE(info->saveType);
            EXPECT_FALSE(c.Fm_Wait && c.Fm_Wait->isVisible());
        } },
    { "any other cmd saves; a numeric count is its text; binary acts as text", false,
        R"({"cmd":"whatever","type":"member_send","phone":"01098765678","count":3})", true,
        [](TFm_POSFake& c, const QStringList& lines) {
            EXPECT_TRUE(
                lines.contains(QStringLiteral("[scMsg] --------------------------- Type = mtBinary")));
            const TCustomerInfo* info = lastInfo(c.Fm_StampShop);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->phone, QStringLiteral("01098765678"));
            // A count sent as the number 3 arrives as the text "3".
            EXPECT_EQ(info->count, QStringLiteral("3"));
            EXPECT_TRUE(info->saveType);
        } },
    { "use_point in a stamp shop opens the benefits with the list", false,
        R"({"cmd":"use_point","type":"member_send","phone":"01012345678","list":[{"cards_id":"501","memcards_id":"9001","count":"10","name":"아메리카노 1잔"},{"cards_id":502,"memcards_id":"9002","count":"6","name":"조각 케이크"}]})",
        false,
        [](TFm_POSFake& c, const QStringList&) {
            ASSERT_TRUE(c.Fm_BenefitUse && c.Fm_BenefitUse->isVisible());
            const TCustomerInfo& info = static_cast<TestBenefit*>(c.Fm_BenefitUse.data())->cInfo;
            EXPECT_EQ(info.phone, QStringLiteral("01012345678"));
            EXPECT_FALSE(info.saveType);
            // A benefit list arrives with count "0" and saveType false.
            EXPECT_EQ(info.count, QStringLiteral("0"));
            ASSERT_EQ(info.benefit_list.size(), 2);
            EXPECT_EQ(info.benefit_list[0].card_id, QStringLiteral("501"));
            EXPECT_EQ(info.benefit_list[0].memcards_id, QStringLiteral("9001"));
            EXPECT_EQ(info.benefit_list[0].count, QStringLiteral("10"));
            EXPECT_EQ(info.benefit_list[0].name, QStringLiteral("아메리카노 1잔"));
            // cards_id sent as the number 502 arrives as the text "502".
            EXPECT_EQ(info.benefit_list[1].card_id, QStringLiteral("502"));
            EXPECT_FALSE(c.Fm_StampShop && c.Fm_StampShop->isVisible());
        } },
    { "an empty list is a use of nothing: refused", false,
        R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678","list":[]})", false,
        [](TFm_POSFake& c, const QStringList& lines) {
            // The refusal is the last line, naming the empty list.
            stoppedAfterData(c, lines, true);
            EXPECT_EQ(
                lines.last(), QStringLiteral("[TFm_Fake.ScWSClientMessage] err : \"list\" holds no benefit"));
        } },
    { "use_stamp in a point shop opens the point screen in use mode", true,
        R"({"cmd":"use_stamp","type":"member_send","phone":"01012345678","count":"500"})", false,
        [](TFm_POSFake& c, const QStringList&) {
            ASSERT_TRUE(c.Fm_PointShop && c.Fm_PointShop->isVisible());
            const TCustomerInfo* info = lastInfo(c.Fm_PointShop);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->count, QStringLiteral("500"));
            EXPECT_FALSE(info->saveType);
            EXPECT_FALSE(c.Fm_StampShop);
        } },
    { "save in a point shop", true,
        R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"350"})", false,
        [](TFm_POSFake& c, const QStringList&) {
            const TCustomerInfo* info = lastInfo(c.Fm_PointShop);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->count, QStringLiteral("350"));
            EXPECT_TRUE(info->saveType);
        } },
    { "temp_finish with no counter screen shown changes nothing", false,
        R"({"cmd":"temp_finish","type":"member_send"})", false,
        [](TFm_POSFake& c, const QStringList&) {
            EXPECT_FALSE(c.Fm_StampShop);
            EXPECT_TRUE(c.Fm_Wait && c.Fm_Wait->isVisible());
        } },
    { "another type is ignored", false,
        R"({"cmd":"save","type":"shop_notice","phone":"01012345678","count":"1"})", false,
        [](TFm_POSFake& c, const QStringList& lines) { stoppedAfterData(c, lines, false); } },
    { "malformed JSON", false, R"("{\"cmd\":")", false,
        [](TFm_POSFake& c, const QStringList& lines) { stoppedAfterData(c, lines, true); } },
    { "no cmd", false, R"({"type":"member_send","phone":"01012345678"})", false,
        [](TFm_POSFake& c, const QStringList& lines) { stoppedAfterData(c, lines, true); } },
    { "no type", false, R"({"cmd":"save","phone":"01012345678","count":"1"})", false,
        [](TFm_POSFake& c, const QStringList& lines) { stoppedAfterData(c, lines, true); } },
};

} // namespace

TEST_F(TabletController, IncomingMessages)
{
    // Each case tears down and rebuilds the controller and data module, then signs in to shop
    // 1001, or 2002 for a point shop.
    for (const Incoming& in : kIncoming) {
        SCOPED_TRACE(in.what);
        TearDown();
        testsupport::presenter().clear();
        dm = std::make_unique<TDM>();
        const QString opened = QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sOpen");
        // The log holds every earlier case's lines, so a new connection shows as the open-line
        // count rising above its value before sign-in.
        const qsizetype openedBefore = dir.logMessages().count(opened);
        TFm_POSFake& c = signIn(in.pointShop ? QStringLiteral("2002") : QStringLiteral("1001"), in.pointShop);
        ASSERT_TRUE(waitFor([&] { return dir.logMessages().count(opened) > openedBefore; }));
        testsupport::TabletLink tablet(service(), LoginInfo().ShopId);
        const qsizetype before = dir.logMessages().size();
        ASSERT_EQ(tablet.tabletSends(in.json, in.binary), 1);
        // Waits for the handler's entry line and exactly one data line; processEvents then lets
        // queued follow-up work run before the check.
        ASSERT_TRUE(waitFor([&] {
            const QStringList lines = dir.logMessages().mid(before);
            return lines.contains(QStringLiteral("[TFm_Fake.ScWSClientMessage]"))
                && (lines.filter(QStringLiteral("[scMsg] data : ")).size() == 1);
        }));
        QCoreApplication::processEvents();
        const QStringList lines = dir.logMessages().mid(before);
        // The second line after sending names the frame type: mtBinary for binary frames, mtText
        // otherwise; value() yields an empty string if there are fewer lines.
        EXPECT_EQ(lines.value(1),
            in.binary ? QStringLiteral("[scMsg] --------------------------- Type = mtBinary")
                      : QStringLiteral("[scMsg] --------------------------- Type = mtText"));
        in.check(c, lines);
    }
}

TEST_F(TabletController, TempFinishReachesTheVisibleCounterScreenOnly)
{
    TFm_POSFake& c = signIn();
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sOpen")));
    static_cast<TestWait*>(c.Fm_Wait.data())->click();
    ASSERT_TRUE(c.Fm_StampShop && c.Fm_StampShop->isVisible());
    testsupport::TabletLink tablet(service(), QStringLiteral("1001"));
    ASSERT_EQ(tablet.tabletSends(R"({"cmd":"temp_finish","type":"member_send"})"), 1);
    // temp_finish reaches the visible stamp screen once.
    ASSERT_TRUE(waitFor([&] { return counter(c.Fm_StampShop)->saveFinished == 1; }));
    // Once the screen is hidden, a temp_cancel is still logged, but saveFinished must stay 1.
    c.Fm_StampShop->hide();
    ASSERT_EQ(tablet.tabletSends(R"({"cmd":"temp_cancel","type":"member_send"})"), 1);
    ASSERT_TRUE(waitFor([&] { return dir.logMessages().filter(QStringLiteral("temp_cancel")).size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(counter(c.Fm_StampShop)->saveFinished, 1);
}

TEST_F(TabletController, AMessageArrivingDuringAMessageBoxWaitsForTheHandlingToEnd)
{
    TFm_POSFake& c = signIn();
    ASSERT_TRUE(waitForLine(QStringLiteral("[TFm_Fake.SocketConnectFinish] state : sOpen")));
    testsupport::TabletLink tablet(service(), QStringLiteral("1001"));
    int handledInsideTheBox = -1;
    // The box of an "error" message runs a nested event loop, as a real
    // message box does; a save arrives meanwhile.
    bool once = false;
    testsupport::presenter().onMessage = [&](const QString&) {
        // std::exchange returns the old flag, so only the first message box sends the save and
        // waits 500 ms inside it.
        if (std::exchange(once, true))
            return;
        tablet.tabletSends(R"({"cmd":"save","type":"member_send","phone":"01012345678","count":"2"})");
        QTest::qWait(500);
        // The count of handler entry lines is taken while the box is still open; 1 means the save
        // had not been handled yet.
        handledInsideTheBox = int(dir.logMessages().count(QStringLiteral("[TFm_Fake.ScWSClientMessage]")));
    };
    ASSERT_EQ(tablet.tabletSends(R"({"cmd":"error","msg":"잠시 후 다시 시도하세요."})"), 1);
    ASSERT_TRUE(waitFor([&] { return c.Fm_StampShop && c.Fm_StampShop->isVisible(); }));
    EXPECT_EQ(handledInsideTheBox, 1) << "the save waited for the box";
    EXPECT_EQ(dir.logMessages().count(QStringLiteral("[TFm_Fake.ScWSClientMessage]")), 2);
    // The hook is removed so later boxes run it no more.
    testsupport::presenter().onMessage = nullptr;
}
