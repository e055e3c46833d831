// The hidden controller driven through test views: start-up, view switching,
// logout, exit and the second-start request.
#include "base/Clock.h"
#include "base/LoginInfo.h"
#include "support/TestSupport.h"
#include "support/TestViews.h"
#include "ui/PosController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::TempDataDir;

namespace {

using namespace testsupport::views;

// Objects released with deleteLater are only destroyed when DeferredDelete events are dispatched;
// with no running event loop in these tests, this call is what actually frees views the controller
// let go, so QPointer checks afterwards see null.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Each test gets a fresh temporary data folder in dir, a tally in made of the views the factory
// built, and recordings in calls and restarts of the socket, notice-poll and restart requests,
// which the hooks capture instead of performing.
class Controller : public ::testing::Test {
protected:
    // Builds the controller (running its start-up) with test views.
    std::unique_ptr<TFm_POSFake> start(TFakeOptions options = {}, bool counters = true)
    {
        // An empty desktop path is filled in only when the caller gave none;
        // OldShortcutIsRemovedWithOneLine passes its own folder and it is kept.
        if (!options.commonDesktop)
            options.commonDesktop = QString();
        // Connect, disconnect and the notice poll each append one name to calls, so a test can
        // assert both which of them ran and in what order.
        options.hooks.SocketConnectRun = [this] { calls << QStringLiteral("connect"); };
        options.hooks.SocketDisconnect = [this] { calls << QStringLiteral("disconnect"); };
        options.hooks.Timer_new_noticeTimer = [this] { calls << QStringLiteral("notice"); };
        // Restart requests are recorded with their arguments and reported as launched by returning
        // true, so no program is started.
        options.startProgram = [this](const QStringList& args) {
            restarts << args;
            return true;
        };
        // counters is handed to the factory; MissingCounterScreenKeepsTheIcon passes false to get
        // a run in which no counter screen can be made.
        return std::make_unique<TFm_POSFake>(options, std::make_unique<TestFactory>(&made, counters));
    }
    // These casts hold because TestFactory builds the test view types; the result is null whenever
    // the controller holds no such view.
    TestLogin* login(TFm_POSFake& c) { return static_cast<TestLogin*>(c.Fm_Login.data()); }
    TestWait* icon(TFm_POSFake& c) { return static_cast<TestWait*>(c.Fm_Wait.data()); }
    TestCounter* stamp(TFm_POSFake& c) { return static_cast<TestCounter*>(c.Fm_StampShop.data()); }

    // Views the last steps scheduled for deletion are destroyed here, before the fixture's folders
    // and recordings go away.
    void TearDown() override { flushDeletes(); }

