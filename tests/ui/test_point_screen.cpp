// The point counter screen and the waiting popup of the customer display,
// driven by clicks against the demo service on one (offscreen) monitor: the
// amount and point rows with their rounding, the percentage in force, save
// and use bodies, the focus rule of the dual-monitor option, the start
// button's ways and messages, the single-monitor popup, and the tablet way
// with its reports read back from the service.
#include "LoginTestHelpers.h"

#include "support/TabletLink.h"
#include "ui/PointScreen.h"
#include "ui/StampScreen.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <memory>

using namespace logintest;
using testsupport::presenter;

namespace {

// Expected when the popup's confirm is pressed while the phone box holds only its preset prefix.
const QString kPhoneRefusal = QStringLiteral("핸드폰번호를 정확히 입력하세요.");
// Expected when the confirm or start button finds the points box empty or at zero. A zero proposal
// counts as no points.
const QString kPointRefusal = QStringLiteral("포인트를 입력하세요.");

// Every screen opened here sees a signed-in point shop: 5 % rounded up, shop 2002 with its demo
// token, one staff name, two options and two member levels.
class PointShopTest : public DemoBackedTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, and only then is the login record filled in.
        DemoBackedTest::SetUp();
        TLoginInfo& li = LoginInfo();
        li.Login = true;
        li.PointShop = true;
        li.Percent = 5;
        li.PointCeil = true;
        li.ShopId = QStringLiteral("2002");
        // The token is the one the demo service issues for the same id as ShopId, so requests from
        // the screen go out as shop 2002.
        li.Token = service().tokenFor(QStringLiteral("2002"));
        li.StaffList = { QStringLiteral("이하늘") };
        li.OptionList = { QStringLiteral("빵"), QStringLiteral("케이크") };
        // Each entry is id, name and percent joined by "#PUNCH#". Picking the first one below
        // stores level_id "21" and shows "실버 : 3%".
        li.LevelList = { QStringLiteral("21#PUNCH#실버#PUNCH#3"), QStringLiteral("22#PUNCH#골드#PUNCH#7") };
    }

    // Shows the screen active and hands it the member record. It then empties the presenter so
    // only messages caused by the test's own clicks are asserted. The caller owns the returned
    // screen.
    std::unique_ptr<TFm_PointShop> open(const TCustomerInfo& record = iconRecord())
    {
        auto screen = std::make_unique<TFm_PointShop>();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A failed activation is reported and the test goes on.
        EXPECT_TRUE(showActive(*screen));
        screen->MemgerInfo(record);
        // Cleared after MemgerInfo because handing over the record may itself produce messages.
        presenter().clear();
        return screen;
    }

    // Clicks the keypad key of each character's digit value, so only digit strings are passed in.
    static void keys(TFm_CounterShop& s, const QString& digits)
    {
        for (const QChar c : digits)
            click(key(&s, c.digitValue()));
    }
    // Types `digits` on the keypad into `box`.
    static void typeInto(TFm_CounterShop& s, QLineEdit* box, const QString& digits)
    {
        // The keypad writes into whichever box has focus. The clear and back keys also act on the
        // focused box, as the phone-box clear further down shows.
        box->setFocus();
        keys(s, digits);
    }

    // Keeps only this screen's lines, those starting with "[TFm_PointShop.", from index `from` on.
    // This lets a test ignore lines logged by other classes or by earlier steps.
    QStringList ownLog(int from)
    {
        QStringList own;
        for (const QString& line : dir.logMessages().mid(from)) {
            if (line.startsWith(QStringLiteral("[TFm_PointShop.")))
                own << line;
        }
        return own;
    }
};

