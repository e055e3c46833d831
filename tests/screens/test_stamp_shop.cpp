// The stamp counter screen driven as the staff drives it (clicks on its keys,
// faces and buttons) against the demo service: keypad, confirm checks, save
// and use with their messages, tablet records and reports, pickers, the
// settings dialog's outcomes, exit, and the log lines it writes.
#include "signin/LoginTestHelpers.h"

#include "screens/UPopup.h"
#include "screens/UStampShop.h"
#include "support/TabletLink.h"
#include "tools/USetting.h"

#include <QCheckBox>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <memory>

using namespace logintest;
using testsupport::presenter;

namespace {

// The record an icon click opens with: count and price "0" and no phone. The empty phone keeps the
// screen off the tablet, as the last tablet test shows.
TCustomerInfo iconRecord()
{
    TCustomerInfo c;
    c.count = QStringLiteral("0");
    c.price = QStringLiteral("0");
    return c;
}

void pick(QListWidget* list, int row)
{
    // A click on a hidden list would do nothing, so the list must be visible before its row is
    // clicked.
    ASSERT_TRUE(list->isVisible());
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
}

class StampShopTest : public DemoBackedTest {
protected:
    void SetUp() override
    {
        DemoBackedTest::SetUp();
        // The login record gives two staff, three options ending in "직접입력", and two levels; VIP's
        // value 2 sets the stamp count.
        TLoginInfo& li = LoginInfo();
        li.Login = true;
        li.ShopId = QStringLiteral("1001");
        li.Token = service().tokenFor(QStringLiteral("1001"));
        li.StaffList = { QStringLiteral("김민지"), QStringLiteral("박서준") };
        li.OptionList = { QStringLiteral("매장"), QStringLiteral("포장"), QStringLiteral("직접입력") };
        li.LevelList = { QStringLiteral("11#PUNCH#일반#PUNCH#1"), QStringLiteral("12#PUNCH#VIP#PUNCH#2") };
        // The tablet channel open, so that the screen's reports reach the service.
        link = std::make_unique<testsupport::TabletLink>(service(), QStringLiteral("1001"));
        ASSERT_TRUE(link->open());
    }

    void TearDown() override { link.reset(); }

    // What the screen sent to the tablet, once `count` messages have arrived.
    QStringList tablet(int count = 0)
    {
        // With a count this waits up to 5 s for that many messages. Without one it waits 200 ms,
        // just long enough for a stray message to show up.
        testsupport::waitFor([&] { return link->sent().size() >= count; }, count ? 5000 : 200);
        return link->sent();
    }
    static QString saveOk(const char* phone, const char* count)
    {
        // The tablet messages are compared as whole strings, so key order and spelling must match
        // exactly.
        return QStringLiteral(R"({"type":"shop_send","phone":"%1","point":"%2","is_save":true})")
            .arg(QLatin1String(phone), QLatin1String(count));
    }
    static QString useOk(const char* phone, const char* count)
    {
        return QStringLiteral(R"({"type":"shop_send","phone":"%1","point":"%2","name":"","is_use":true})")
            .arg(QLatin1String(phone), QLatin1String(count));
    }
    static QString cancel(const char* phone, bool save)
    {
        return QStringLiteral(R"({"type":"shop_send","phone":"%1","%2":false})")
            .arg(QLatin1String(phone), save ? QStringLiteral("is_save") : QStringLiteral("is_use"));
    }

    // A screen as the controller shows it for an icon click (or `record`).
    std::unique_ptr<TFm_StampShop> open(const TCustomerInfo& record = iconRecord())
    {
        auto screen = std::make_unique<TFm_StampShop>();
        EXPECT_TRUE(showActive(*screen));
        screen->MemgerInfo(record);
        // Clearing the presenter after opening leaves each test only the messages its own clicks
        // cause.
        presenter().clear();
        return screen;
    }

    static void keys(TFm_StampShop& s, const QString& digits)
    {
        // Each digit clicks the key of the same value on the screen's keypad.
        for (const QChar c : digits)
            click(s.btn_key[c.digitValue()]);
    }

