// The customer display on a real second monitor (run by
// scripts/with-two-monitors on an X server with two screens): the display
// covers the other monitor, follows the customer's typing on the counter
// screen's popup, saves on Enter, shows the balance and closes by itself;
// the counter screen then returns to the icon or clears itself. With
// PUNCHLY_SHOTS set to a folder, each monitor is saved there as a picture at
// the interesting moments.
#include "LoginTestHelpers.h"

#include "logic/CounterChecks.h"
#include "service/Requests.h"
#include "support/WidgetInput.h"
#include "ui/CustomerDisplay.h"
#include "ui/PointScreen.h"

#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>
#include <memory>

using namespace logintest;
using testsupport::child;
using testsupport::presenter;

namespace {

void shot(const QString& name)
{
    const QString folder = qEnvironmentVariable("PUNCHLY_SHOTS");
    if (folder.isEmpty())
        return;
    // The 200 ms wait lets pending paints reach the monitors before grabWindow(0) reads each whole
    // desktop; a name of "2-popup-and-display" gives files such as
    // "2-popup-and-display-monitor0.png" and "2-popup-and-display-monitor1.png".
    QTest::qWait(200);
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i)
        screens[i]->grabWindow(0).save(QStringLiteral("%1/%2-monitor%3.png").arg(folder, name).arg(i));
}

// Fixture for a signed-in point shop with the second-monitor option on, so the point screen's pass
// button opens the customer display on the other monitor.
class CustomerDisplayTest : public DemoBackedTest {
protected:
    void SetUp() override
    {
        // The skip comes before DemoBackedTest::SetUp, so with a single screen the base fixture's
        // set-up never runs.
        if (QGuiApplication::screens().size() < 2)
            GTEST_SKIP() << "needs two monitors (run through scripts/with-two-monitors)";
        DemoBackedTest::SetUp();
        TLoginInfo& li = LoginInfo();
        li.Login = true;
        li.PointShop = true;
        li.Percent = 5;
        li.PointCeil = true;
        li.ShopId = QStringLiteral("2002");
        // The token is the one the demo service gives shop 2002, matching ShopId, so the save and
        // balance requests below go out as that shop without a sign-in.
        li.Token = service().tokenFor(QStringLiteral("2002"));
        li.StaffList = { QStringLiteral("이하늘") };
        li.OP_DualMonitor = true;
        // Both display timers are shortened so that the waits below, each capped at 3000 ms, see
        // the focus retake and the closing happen.
        TFm_InputPhone::InputFocusInterval = 100;
        TFm_InputPhone::DualCloseInterval = 400;
    }

    // Centres a new point screen on the chosen monitor, loads an empty customer and keys 12345
    // into the amount. With Percent 5 and PointCeil on, that amount gives the 618 points the tests
    // expect: 12345 × 5% = 617.25, rounded up to 618.
    std::unique_ptr<TFm_PointShop> open(int monitor = 0)
    {
        auto s = std::make_unique<TFm_PointShop>();
        QScreen* target = QGuiApplication::screens().at(monitor);
        s->setScreen(target);
        // Moving by the difference of the two centres puts the window's middle on the middle of
        // the monitor.
        s->move(target->geometry().center() - s->rect().center());
        EXPECT_TRUE(showActive(*s));
        s->MemgerInfo(TCustomerInfo {});
        // Focus goes to the amount first so the keypad digits land in edit_price and not in the
        // phone box.
        edit(s, "edit_price")->setFocus();
        for (const QChar c : QStringLiteral("12345"))
            click(key(s, c.digitValue()));
        // Cleared so that anything shown while opening does not count against the test's message
        // checks.
        presenter().clear();
        return s;
    }

    // Returns the most recent /api/save body, or an empty string when none was sent, so a missing
    // save fails the comparison instead of reading past an empty list.
    static QString lastSaveBody()
    {
        const QStringList bodies = requestBodies(QStringLiteral("/api/save"));
        return bodies.isEmpty() ? QString() : bodies.last();
    }
};