TEST_F(PointShopTest, AmountProposesRoundedPointsAtThePercentageInForce)
{
    // Each row gives the percent and rounding, the amount typed, the proposed points, the amount
    // as shown with separators, and the points box's hint.
    struct Case {
        double percent;
        bool ceil;
        const char* amount;
        const char* points;
        const char* amountShown;
        const char* hint;
    } cases[] = {
        { 5, true, "12345", "618", "12,345", "(금액의 5%)" },
        { 5, false, "12345", "617", "12,345", "(금액의 5%)" },
        { 10, true, "1000", "100", "1,000", "(금액의 10%)" },
        { 10, false, "1000", "100", "1,000", "(금액의 10%)" },
        { 5, true, "10", "1", "10", "(금액의 5%)" },
        { 5, false, "10", "0", "10", "(금액의 5%)" },
        { 2.5, false, "999", "24", "999", "(금액의 2.5%)" },
        // Points beyond 32 bits: the box stays empty instead of wrapping.
        { 100, false, "3000000000", "", "3,000,000,000", "(금액의 100%)" },
    };
    // A new screen is opened per case after the percent and rounding are set. Example: 12345 at 5
    // % is 617.25, which is 618 rounded up and 617 rounded down; 10 at 5 % is 0.5, which gives 1
    // or 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        LoginInfo().Percent = c.percent;
        LoginInfo().PointCeil = c.ceil;
        auto s = open();
        // The hint is read right after opening, so it reflects the percent in force when the
        // screen was shown.
        EXPECT_EQ(edit(s, "edit_point")->placeholderText(), QString::fromUtf8(c.hint));
        typeInto(*s, edit(s, "edit_price"), QString::fromUtf8(c.amount));
        EXPECT_EQ(edit(s, "edit_price")->text(), QString::fromUtf8(c.amountShown));
        EXPECT_EQ(edit(s, "edit_point")->text(), QString::fromUtf8(c.points));
    }

    // Backing the amount away empties the points; the clear key empties its box.
    LoginInfo().Percent = 5;
    // 12 at 5 % is 0.6, which rounds up to 1.
    LoginInfo().PointCeil = true;
    auto s = open();
    typeInto(*s, edit(s, "edit_price"), QStringLiteral("12"));
    EXPECT_EQ(edit(s, "edit_point")->text(), QStringLiteral("1"));
    // Two back keys remove both digits. The points box then goes empty rather than showing 0.
    click(btn(s, "btn_key_back"));
    click(btn(s, "btn_key_back"));
    EXPECT_EQ(edit(s, "edit_price")->text(), QString());
    EXPECT_EQ(edit(s, "edit_point")->text(), QString());
    typeInto(*s, edit(s, "edit_price"), QStringLiteral("100"));
    // The clear key acts on the focused price box, and the points follow it to empty.
    click(btn(s, "btn_key_clear"));
    EXPECT_EQ(edit(s, "edit_price")->text(), QString());
    EXPECT_EQ(edit(s, "edit_point")->text(), QString());

    // A zero proposal is refused at confirm like no points.
    LoginInfo().PointCeil = false;
    // Rounding was switched off after opening and still applies, so it is read when the points are
    // computed. Setting the text directly also recomputes: 10 at 5 % gives 0.5, which rounds down
    // to 0.
    edit(s, "edit_price")->setText(QStringLiteral("10"));
    EXPECT_EQ(edit(s, "edit_point")->text(), QStringLiteral("0"));
    // A valid phone is entered so that the refusal can come only from the points.
    typeInto(*s, edit(s, "edit_phone"), QStringLiteral("12345678"));
    presenter().clear();
    click(btn(s, "btn_confirm_dual"));
    EXPECT_EQ(presenter().messages(), QStringList { kPointRefusal });
    // After the refusal the focus goes to the points box, and no save request leaves the screen.
    EXPECT_EQ(s->focusWidget(), edit(s, "edit_point"));
    EXPECT_TRUE(requestBodies(QStringLiteral("/api/save")).isEmpty());
}