    std::unique_ptr<testsupport::TabletLink> link;
};

TEST_F(StampShopTest, KeypadFormatsThePhoneAndWritesIntoTheFocusedBox)
{
    auto s = open();
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-"));
    EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("1"));
    // The digits after "010-" are grouped 3-3-4 up to ten digits and regrouped 3-4-4 at eleven.
    const char* const shown[] = { "010-1", "010-12", "010-123", "010-123-4", "010-123-45", "010-123-456",
        "010-123-4567", "010-1234-5678" };
    for (int d = 1; d <= 8; ++d) {
        click(s->btn_key[d]);
        EXPECT_EQ(s->edit_phone->text(), QString::fromUtf8(shown[d - 1]));
    }
    click(s->btn_key[9]);
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-1234-5678")) << "a ninth digit is dropped";
    click(s->btn_key_back);
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-123-4567"));
    // A double click on a key counts twice.
    s->btn_key_clear->setFocus(); // keys never take the focus
    // Focusing a key button does not change where the digits go.
    EXPECT_EQ(s->keypadTarget(), s->edit_phone);

    s->edit_stamp->setFocus();
    // In the count box digits append ("1" and 2 give "12"), back removes one, and clear resets the
    // box to "1", leaving the phone box untouched.
    click(s->btn_key[2]);
    EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("12"));
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-123-4567"));
    click(s->btn_key_back);
    EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("1"));
    click(s->btn_key[5]);
    click(s->btn_key_clear);
    EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("1")) << "clear on the count box";
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-123-4567"));

    // Clear on the phone box resets the number and the captions, not the staff.
    s->edit_phone->setFocus();
    // A picked sex is cleared with the phone: the caption returns to "성별" and cInfo.sex empties.
    click(s->sex_bg);
    pick(s->sex_list, 1);
    click(s->btn_key_clear);
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-"));
    EXPECT_EQ(s->sex_label->text(), QStringLiteral("성별"));
    EXPECT_TRUE(s->cInfo.sex.isEmpty());
    EXPECT_EQ(s->staff_Label->text(), QStringLiteral("김민지"));
    EXPECT_EQ(s->focusWidget(), s->edit_phone);

    // The keyboard gives digits only; the dashes are the program's.
    QTest::keyClicks(s->edit_phone, QStringLiteral("a1-b2"));
    // Letters and a typed dash are dropped, so only "12" is added.
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-12"));
}

TEST_F(StampShopTest, ConfirmRefusesAShortNumberOrNoCountAndSendsNothing)
{
    struct Case {
        const char* name;
        const char* phoneKeys;
        const char* count;
        const char* message;
        bool countFocused;
    } cases[] = {
        { "number untouched", "", "1", "핸드폰번호를 정확히 입력하세요.", false },
        { "nine digits", "123456", "1", "핸드폰번호를 정확히 입력하세요.", false },
        { "count 0", "1234567", "0", "스탬프 수를 입력하세요.", true },
        { "count empty", "1234567", "", "스탬프 수를 입력하세요.", true },
    };
    // One screen serves all cases. Cancel before each case resets the phone to "010-".
    auto s = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(s->btn_cancel_dual);
        keys(*s, QString::fromUtf8(c.phoneKeys));
        s->edit_stamp->setText(QString::fromUtf8(c.count));
        presenter().clear();
        click(s->btn_confirm_dual);
        EXPECT_EQ(presenter().messages(), QStringList { QString::fromUtf8(c.message) });
        EXPECT_TRUE(s->isVisible());
        // Focus goes to the box at fault: the count box for a bad count, the phone box for a short
        // number.
        EXPECT_EQ(s->focusWidget(), c.countFocused ? s->edit_stamp : s->edit_phone);
        EXPECT_EQ(s->edit_stamp->text(), QString::fromUtf8(c.count)) << "input kept";
    }
    // None of the refused confirms reached the save endpoint.
    EXPECT_TRUE(requestBodies(QStringLiteral("/api/save")).isEmpty());

    // "−" on 1 leaves 1; "+" on an empty count gives 1.
    s->edit_stamp->setText(QStringLiteral("1"));
    click(s->btn_minus);
    EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("1"));
    s->edit_stamp->clear();
    click(s->btn_plus);
    EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("1"));
    click(s->btn_plus);
    click(s->btn_plus);
    click(s->btn_minus);
    // From an empty count, "+" gives 1, then "+", "+" and "−" give 3 − 1 = 2.
    EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("2"));
}