    TempDataDir dir;
    Made made;
    QStringList calls;
    QList<QStringList> restarts;
};

TEST_F(Controller, StartUpLogsInOrderAndShowsTheLoginScreen)
{
    auto c = start();
    const QStringList log = dir.logMessages();
    // Only the first four log lines are compared: a separator of 59 '=' characters, then the
    // create, login-form load and login view entries in that order.
    const QStringList expected = { QString(59, QLatin1Char('=')), QStringLiteral("[TFm_Fake.FormCreate]"),
        QStringLiteral("[TFm_Fake.LoadLoginForm]"), QStringLiteral("[Login_Fomview]") };
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(log.mid(0, 4), expected);
    ASSERT_TRUE(c->Fm_Login);
    EXPECT_TRUE(c->Fm_Login->isVisible());
    EXPECT_FALSE(login(*c)->isLogout);
    EXPECT_FALSE(c->Fm_Wait) << "the icon is made on first need";
    // All four timers exist at start-up but stay idle until sign-in; the intervals are 5 s, 10 s,
    // 3 s and one hour (3600000 ms).
    for (QTimer* t :
        { c->Timer_autotop, c->tablet().Timer_conn, c->tablet().Timer_reconn, c->Timer_new_notice })
        EXPECT_FALSE(t->isActive());
    EXPECT_EQ(c->Timer_autotop->interval(), 5000);
    EXPECT_EQ(c->tablet().Timer_conn->interval(), 10000);
    EXPECT_EQ(c->tablet().Timer_reconn->interval(), 3000);
    EXPECT_EQ(c->Timer_new_notice->interval(), 3600000);
    EXPECT_TRUE(QDir(dir.dataFolder()).exists());
}

TEST_F(Controller, StartUpReadsTheStoredSignIn)
{
    // The settings file uses CRLF line ends under one group; start-up must load it into the global
    // LoginInfo, turning AutoLogin=1 into true and keeping ShopId as the text "77".
    dir.writeFile(QStringLiteral("setting.ini"),
        "[PunchlyPos2]\r\nLoginPhone=010-1234-5678\r\nAutoLogin=1\r\nShopId=77\r\n");
    auto c = start();
    EXPECT_EQ(LoginInfo().LoginPhone, QStringLiteral("010-1234-5678"));
    EXPECT_TRUE(LoginInfo().AutoLogin);
    EXPECT_EQ(LoginInfo().ShopId, QStringLiteral("77"));
}

TEST_F(Controller, OldLogFilesGoUnlessStartedWithFirst)
{
    // Both start modes share one data folder; each pass rewrites the four files, so the second
    // pass does not depend on what the first deleted.
    for (bool first : { false, true }) {
        SCOPED_TRACE(first ? "first" : "plain start");
        const QStringList names = { QStringLiteral("20200101.log"), QStringLiteral("old.txt"),
            QStringLiteral("noextension"), QStringLiteral("recent.log") };
        for (const QString& n : names) {
            dir.writeFile(QStringLiteral("log/") + n, "x");
            QFile f(dir.logFolder() + n);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // The ages straddle the cut-off: 29 days stays and 31 days goes on a plain start,
            // whatever the file's name or extension.
            const int age = n == QStringLiteral("recent.log") ? 29 : 31;
            ASSERT_TRUE(
                f.setFileTime(QDateTime::currentDateTime().addDays(-age), QFileDevice::FileModificationTime));
        }
        TFakeOptions options;
        options.first = first;
        auto c = start(options);
        for (const QString& n : names) {
            const bool shouldStay = first || n == QStringLiteral("recent.log");
            EXPECT_EQ(QFile::exists(dir.logFolder() + n), shouldStay) << n.toStdString();
        }
    }
}

TEST_F(Controller, OldShortcutIsRemovedWithOneLine)
{
    // An empty .lnk file in a temporary folder given as commonDesktop; start-up must delete it and
    // log exactly one DeleteIcon line carrying its native path.
    QTemporaryDir desktop;
    const QString shortcut = QDir::toNativeSeparators(desktop.filePath(QStringLiteral("PunchlyPos.lnk")));
    QFile f(shortcut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TFakeOptions options;
    options.commonDesktop = desktop.path();

    auto c = start(options);
    EXPECT_FALSE(QFile::exists(shortcut));
    EXPECT_EQ(dir.logMessages().filter(QStringLiteral("DeleteIcon")),
        QStringList { QStringLiteral("[TFm_Fake.FormCreate] DeleteIcon : ") + shortcut });

    // No shortcut, no line.
    c.reset();
    // The second start finds no shortcut, so the log still holds just the one DeleteIcon line.
    auto again = start(options);
    EXPECT_EQ(dir.logMessages().filter(QStringLiteral("DeleteIcon")).size(), 1);
}

TEST_F(Controller, IconClickSignedOutShowsTheLoginScreen)
{
    auto c = start();
    // Leaving the login screen brings up the icon, which is the first moment Fm_Wait exists.
    login(*c)->leave();
    ASSERT_TRUE(c->Fm_Wait);
    EXPECT_TRUE(c->Fm_Wait->isVisible());
    icon(*c)->click();
    EXPECT_TRUE(c->Fm_Login->isVisible());
    EXPECT_FALSE(c->Fm_StampShop);
    EXPECT_EQ(made.login, 1) << "the login screen is reused";
}

TEST_F(Controller, IconClickSignedInOpensTheShopsCounterScreenWithAnEmptyCustomer)
{
    // A stale customer is planted before each click; the counter screen must receive it reset,
    // with phone and staff empty, count and price "0" and saveType true, while stamp_name
    // survives.
    for (bool pointShop : { false, true }) {
        SCOPED_TRACE(pointShop ? "point shop" : "stamp shop");
        auto c = start();
        login(*c)->signIn(pointShop);
        ASSERT_TRUE(c->Fm_Wait->isVisible());
        // Left over from an earlier customer.
        c->cInfo.phone = QStringLiteral("01012345678");
        c->cInfo.count = QStringLiteral("5");
        c->cInfo.price = QStringLiteral("12000");
        c->cInfo.staff = QStringLiteral("kim");
        c->cInfo.saveType = false;
        c->cInfo.stamp_name = QStringLiteral("card");

        icon(*c)->click();
        // Only the screen matching the shop kind is built; the other pointer stays null.
        TCounterView* shown = pointShop ? c->Fm_PointShop.data() : c->Fm_StampShop.data();
        ASSERT_TRUE(shown);
        EXPECT_FALSE(pointShop ? c->Fm_StampShop : c->Fm_PointShop);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(c->Fm_Wait->isVisible());
        const auto& received = static_cast<TestCounter*>(shown)->received;
        ASSERT_EQ(received.size(), 1);
        const TCustomerInfo& info = received.first();
        EXPECT_TRUE(info.phone.isEmpty());
        EXPECT_TRUE(info.staff.isEmpty());
        EXPECT_EQ(info.count, QStringLiteral("0"));
        EXPECT_EQ(info.price, QStringLiteral("0"));
        EXPECT_TRUE(info.saveType);
        EXPECT_EQ(info.stamp_name, QStringLiteral("card")) << "card fields are kept";

        // OnWaitBack from the counter screen must bring the icon back.
        Q_EMIT shown->OnWaitBack();
        EXPECT_TRUE(c->Fm_Wait->isVisible());
    }
}

TEST_F(Controller, MissingCounterScreenKeepsTheIcon)
{
    // With no counter screen available the click leaves the icon shown and an error line from the
    // save view is logged.
    auto c = start({}, /*counters=*/false);
    login(*c)->signIn(false);
    icon(*c)->click();
    EXPECT_TRUE(c->Fm_Wait->isVisible());
    EXPECT_FALSE(dir.logMessages().filter(QStringLiteral("[StampSave_Fomview] err")).isEmpty());
}

TEST_F(Controller, SignInStartsNoticePollTabletAndIconTopAsConfigured)
{
    struct Case {
        bool iconTop;
        bool tablet;
    };
    // One case turns on only the icon-top option, the other only tablet mode, so each timer and
    // hook is tied to its own option.
    for (Case k : { Case { true, false }, Case { false, true } }) {
        SCOPED_TRACE(k.iconTop ? "icon top" : "tablet");
        calls.clear();
        auto c = start();
        // The options are set after start-up and still take effect, so they are read at sign-in.
        LoginInfo().OP_IconTop = k.iconTop;
        LoginInfo().OP_Tablet = k.tablet;
        login(*c)->signIn(false);
        EXPECT_EQ(c->Timer_autotop->isActive(), k.iconTop);
        EXPECT_TRUE(c->Timer_new_notice->isActive());
        QStringList expected;
        if (k.tablet)
            expected << QStringLiteral("connect");
        expected << QStringLiteral("notice");
        // With tablet mode on, connect comes before the notice poll; the poll runs once at sign-in
        // rather than waiting its hour.
        EXPECT_EQ(calls, expected) << "notice poll runs once at once";
        // The periodic re-assertion never shows a hidden icon.
        icon(*c)->click();
        c->Timer_autotopTimer();
        EXPECT_FALSE(c->Fm_Wait->isVisible());
    }
}

TEST_F(Controller, LogoutDestroysCountersAndNoticeStopsTimersAndBlocksAutoSignIn)
{
    // Icon top is on so the auto-top timer runs and logout has it to stop.
    LoginInfo().OP_IconTop = true;
    auto c = start();
    login(*c)->signIn(false);
    icon(*c)->click();
    // A notice view and both tablet timers are started by hand so the test can see logout close
    // and stop them.
    c->Fm_Notice = c->factory().createNotice();
    c->Fm_Notice->show();
    c->tablet().Timer_conn->start();
    c->tablet().Timer_reconn->start();
    QPointer<TCounterView> oldScreen = c->Fm_StampShop.data();
    QPointer<TNoticeView> oldNotice = c->Fm_Notice.data();
    calls.clear();

    // Logout is raised from inside the stamp screen's own handler; the controller drops its
    // pointers at once but defers deletion, which is why oldScreen is alive until flushDeletes.
    stamp(*c)->logout();
    EXPECT_TRUE(oldScreen) << "kept alive while its own handler runs";
    EXPECT_TRUE(static_cast<TestCounter*>(oldScreen.data())->aliveAfterLogout);
    EXPECT_FALSE(c->Fm_StampShop);
    EXPECT_FALSE(c->Fm_Notice);
    flushDeletes();
    EXPECT_FALSE(oldScreen);
    EXPECT_FALSE(oldNotice);

    for (QTimer* t :
        { c->Timer_autotop, c->tablet().Timer_conn, c->tablet().Timer_reconn, c->Timer_new_notice })
        EXPECT_FALSE(t->isActive());
    // Logout makes only the disconnect call; neither connect nor the notice poll runs.
    EXPECT_EQ(calls, QStringList { QStringLiteral("disconnect") });
    EXPECT_FALSE(LoginInfo().Login);
    EXPECT_TRUE(c->Fm_Login->isVisible());
    EXPECT_TRUE(login(*c)->isLogout);

    // Signed in again: a fresh screen. Every later showing of the login
    // screen in this run still forbids the automatic sign-in.
    login(*c)->signIn(false);
    // A new sign-in builds a second stamp screen instead of reusing the deleted one, so made.stamp
    // reaches 2.
    icon(*c)->click();
    EXPECT_EQ(made.stamp, 2);
    stamp(*c)->logout();
    // Reaching the login screen through the icon after a logout still shows it in logout mode.
    login(*c)->leave();
    icon(*c)->click();
    EXPECT_TRUE(c->Fm_Login->isVisible());
    EXPECT_TRUE(login(*c)->isLogout);
}

TEST_F(Controller, BenefitUseGetsACopyOfTheCustomerAndLeavesTheIcon)
{
    auto c = start();
    login(*c)->signIn(false);
    c->cInfo.phone = QStringLiteral("01099998888");
    c->cInfo.benefit_list = { TBenefitList {
        QStringLiteral("3"), QStringLiteral("9"), QStringLiteral("coffee"), QStringLiteral("10") } };
    // The benefit screen must receive the controller's customer as it is at opening, list
    // included, while the icon stays shown behind it.
    c->BenefitUse_Fomview();
    ASSERT_TRUE(c->Fm_BenefitUse);
    const TCustomerInfo& got = static_cast<TestBenefit*>(c->Fm_BenefitUse.data())->cInfo;
    EXPECT_EQ(got.phone, QStringLiteral("01099998888"));
    ASSERT_EQ(got.benefit_list.size(), 1);
    EXPECT_EQ(got.benefit_list.first().name, QStringLiteral("coffee"));
    EXPECT_TRUE(c->Fm_Wait->isVisible());
    // Its logout is the counter screens' logout.
    Q_EMIT c->Fm_BenefitUse->OnLogout();
    EXPECT_TRUE(login(*c)->isLogout);
}

TEST_F(Controller, SecondStartRestartsOnlyWhenNoMainViewIsShown)
{
    // A restart follows only when neither the login screen nor the icon is visible; the benefit
    // screen alone does not stop it.
    struct Case {
        const char* name;
        std::function<void(TFm_POSFake&)> arrange;
        bool restart;
    };
    const Case cases[] = {
        { "login shown", [](TFm_POSFake&) {}, false },
        { "icon shown", [this](TFm_POSFake& c) { login(c)->leave(); }, false },
        { "nothing shown", [](TFm_POSFake& c) { c.Fm_Login->hide(); }, true },
        { "only the benefit screen",
            [](TFm_POSFake& c) {
                c.Fm_Login->hide();
                c.BenefitUse_Fomview();
            },
            true },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        restarts.clear();
        TFakeOptions options;
        // The arguments must reach startProgram unchanged.
        options.restartArguments = { QStringLiteral("--data-dir"), dir.root() };
        auto c = start(options);
        k.arrange(*c);
        QSignalSpy finished(c.get(), &TFm_POSFake::Finished);
        // WMUser is the request a second start sends; on restart, Finished must be emitted exactly
        // once.
        c->WMUser();
        const QStringList log = dir.logMessages();
        EXPECT_EQ(log.count(QStringLiteral("[TFm_Fake.WMUser] restart")) > 0, k.restart);
        EXPECT_EQ(finished.count(), k.restart ? 1 : 0);
        if (k.restart) {
            ASSERT_EQ(restarts.size(), 1);
            EXPECT_EQ(restarts.first(), options.restartArguments);
            EXPECT_TRUE(c->Fm_Login) << "no FormCloseQuery on this path";
        } else {
            EXPECT_TRUE(restarts.isEmpty());
        }
        // Each case writes its own log lines into the same day's file.
        QFile::remove(dir.logFolder() + appclock::now().toString(QStringLiteral("yyyyMMdd")) + ".log");
    }
}

TEST_F(Controller, ExitFromTheIconTearsEverythingDown)
{
    auto c = start();
    login(*c)->signIn(false);
    // Seeded lists so the test can see exit clear them.
    LoginInfo().OptionList = QStringList { QStringLiteral("a") };
    LoginInfo().LevelList = QStringList { QStringLiteral("1#PUNCH#vip#PUNCH#5") };
    QPointer<TWaitView> iconView = c->Fm_Wait.data();
    QPointer<TLoginView> loginView = c->Fm_Login.data();
    QSignalSpy finished(c.get(), &TFm_POSFake::Finished);
    calls.clear();

    // Confirming exit from the icon must emit Finished once, stop the auto-top timer, drop both
    // views, clear the option and level lists and disconnect the tablet.
    icon(*c)->confirmExit();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(c->Timer_autotop->isActive());
    EXPECT_FALSE(c->Fm_Wait);
    EXPECT_FALSE(c->Fm_Login);
    EXPECT_TRUE(LoginInfo().OptionList.isEmpty());
    EXPECT_TRUE(LoginInfo().LevelList.isEmpty());
    EXPECT_TRUE(calls.contains(QStringLiteral("disconnect")));
    const QStringList log = dir.logMessages();
    // The icon's close handler must be logged before the close query.
    EXPECT_LT(log.indexOf(QStringLiteral("[TFm_Fake.WaitForm_FormClose]")),
        log.indexOf(QStringLiteral("[TFm_Fake.FormCloseQuery]")));
    flushDeletes();
    EXPECT_FALSE(iconView);
    EXPECT_FALSE(loginView);
}

// OnUseTablet reads OP_Tablet on each emission: true connects, false disconnects, giving exactly
// these two calls in order.
TEST_F(Controller, TabletSettingFollowsTheOption)
{
    auto c = start();
    login(*c)->signIn(false);
    calls.clear();
    icon(*c)->click();
    LoginInfo().OP_Tablet = true;
    Q_EMIT c->Fm_StampShop->OnUseTablet();
    LoginInfo().OP_Tablet = false;
    Q_EMIT c->Fm_StampShop->OnUseTablet();
    EXPECT_EQ(calls, (QStringList { QStringLiteral("connect"), QStringLiteral("disconnect") }));
}

} // namespace