TEST_F(PointShopTest, MemberLevelAppliesFromTheNextAmountAndAPickedLevelAtOnce)
{
    auto s = open();
    // 12345 at the shop's 5 %, rounded up, is 618.
    typeInto(*s, edit(s, "edit_price"), QStringLiteral("12345"));
    ASSERT_EQ(edit(s, "edit_point")->text(), QStringLiteral("618"));
    // The member (골드, 7 %) arrives from the tablet after the amount was typed.
    TCustomerInfo record = iconRecord();
    // A member with a phone number. The demo service answers with the level 골드 at 7 %, which
    // arrives asynchronously, hence the wait on the label.
    record.phone = QStringLiteral("01012345678");
    s->MemgerInfo(record);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return lbl(s, "level_label")->text() != QStringLiteral("회원등급"); }));
    EXPECT_EQ(lbl(s, "level_label")->text(), QStringLiteral("골드 : 7%"));
    EXPECT_EQ(edit(s, "edit_point")->placeholderText(), QStringLiteral("(금액의 7%)"));
    EXPECT_EQ(s->CurPercent(), 7.0);
    // A new percent does not recompute the points already shown.
    EXPECT_EQ(edit(s, "edit_point")->text(), QStringLiteral("618")) << "kept until the amount changes";
    // Typing "0" appends to the amount, giving 123450; 123450 at 7 % is 8641.5, which rounds up to
    // 8642.
    typeInto(*s, edit(s, "edit_price"), QStringLiteral("0"));
    EXPECT_EQ(edit(s, "edit_point")->text(), QStringLiteral("8,642")) << "123450 at 7 %, rounded up";

    // Picking 실버 (3 %) recomputes at once.
    click(btn(s, "level_bg"));
    ASSERT_EQ(lst(s, "level_list")->count(), 2);
    EXPECT_EQ(lst(s, "level_list")->item(0)->text(), QStringLiteral("실버 : 3%"));
    // Clicked at the row's centre inside the viewport, where the list takes its mouse input.
    QTest::mouseClick(lst(s, "level_list")->viewport(), Qt::LeftButton, Qt::NoModifier,
        lst(s, "level_list")->visualItemRect(lst(s, "level_list")->item(0)).center());
    EXPECT_EQ(edit(s, "edit_point")->placeholderText(), QStringLiteral("(금액의 3%)"));
    // A picked level recomputes at once: 123450 at 3 % is 3703.5, which rounds up to 3704.
    EXPECT_EQ(edit(s, "edit_point")->text(), QStringLiteral("3,704"));
    EXPECT_EQ(s->cInfo.level_id, QStringLiteral("21"));

    // The clear key on the phone box returns to the shop's percentage and
    // leaves the amount and the points.
    edit(s, "edit_phone")->setFocus();
    click(btn(s, "btn_key_clear"));
    EXPECT_EQ(s->CurPercent(), 5.0);
    EXPECT_EQ(edit(s, "edit_point")->placeholderText(), QStringLiteral("(금액의 5%)"));
    EXPECT_EQ(lbl(s, "level_label")->text(), QStringLiteral("회원등급"));
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-"));
    EXPECT_EQ(edit(s, "edit_price")->text(), QStringLiteral("123,450"));
    // The points stay at 3,704 even though the percent is now 5, because only an amount change
    // recomputes.
    EXPECT_EQ(edit(s, "edit_point")->text(), QStringLiteral("3,704"));
    // The form's CLEAR button empties them.
    click(btn(s, "btn_cancel_dual"));
    EXPECT_EQ(edit(s, "edit_price")->text(), QString());
    EXPECT_EQ(edit(s, "edit_point")->text(), QString());
}

TEST_F(PointShopTest, SaveAndUseSendThePriceAndTypedPoints)
{
    auto s = open();
    // Counts OnWaitBack, which a finished save emits once as the screen hides.
    QSignalSpy back(s.get(), &TCounterView::OnWaitBack);
    // Log index before the actions, so ownLog sees only this test's lines.
    const int logStart = int(dir.logMessages().size());
    typeInto(*s, edit(s, "edit_phone"), QStringLiteral("12345678"));
    typeInto(*s, edit(s, "edit_price"), QStringLiteral("12345"));
    // The staff overwrites the proposal.
    edit(s, "edit_point")->clear();
    typeInto(*s, edit(s, "edit_point"), QStringLiteral("1200"));
    // The box shows separators, but the body sends the bare digits "1200".
    EXPECT_EQ(edit(s, "edit_point")->text(), QStringLiteral("1,200"));
    click(btn(s, "btn_confirm_dual"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("적립 완료 되었습니다.") });
    // The phone is the "010-" prefix plus the eight typed digits, sent without the dash. The price
    // is sent raw and the staff is the only StaffList name; sex, age, level and memo are empty.
    EXPECT_EQ(requestBodies(QStringLiteral("/api/save")),
        QStringList {
            QStringLiteral(R"({"type":"phone","phone":"01012345678","sex":"","age":"",)"
                           R"("level_id":"","staff":"이하늘","memo":"","price":"12345","point":"1200"})") });
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(back.count(), 1);
    const QStringList own = ownLog(logStart);
    EXPECT_TRUE(own.contains(QStringLiteral("[TFm_PointShop.edit_priceChange]")));
    EXPECT_TRUE(own.contains(QStringLiteral("[TFm_PointShop.SavePoint]")));

    // A use with no amount sends an empty price.
    s = open();
    typeInto(*s, edit(s, "edit_phone"), QStringLiteral("12345678"));
    typeInto(*s, edit(s, "edit_point"), QStringLiteral("300"));
    // The use choice sends to a different path, with "member_phone" instead of "phone". The price
    // is empty because no amount was typed.
    click(btn(s, "radio_use"));
    click(btn(s, "btn_confirm_dual"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("차감 완료 되었습니다.") });
    EXPECT_EQ(requestBodies(QStringLiteral("/shop_card/point_use")),
        QStringList {
            QStringLiteral(R"({"type":"phone","member_phone":"01012345678","sex":"","age":"",)"
                           R"("level_id":"","staff":"이하늘","memo":"","price":"","point":"300"})") });
}