TEST_F(StampShopTest, SaveAndUseSendTheRecordAndEndAtTheIcon)
{
    auto s = open();
    QSignalSpy back(s.get(), &TCounterView::OnWaitBack);
    // Eight digits, "+" to make 2, the second staff, the second option, sex row 1 (girl) and age
    // row 2 (age30).
    keys(*s, QStringLiteral("12345678"));
    click(s->btn_plus);
    click(s->staff_bg);
    pick(s->staff_list, 1);
    click(s->option_bg);
    pick(s->option_list, 1);
    click(s->sex_bg);
    pick(s->sex_list, 1);
    click(s->age_bg);
    pick(s->age_list, 2);
    click(s->btn_confirm_dual);
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("적립 완료 되었습니다.") });
    // The save body carries the option text as "memo", the count as "point" and price "0".
    // level_id is empty because no level was picked.
    EXPECT_EQ(requestBodies(QStringLiteral("/api/save")),
        QStringList {
            QStringLiteral(R"({"type":"phone","phone":"01012345678","sex":"girl","age":"age30",)"
                           R"("level_id":"","staff":"박서준","memo":"포장","price":"0","point":"2"})") });
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(back.count(), 1);
    EXPECT_TRUE(tablet().isEmpty()) << "a number typed at the counter is not the tablet's";

    // The next showing starts clean, in save mode; the staff choice stays.
    s->show();
    s->MemgerInfo(iconRecord());
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-"));
    EXPECT_EQ(s->sex_label->text(), QStringLiteral("성별"));
    EXPECT_EQ(s->option_label->text(), QStringLiteral("선택"));
    EXPECT_EQ(s->staff_Label->text(), QStringLiteral("박서준"));
    presenter().clear();
    keys(*s, QStringLiteral("12345678"));
    click(s->radio_use);
    EXPECT_FALSE(s->saveMode());
    click(s->btn_confirm_dual);
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("차감 완료 되었습니다.") });
    // The use body names the phone "member_phone" and has no price. sex and age are empty because
    // the screen was reset, and the count is back at the default 1.
    EXPECT_EQ(requestBodies(QStringLiteral("/shop_card/stamp_use")),
        QStringList { QStringLiteral(R"({"type":"phone","member_phone":"01012345678","sex":"","age":"",)"
                                     R"("level_id":"","staff":"박서준","memo":"","point":"1"})") });
    EXPECT_EQ(back.count(), 2);
}

TEST_F(StampShopTest, RefusalsAndFailuresKeepTheInputOrClearWithThePopupOption)
{
    const char* const refusedSave = "이미 적립된 번호입니다.";
    struct Case {
        const char* name;
        bool save;
        const char* fault; // fault kind on the request's path, or none
        const char* message;
        bool popupOpen;
    } cases[] = {
        { "use refused", false, nullptr, "차감할 스탬프가 부족합니다. (보유 스탬프: 12개)", false },
        { "no reply", false, "empty", "오류가 발생했습니다. 인터넷 연결을 확인 후 다시 시도하세요.", false },
        { "unreadable", false, "malformed", "오류가 발생했습니다. 인터넷 연결을 확인 후 다시 시도하세요.",
            false },
        { "use refused, pop-up open", false, nullptr, "차감할 스탬프가 부족합니다. (보유 스탬프: 12개)",
            true },
        { "save refused", true, "status", refusedSave, false },
        { "save refused, pop-up open", true, "status", refusedSave, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().reset();
        LoginInfo().OP_PopupOpen = c.popupOpen;
        const QString path = c.save ? QStringLiteral("/api/save") : QStringLiteral("/shop_card/stamp_use");
        if (c.fault)
            service().fault(path, QString::fromUtf8(c.fault), 1, 200,
                QStringLiteral(R"({"result":false,"msg":"%1"})").arg(QString::fromUtf8(refusedSave)));
        auto s = open();
        QSignalSpy back(s.get(), &TCounterView::OnWaitBack);
        keys(*s, QStringLiteral("12345678"));
        s->edit_stamp->setText(QStringLiteral("99"));
        if (!c.save)
            click(s->radio_use);
        click(s->btn_confirm_dual);
        // Each outcome shows exactly one message, and the screen stays without OnWaitBack.
        // OP_PopupOpen decides whether the input is reset to "010-" and "1" or kept.
        EXPECT_EQ(presenter().messages(), QStringList { QString::fromUtf8(c.message) });
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(back.count(), 0);
        EXPECT_EQ(
            s->edit_phone->text(), c.popupOpen ? QStringLiteral("010-") : QStringLiteral("010-1234-5678"));
        EXPECT_EQ(s->edit_stamp->text(), c.popupOpen ? QStringLiteral("1") : QStringLiteral("99"));
        EXPECT_EQ(s->saveMode(), c.save) << "clearing keeps the mode";
        // Exactly one request per confirm, with no retry.
        EXPECT_EQ(requestBodies(path).size(), 1);
    }
    const QStringList log = dir.logMessages();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("[TFm_StampShop.UseStamp] err : "));
    })) << "the unreadable reply is logged";

    // With the option on, an accepted save clears too and the screen stays.
    LoginInfo().OP_PopupOpen = true;
    auto s = open();
    keys(*s, QStringLiteral("12345678"));
    click(s->btn_confirm_dual);
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("적립 완료 되었습니다.") });
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-"));
}