TEST_F(CustomerDisplayTest, CustomerTypesTheNumberAndTheSaveEndsOnBothScreens)
{
    auto s = open();
    shot(QStringLiteral("1-point-screen"));
    // Counts OnWaitBack, the signal the screen gives when it goes back to the icon; exactly one is
    // expected after the customer's save.
    QSignalSpy back(s.get(), &TCounterView::OnWaitBack);
    click(btn(s, "btn_pass_dual"));
    ASSERT_TRUE(wgt(s, "Panel_DualPopup")->isVisible());
    // A QPointer becomes null when the display is deleted, which lets the tests tell a display
    // that is only hidden from one that was destroyed.
    QPointer<TFm_InputPhone> display = s->Fm_InputPhone;
    ASSERT_FALSE(display.isNull());
    QLineEdit* phone = child<QLineEdit>(display, "edit_phone");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(display));
    const QRect other = QGuiApplication::screens().at(1)->geometry();
    EXPECT_EQ(display->geometry(), other) << "covers the other monitor";
    // The panel is a 760 by 585 box centred on the other monitor and then moved down 40; on a
    // 1920×1080 monitor that is (580, 247 + 40) = (580, 287).
    EXPECT_EQ(child<QWidget>(display, "Panel_beforeSave")->pos(),
        QPoint((other.width() - 760) / 2, (other.height() - 585) / 2 + 40));
    EXPECT_TRUE(child<QWidget>(display, "Panel_beforeSave")->isVisible());
    EXPECT_EQ(child<QLabel>(display, "lb_before")->text(), QStringLiteral("618P"));
    EXPECT_EQ(phone->text(), QStringLiteral("010-"));

    // The focus timer takes the keyboard back from the counter screen.
    s->activateWindow();
    edit(s, "edit_price")->setFocus();
    // The display takes the keyboard back on its timer, so this polls for up to 3000 ms instead of
    // checking once.
    EXPECT_TRUE(testsupport::waitFor([&] { return QApplication::focusWidget() == phone; }, 3000));

    const char* const shown[] = { "010-1", "010-12", "010-123", "010-123-4", "010-123-45", "010-123-456",
        "010-123-4567", "010-1234-5678" };
    // Each digit 1 to 8 is checked on the display and on the counter screen's popup label; only
    // the eighth digit regroups, turning "010-123-4567" into "010-1234-5678".
    for (int d = 1; d <= 8; ++d) {
        QTest::keyClick(phone, Qt::Key(Qt::Key_0 + d));
        EXPECT_EQ(phone->text(), QString::fromUtf8(shown[d - 1]));
        EXPECT_EQ(lbl(s, "lb_dualpopup_phone")->text(), QString::fromUtf8(shown[d - 1]))
            << "the popup follows";
    }
    shot(QStringLiteral("2-popup-and-display"));

    // The save body carries the phone without dashes, the only staff member and the amount and
    // points from open(); a success message box must not appear on the counter screen.
    QTest::keyClick(phone, Qt::Key_Return);
    EXPECT_TRUE(presenter().messages().isEmpty()) << "no success box on the counter screen";
    EXPECT_EQ(lastSaveBody(),
        QStringLiteral(R"({"type":"phone","phone":"01012345678","sex":"","age":"","level_id":"",)"
                       R"("staff":"이하늘","memo":"","price":"12345","point":"618"})"));
    ASSERT_FALSE(display.isNull());
    EXPECT_TRUE(child<QWidget>(display, "Panel_afterSave")->isVisible());
    // The expected balance comes from a separate member-point request, so the label is compared
    // with what the service reports rather than with a fixed number.
    const QString balance
        = counter::ReadBalance(POST_MemberPoint(QStringLiteral("01012345678")), QStringLiteral("P")).text;
    EXPECT_FALSE(balance.isEmpty());
    EXPECT_EQ(child<QLabel>(display, "lb_current")->text(), balance);
    EXPECT_EQ(child<QLabel>(display, "lb_after")->text(), QStringLiteral("618P"));
    shot(QStringLiteral("3-after-save"));
    EXPECT_FALSE(s->isVisible()) << "back to the icon";
    EXPECT_EQ(back.count(), 1);
    EXPECT_TRUE(edit(s, "edit_phone")->isEnabled());
    // The display closes once DualCloseInterval has passed after the save, well within the 3000 ms
    // wait.
    EXPECT_TRUE(testsupport::waitFor([&] { return !display->isVisible(); }, 3000)) << "closes by itself";
    const QStringList log = dir.logMessages();
    EXPECT_TRUE(log.contains(QStringLiteral("[TFm_PointShop.DualForm_Save] 듀얼메인 : 적립하기")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("[TFm_PointShop.DualForm_Close] 듀얼메인 : 고객이 직접 적립하기 완료")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("[TFm_PointShop.DualForm_InputNum] 듀얼메인 : 번호받기 010-1234-5678")));
    EXPECT_TRUE(log.contains(QStringLiteral("[TFm_InputPhone.Timer_DualCloseTimer]")));
}