TEST_F(PointShopTest, DualMonitorOptionPutsTheFocusOnTheAmount)
{
    // With the option on, the amount box takes the focus both on showing and after the form is
    // cleared.
    LoginInfo().OP_DualMonitor = true;
    auto s = open();
    EXPECT_EQ(s->focusWidget(), edit(s, "edit_price")) << "after showing";
    typeInto(*s, edit(s, "edit_phone"), QStringLiteral("1234"));
    click(btn(s, "btn_cancel_dual"));
    EXPECT_EQ(s->focusWidget(), edit(s, "edit_price")) << "after clearing";
    // The option is read when clearing, so switching it off while the screen is open sends the
    // focus back to the phone box.
    LoginInfo().OP_DualMonitor = false;
    click(btn(s, "btn_cancel_dual"));
    EXPECT_EQ(s->focusWidget(), edit(s, "edit_phone"));
}

TEST_F(PointShopTest, StartButtonWaysAndRefusals)
{
    // Each row gives the options, the use choice, the points text, the single expected message (or
    // none) and whether the waiting popup opens. The rows show the order of checks: use mode
    // first, then points, then the options, then the tablet channel.
    struct Case {
        const char* name;
        bool dual, tablet, use;
        const char* points;
        const char* message; // or none
        bool popup;
    } cases[] = {
        { "use mode", true, true, true, "100", "적립시에만 사용 가능한 버튼입니다.\r\n(차감시 사용불가)",
            false },
        { "no points", true, false, false, "", "포인트를 입력하세요.", false },
        { "zero points", false, true, false, "0", "포인트를 입력하세요.", false },
        { "neither option", false, false, false, "100", "설정에서 듀얼 모니터 혹은 태블릿 사용을 선택하세요.",
            false },
        { "tablet channel down", false, true, false, "100",
            "태블릿과 연결이 끊어졌습니다.\r\n다시 로그인 하세요.", false },
        { "both options: the monitor way", true, true, false, "100", nullptr, true },
    };
    // "zero points" has the tablet on and no link open, yet it gets the points message. The points
    // check therefore runs before the channel check. "tablet channel down" is the same setup with
    // valid points.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginInfo().OP_DualMonitor = c.dual;
        LoginInfo().OP_Tablet = c.tablet;
        auto s = open();
        // Set directly, so the proposal from an amount plays no part.
        edit(s, "edit_point")->setText(QString::fromUtf8(c.points));
        if (c.use)
            click(btn(s, "radio_use"));
        const int logStart = int(dir.logMessages().size());
        click(btn(s, "btn_pass_dual"));
        // Either exactly one message or none at all.
        EXPECT_EQ(
            presenter().messages(), c.message ? QStringList { QString::fromUtf8(c.message) } : QStringList());
        EXPECT_EQ(wgt(s, "Panel_DualPopup")->isVisible(), c.popup);
        // With both options on, the monitor way is taken and logged as such.
        if (c.popup) {
            EXPECT_TRUE(
                ownLog(logStart).contains(QStringLiteral("[TFm_PointShop.btn_pass_dualClick] 듀얼모니터")));
            EXPECT_TRUE(s->Fm_InputPhone.isNull()) << "one monitor: no window elsewhere";
        }
    }
}