TEST_F(StampShopTest, TabletRecordsFillTheScreenLookTheMemberUpAndAreAnswered)
{
    TCustomerInfo record = iconRecord();
    record.phone = QStringLiteral("01098765678"); // no level
    auto s = open(record);
    // A record with a phone binds the screen to the tablet and fills the grouped number. A count
    // of "0" leaves the default "1".
    EXPECT_TRUE(s->is_tablet);
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-9876-5678"));
    EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("1")) << "a count of 0 keeps the box";
    EXPECT_TRUE(s->saveMode());
    // The member lookup runs after opening. The wait ends once the member is in and its age is
    // filled, and a member without a level keeps the "회원등급" caption.
    ASSERT_TRUE(testsupport::waitFor([&] { return s->MemberInfo && !s->cInfo.age.isEmpty(); }));
    EXPECT_EQ(s->level_label->text(), QStringLiteral("회원등급"));
    EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("1"));
    click(s->btn_confirm_dual);
    // Confirm reports the accepted save to the tablet with the screen's count.
    EXPECT_EQ(tablet(1), QStringList { saveOk("01098765678", "1") });

    // Use mode and a count from the tablet; the member's level then sets the count.
    service().reset();
    // saveType false opens in use mode with the tablet's count 5. The lookup then replaces it with
    // the VIP value 2 and sets level_id 12.
    record.phone = QStringLiteral("01012345678"); // VIP: 2 stamps per save
    record.count = QStringLiteral("5");
    record.saveType = false;
    s->show();
    s->MemgerInfo(record);
    EXPECT_FALSE(s->saveMode());
    EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("5"));
    ASSERT_TRUE(testsupport::waitFor([&] { return s->level_label->text() != QStringLiteral("회원등급"); }));
    EXPECT_EQ(s->level_label->text(), QStringLiteral("VIP : 2개"));
    EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("2"));
    EXPECT_EQ(s->cInfo.level_id, QStringLiteral("12"));
    click(s->btn_cancel_dual);
    // Cancel reports the use as cancelled and resets the number.
    EXPECT_EQ(tablet(1), QStringList { cancel("01012345678", false) });
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-"));
    // CLEAR on an empty number reports nothing.
    click(s->btn_cancel_dual);
    // A second cancel on the empty number adds no tablet message within the short wait.
    EXPECT_EQ(tablet().size(), 1);

    // A refused use is reported before its message; an accepted one after.
    const int logStart = int(dir.logMessages().size());
    keys(*s, QStringLiteral("12345678"));
    s->edit_stamp->setText(QStringLiteral("99"));
    // Using 99 is refused and using 3 is accepted, so the tablet receives a cancel and then the OK
    // after the first cancel above.
    click(s->btn_confirm_dual);
    s->edit_stamp->setText(QStringLiteral("3"));
    click(s->btn_confirm_dual);
    EXPECT_EQ(tablet(3).mid(1), (QStringList { cancel("01012345678", false), useOk("01012345678", "3") }));
    QStringList order;
    // Only the report lines and message boxes are kept, each cut to its first two words, to show
    // the order: the cancel report precedes the refusal box, and the success box precedes the OK
    // report.
    for (const QString& line : dir.logMessages().mid(logStart)) {
        if (line.startsWith(QStringLiteral("[scMsg]")) || line.startsWith(QStringLiteral("[MsgBox]")))
            order << line.section(QLatin1Char(' '), 0, 1);
    }
    EXPECT_EQ(order,
        (QStringList { QStringLiteral("[scMsg] WSS_Use_Cancel"), QStringLiteral("[MsgBox] 차감할"),
            QStringLiteral("[MsgBox] 차감"), QStringLiteral("[scMsg] WSS_Use_OK") }));

    // An icon click unbinds the tablet.
    s->show();
    s->MemgerInfo(iconRecord());
    // Opening with the icon record unbinds the tablet.
    EXPECT_FALSE(s->is_tablet);
}