TEST_F(CustomerDisplayTest, PopupOpenOptionClearsAndTheOtherMonitorIsChosenFromTheScreensOwn)
{
    // With OP_PopupOpen the counter screen stays open and clears itself after a save, instead of
    // going back to the icon.
    LoginInfo().OP_PopupOpen = true;
    // The counter screen on monitor 1: the display covers monitor 0.
    auto s = open(1);
    // Checks that setScreen took effect; without it, the geometry check below would not show that
    // the display picks the monitor other than the counter screen's own.
    ASSERT_EQ(s->screen(), QGuiApplication::screens().at(1));
    click(btn(s, "btn_pass_dual"));
    QPointer<TFm_InputPhone> display = s->Fm_InputPhone;
    ASSERT_FALSE(display.isNull());
    QLineEdit* phone = child<QLineEdit>(display, "edit_phone");
    EXPECT_EQ(display->geometry(), QGuiApplication::screens().at(0)->geometry());
    for (const QChar c : QStringLiteral("22223333"))
        QTest::keyClick(phone, Qt::Key(Qt::Key_0 + c.digitValue()));
    // Enter is refused with a short number (the display's own check).
    phone->setText(QStringLiteral("010-2222"));
    // setText skips the typing path, so Return meets the display's own length check and is refused
    // with a single message.
    QTest::keyClick(phone, Qt::Key_Return);
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("핸드폰번호를 정확히 입력하세요.") });
    presenter().clear();
    phone->setText(QStringLiteral("010-2222-3333"));
    QTest::keyClick(phone, Qt::Key_3); // a released key copies the number
    QTest::keyClick(phone, Qt::Key_Enter);
    // Enter is accepted here like Return, and the save ends the popup while the counter screen
    // stays shown and empty.
    EXPECT_TRUE(s->isVisible()) << "stays with the pop-up-open option";
    EXPECT_FALSE(wgt(s, "Panel_DualPopup")->isVisible());
    EXPECT_EQ(edit(s, "edit_price")->text(), QString()) << "cleared";
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-"));
    EXPECT_TRUE(edit(s, "edit_point")->isEnabled());
    EXPECT_TRUE(lastSaveBody().contains(QStringLiteral(R"("phone":"01022223333")")));

    // A new start makes a new display; the staff's cancel destroys it.
    edit(s, "edit_price")->setFocus();
    click(key(s, 9));
    click(btn(s, "btn_pass_dual"));
    QPointer<TFm_InputPhone> second = s->Fm_InputPhone;
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(second.data(), display.data());
    // Making the second display released the first, which had only hidden itself after its save.
    EXPECT_TRUE(display.isNull()) << "the display that closed by itself is released";
    click(btn(s, "btn_dualpopup_cancel"));
    // The deletion deferred to the message loop (the test runs none of its own).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(wgt(s, "Panel_DualPopup")->isVisible());
}

TEST_F(CustomerDisplayTest, RefusedSaveClosesTheDisplayAtOnceAndEndsThePopup)
{
    // Only the first /api/save gets status 200 with result false; the screen shows the reply's msg
    // text unchanged.
    service().fault(QStringLiteral("/api/save"), QStringLiteral("status"), 1, 200,
        QStringLiteral(R"({"result":false,"msg":"적립할 수 없습니다."})"));
    auto s = open();
    click(btn(s, "btn_pass_dual"));
    QPointer<TFm_InputPhone> display = s->Fm_InputPhone;
    ASSERT_FALSE(display.isNull());
    QLineEdit* phone = child<QLineEdit>(display, "edit_phone");
    phone->setText(QStringLiteral("010-1234-5678"));
    QTest::keyClick(phone, Qt::Key_8);
    click(btn(s, "btn_dualpopup_confirm")); // the staff finishes instead of the customer
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("적립할 수 없습니다.") });
    // The refusal hides the display and both of its panels at once, without waiting for
    // DualCloseInterval.
    EXPECT_FALSE(display->isVisible());
    EXPECT_FALSE(child<QWidget>(display, "Panel_beforeSave")->isVisible());
    EXPECT_FALSE(child<QWidget>(display, "Panel_afterSave")->isVisible());
    EXPECT_FALSE(wgt(s, "Panel_DualPopup")->isVisible());
    EXPECT_FALSE(s->isVisible());
}

// Pictures of the layouts the runs above pass through quickly or not at all.
TEST_F(CustomerDisplayTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("PUNCHLY_SHOTS"))
        GTEST_SKIP() << "PUNCHLY_SHOTS not set";
    auto s = open();
    // The display is built and shown by hand with save_point set, so the picture holds the popup
    // layout DualPopupView(false) gives and the state Saving() sets.
    s->DualPopupView(false);
    TFm_InputPhone display;
    display.save_point = QStringLiteral("618");
    display.setScreen(QGuiApplication::screens().at(1));
    display.setGeometry(QGuiApplication::screens().at(1)->geometry());
    display.show();
    display.Saving();
    shot(QStringLiteral("4-tablet-popup-and-loading"));
}

} // namespace