TEST_F(PointShopTest, SingleMonitorPopupLocksTheInputUntilCancelled)
{
    LoginInfo().OP_DualMonitor = true;
    auto s = open();
    QSignalSpy back(s.get(), &TCounterView::OnWaitBack);
    // 12345 at 5 % gives 618, which the popup shows with the unit "P".
    typeInto(*s, edit(s, "edit_price"), QStringLiteral("12345"));
    click(btn(s, "btn_pass_dual"));
    ASSERT_TRUE(wgt(s, "Panel_DualPopup")->isVisible());
    EXPECT_EQ(lbl(s, "lb_dualpopup_point")->text(), QStringLiteral("618"));
    EXPECT_EQ(lbl(s, "lb_point")->text(), QStringLiteral("P"));
    EXPECT_EQ(lbl(s, "lb_dualpopup_phone")->text(), QStringLiteral("010-"));
    EXPECT_TRUE(lbl(s, "img_text")->isVisible());
    EXPECT_TRUE(btn(s, "btn_dualpopup_confirm")->isVisible());
    // The cancel button's position and the point label's right edge (the right coordinate plus
    // one) are pinned for the monitor way; the tablet way moves cancel elsewhere.
    EXPECT_EQ(btn(s, "btn_dualpopup_cancel")->pos(), QPoint(81, 328));
    EXPECT_EQ(lbl(s, "lb_dualpopup_point")->geometry().right() + 1, 575);
    // While the popup is up, the phone and points boxes are locked and the amount box stays
    // editable.
    EXPECT_FALSE(edit(s, "edit_phone")->isEnabled());
    EXPECT_FALSE(edit(s, "edit_point")->isEnabled());
    EXPECT_TRUE(edit(s, "edit_price")->isEnabled());

    // "적립 처리" with the preset number only.
    click(btn(s, "btn_dualpopup_confirm"));
    // The refusal leaves the popup up and the phone at its prefix, and sends nothing to the save
    // path.
    EXPECT_EQ(presenter().messages(), QStringList { kPhoneRefusal });
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-"));
    EXPECT_TRUE(wgt(s, "Panel_DualPopup")->isVisible());
    EXPECT_TRUE(requestBodies(QStringLiteral("/api/save")).isEmpty());

    // The cross does nothing while the popup is up.
    click(btn(s, "btn_exit"));
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(back.count(), 0);

    // Cancelling unlocks the boxes, clears the form and keeps the screen shown. The staff's cancel
    // is logged.
    click(btn(s, "btn_dualpopup_cancel"));
    EXPECT_FALSE(wgt(s, "Panel_DualPopup")->isVisible());
    EXPECT_TRUE(edit(s, "edit_phone")->isEnabled());
    EXPECT_TRUE(edit(s, "edit_point")->isEnabled());
    EXPECT_EQ(edit(s, "edit_price")->text(), QString()) << "the screen is cleared";
    EXPECT_EQ(edit(s, "edit_point")->text(), QString());
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(dir.logMessages().contains(
        QStringLiteral("[TFm_PointShop.btn_dualpopup_cancelClick] 듀얼메인 : 직원이 강제로 취소")));
}