TEST_F(StampShopTest, PickersFollowTheShopLists)
{
    {
        auto s = open();
        // Level list built from the login record at its opening.
        click(s->level_bg);
        // The level list is built at opening from LevelList as "name : value개", two entries at a
        // height of 76.
        ASSERT_TRUE(s->level_list->isVisible());
        ASSERT_EQ(s->level_list->count(), 2);
        EXPECT_EQ(s->level_list->item(1)->text(), QStringLiteral("VIP : 2개"));
        EXPECT_EQ(s->level_list->height(), 76);
        // Opening another face closes it.
        click(s->sex_bg);
        EXPECT_FALSE(s->level_list->isVisible());
        EXPECT_TRUE(s->sex_list->isVisible());
        click(s->level_bg);
        pick(s->level_list, 1);
        EXPECT_EQ(s->level_label->text(), QStringLiteral("VIP : 2개"));
        EXPECT_EQ(s->cInfo.level_id, QStringLiteral("12"));
        // Picking a level sets the caption and level_id, and sets the count to the level's value
        // of 2.
        EXPECT_EQ(s->edit_stamp->text(), QStringLiteral("2"));
        EXPECT_FALSE(s->level_list->isVisible());
        // Age by position.
        click(s->age_bg);
        pick(s->age_list, 4);
        // Age row 4 is the fifth position, age50.
        EXPECT_EQ(s->age_label->text(), QStringLiteral("50대"));
        EXPECT_EQ(s->cInfo.age, QStringLiteral("age50"));
        // Staff list of two opens.
        click(s->staff_bg);
        EXPECT_TRUE(s->staff_list->isVisible());
        // A second click on the staff face closes its list.
        click(s->staff_bg);
        EXPECT_FALSE(s->staff_list->isVisible());
    }
    // One staff entry, no levels: the staff face never opens and shows that
    // entry; the level list opens empty.
    LoginInfo().StaffList = { QStringLiteral("최유나") };
    LoginInfo().LevelList.clear();
    auto s = open();
    // With a single staff entry its face shows that entry and never opens. An empty level list
    // still opens, with no rows.
    EXPECT_EQ(s->staff_Label->text(), QStringLiteral("최유나"));
    click(s->staff_bg);
    EXPECT_FALSE(s->staff_list->isVisible());
    click(s->level_bg);
    EXPECT_TRUE(s->level_list->isVisible());
    EXPECT_EQ(s->level_list->count(), 0);
}

TEST_F(StampShopTest, FreeOptionTextComesFromTheMemoPopup)
{
    auto s = open();
    const auto answer = [](const QString& typed, bool save) {
        // A zero-delay timer runs inside the popup's modal loop once the list click opens it, so
        // the answer must be armed before the click.
        QTimer::singleShot(0, [typed, save] {
            auto* popup = qobject_cast<TFm_Popup*>(QApplication::activeModalWidget());
            ASSERT_NE(popup, nullptr);
            popup->edit_memo_option->setPlainText(typed);
            click(save ? popup->btn_save_option : popup->btn_cancel_option);
        });
    };
    answer(QStringLiteral("  생일 쿠폰  "), true);
    click(s->option_bg);
    pick(s->option_list, 2);
    // The typed text is trimmed and becomes both the caption and option_memo.
    EXPECT_EQ(s->option_label->text(), QStringLiteral("생일 쿠폰"));
    EXPECT_EQ(s->option_memo, QStringLiteral("생일 쿠폰"));

    // The popup opens with the last text; closing it returns to "선택".
    QString seen;
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<TFm_Popup*>(QApplication::activeModalWidget());
        ASSERT_NE(popup, nullptr);
        seen = popup->edit_memo_option->toPlainText();
        click(popup->btn_close_option);
    });
    click(s->option_bg);
    pick(s->option_list, 2);
    EXPECT_EQ(seen, QStringLiteral("생일 쿠폰"));
    // Closing the popup returns the caption to "선택" and clears the list's selection, while
    // option_memo keeps the earlier text.
    EXPECT_EQ(s->option_label->text(), QStringLiteral("선택"));
    EXPECT_EQ(s->option_list->currentRow(), -1);
    EXPECT_EQ(s->option_memo, QStringLiteral("생일 쿠폰"));

    answer(QStringLiteral("   "), true);
    click(s->option_bg);
    pick(s->option_list, 2);
    // A blank text saved through the popup also leaves "선택".
    EXPECT_EQ(s->option_label->text(), QStringLiteral("선택"));
}

TEST_F(StampShopTest, SettingsDialogOutcomes)
{
    auto s = open();
    QSignalSpy logout(s.get(), &TCounterView::OnLogout);
    QSignalSpy useTablet(s.get(), &TCounterView::OnUseTablet);
    // Answers the dialog once it is up: `act` on it.
    const auto whenDialogUp = [&](const std::function<void(TFm_Setting&)>& act) {
        // Armed before the settings click for the same reason: the dialog's modal loop is already
        // running when the timer fires.
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<TFm_Setting*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
        });
    };

    // Saved with the tablet box on: is_tablet follows the option even for a
    // number typed at the counter, and the controller hears OnUseTablet.
    EXPECT_FALSE(s->is_tablet);
    whenDialogUp([](TFm_Setting& d) {
        d.cb_tablet->setChecked(true);
        d.btn_saveClick();
    });
    click(s->btn_setting);
    EXPECT_TRUE(LoginInfo().OP_Tablet);
    EXPECT_TRUE(s->is_tablet);
    // Each save shown raises OnUseTablet, and the screen stays visible.
    EXPECT_EQ(useTablet.count(), 1);
    EXPECT_TRUE(s->isVisible());

    // Closed with the tablet off again.
    whenDialogUp([](TFm_Setting& d) {
        d.cb_tablet->setChecked(false);
        d.btn_saveClick();
    });
    click(s->btn_setting);
    EXPECT_FALSE(s->is_tablet);
    // Saving with the box cleared unbinds the tablet and raises OnUseTablet a second time.
    EXPECT_EQ(useTablet.count(), 2);

    // The log-out question confirmed: the screen hides and raises OnLogout.
    presenter().answer = true;
    whenDialogUp([](TFm_Setting& d) { d.btn_logoutClick(); });
    click(s->btn_setting);
    EXPECT_EQ(logout.count(), 1);
    EXPECT_EQ(useTablet.count(), 2);
    EXPECT_FALSE(s->isVisible());
}

TEST_F(StampShopTest, ExitAndCloseRequestHideTheScreenAndKeepTheInput)
{
    TCustomerInfo record = iconRecord();
    record.phone = QStringLiteral("01055551234");
    auto s = open(record);
    QSignalSpy back(s.get(), &TCounterView::OnWaitBack);
    click(s->btn_exit);
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(back.count(), 1);
    // Exit on a tablet record reports an unfinished save, is_save false, and keeps the typed
    // number.
    EXPECT_EQ(tablet(1), QStringList { cancel("01055551234", true) });
    EXPECT_EQ(s->edit_phone->text(), QStringLiteral("010-5555-1234"));
    // The lookup still reports to the hidden screen (and ends before the test does).
    EXPECT_TRUE(testsupport::waitFor([&] { return s->level_label->text() == QStringLiteral("일반 : 1개"); }));

    // The close request is refused, but the screen still hides and raises OnWaitBack.
    s->show();
    EXPECT_FALSE(s->close()) << "the system close never closes it";
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(back.count(), 2);

    // While the customer display is up the cross does nothing.
    s->show();
    // While Panel_DualPopup is shown, the exit click neither hides the screen nor raises
    // OnWaitBack.
    s->Panel_DualPopup->show();
    click(s->btn_exit);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(back.count(), 2);
}

TEST_F(StampShopTest, LogLinesOfASave)
{
    auto s = open();
    const int start = int(dir.logMessages().size());
    // Keys, "+", the mode radios and the age and level picks write no line of the screen's own.
    // Only the sex face and list clicks, the confirm and SaveStamp do, in that order.
    keys(*s, QStringLiteral("12345678"));
    click(s->btn_plus);
    click(s->radio_use);
    click(s->radio_save);
    click(s->age_bg);
    pick(s->age_list, 0);
    click(s->level_bg);
    pick(s->level_list, 0);
    click(s->sex_bg);
    pick(s->sex_list, 0);
    click(s->btn_confirm_dual);
    QStringList own;
    for (const QString& line : dir.logMessages().mid(start)) {
        if (line.startsWith(QStringLiteral("[TFm_StampShop.")))
            own << line;
    }
    EXPECT_EQ(own,
        (QStringList { QStringLiteral("[TFm_StampShop.sex_bgClick]"),
            QStringLiteral("[TFm_StampShop.sex_listClick]"),
            QStringLiteral("[TFm_StampShop.btn_confirmClick]"),
            QStringLiteral("[TFm_StampShop.SaveStamp]") }));
    // The request itself writes "[POST_Save]", which is outside the screen's own prefix.
    EXPECT_TRUE(dir.logMessages().contains(QStringLiteral("[POST_Save]")));
}

} // namespace