// The tablet way on both counter screens: "temp_save" with the count reaches
// the tablet, the popup waits, and "temp_finish" and "temp_cancel" (both
// reach the screen as SaveFinish) end it the same way.
TEST_F(PointShopTest, TabletWayHandsOverAndEndsOnTheTabletsReport)
{
    // The link stands in for the tablet of shop 2002. sent() collects the messages the tablet
    // receives and keeps them across all cases below.
    testsupport::TabletLink link(service(), QStringLiteral("2002"));
    ASSERT_TRUE(link.open());
    // Tablet only, so the start button takes the tablet way.
    LoginInfo().OP_Tablet = true;
    struct Case {
        const char* name;
        bool stamp;
        bool popupOpen;
    } cases[] = {
        { "point screen", false, false },
        { "point screen, pop-up open", false, true },
        { "stamp screen", true, false },
    };
    // Index of the next tablet message not yet checked. It is carried across cases because the
    // link is shared.
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginInfo().OP_PopupOpen = c.popupOpen;
        // Both screens are driven through their common base. `amount` is the box the start button
        // reads: edit_stamp on the stamp screen, edit_point on the point screen.
        std::unique_ptr<TFm_CounterShop> s;
        QLineEdit* amount = nullptr;
        if (c.stamp) {
            auto stamp = std::make_unique<TFm_StampShop>();
            amount = edit(stamp, "edit_stamp");
            s = std::move(stamp);
        } else {
            auto point = std::make_unique<TFm_PointShop>();
            amount = edit(point, "edit_point");
            s = std::move(point);
        }
        ASSERT_TRUE(showActive(*s));
        s->MemgerInfo(iconRecord());
        amount->setText(QStringLiteral("1200"));
        QSignalSpy back(s.get(), &TCounterView::OnWaitBack);
        click(btn(s, "btn_pass_dual"));
        ASSERT_TRUE(wgt(s, "Panel_DualPopup")->isVisible());
        // The message reaches the tablet asynchronously, so the test waits for one more entry.
        ASSERT_TRUE(testsupport::waitFor([&] { return link.sent().size() > sent; }));
        EXPECT_EQ(link.sent().at(sent++),
            QStringLiteral(R"({"type":"shop_send","cmd":"temp_save","point":"%1"})")
                .arg(QStringLiteral("1200")));
        // The tablet way's popup hides the text image and the confirm button. It moves cancel to
        // (279, 312), shows "-" for the phone and uses the stamp screen's unit "개".
        EXPECT_FALSE(lbl(s, "img_text")->isVisible());
        EXPECT_FALSE(btn(s, "btn_dualpopup_confirm")->isVisible());
        EXPECT_EQ(btn(s, "btn_dualpopup_cancel")->pos(), QPoint(279, 312));
        EXPECT_EQ(lbl(s, "lb_dualpopup_phone")->text(), QStringLiteral("-"));
        EXPECT_EQ(lbl(s, "lb_point")->text(), c.stamp ? QStringLiteral("개") : QStringLiteral("P"));
        EXPECT_EQ(lbl(s, "lb_dualpopup_phone")->y(), 203);

        // Called directly for the tablet's finish or cancel report.
        s->SaveFinish();
        EXPECT_FALSE(wgt(s, "Panel_DualPopup")->isVisible());
        // With OP_PopupOpen the screen stays up and emits nothing; otherwise it hides and emits
        // OnWaitBack once.
        EXPECT_EQ(s->isVisible(), c.popupOpen);
        EXPECT_EQ(back.count(), c.popupOpen ? 0 : 1);
        EXPECT_TRUE(edit(s, "edit_phone")->isEnabled());
        if (c.popupOpen) {
            // Clearing returns the stamp count to "1" and empties the points box.
            EXPECT_EQ(amount->text(), c.stamp ? QStringLiteral("1") : QString()) << "cleared";
        }
    }

    // The staff's cancel tells the tablet and clears.
    LoginInfo().OP_PopupOpen = false;
    // Opened through the fixture, so this is a point screen on the tablet way.
    auto s = open();
    edit(s, "edit_point")->setText(QStringLiteral("50"));
    click(btn(s, "btn_pass_dual"));
    ASSERT_TRUE(wgt(s, "Panel_DualPopup")->isVisible());
    EXPECT_FALSE(edit(s, "edit_point")->isEnabled());
    click(btn(s, "btn_dualpopup_cancel"));
    // Two new messages are expected: the hand-over, then the cancel caused by the staff's button.
    ASSERT_TRUE(testsupport::waitFor([&] { return link.sent().size() >= sent + 2; }));
    // mid(sent) compares only this part's messages, in the order they were sent.
    EXPECT_EQ(link.sent().mid(sent),
        (QStringList { QStringLiteral(R"({"type":"shop_send","cmd":"temp_save","point":"50"})"),
            QStringLiteral(R"({"type":"shop_send","cmd":"temp_cancel"})") }));
    EXPECT_FALSE(wgt(s, "Panel_DualPopup")->isVisible());
    EXPECT_TRUE(edit(s, "edit_point")->isEnabled());
    EXPECT_EQ(edit(s, "edit_point")->text(), QString());
    EXPECT_TRUE(s->isVisible());
}

} // namespace
