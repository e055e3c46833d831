// The stamp counter screen driven as the staff drives it (clicks on its keys,
// faces and buttons) against the demo service: keypad, confirm checks, save
// and use with their messages, tablet records and reports, pickers, the
// settings dialog's outcomes, exit, and the log lines it writes.
#include "LoginTestHelpers.h"
#include "support/WidgetInput.h"

#include "support/TabletLink.h"
#include "tablet/TabletGate.h"
#include "ui/BenefitWindow.h"
#include "ui/MemberPanel.h"
#include "ui/MemoPopup.h"
#include "ui/SettingsDialog.h"
#include "ui/StampScreen.h"
#include "ui/skin/Skin.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>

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

// Clicks the centre of a grid cell as a user would. The index is scrolled into view first, because
// visualRect of a row outside the viewport would give a point the viewport never receives.
void clickCell(TMemberPanel* panel, int row, int column)
{
    QTableView* grid = ctl<QTableView>(panel, "grid_member");
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
}

// Runs `act` on the modal popup once it is up.
void whenPopupUp(const std::function<void(TFm_Popup&)>& act)
{
    // The popup is modal, so the click that opens it blocks in the popup's own event loop. A
    // zero-delay timer queued before that click fires inside that loop, when activeModalWidget is
    // already the popup.
    QTimer::singleShot(0, [act] {
        auto* popup = qobject_cast<TFm_Popup*>(QApplication::activeModalWidget());
        // ASSERT_NE inside a lambda only returns from the lambda: with no popup up, the failure is
        // recorded and `act` is skipped.
        ASSERT_NE(popup, nullptr);
        act(*popup);
    });
}

void pick(QListWidget* list, int row)
{
    // Asserting visibility first makes a picker that never opened fail here, rather than as a
    // click on a hidden list.
    ASSERT_TRUE(list->isVisible());
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
}

// Fixture: a logged-in shop 1001 on the demo service, with two staff names and three options, the
// last of which opens the memo popup. It also has two levels written as fields joined by
// "#PUNCH#"; level 12 appears as "VIP : 2개" and gives a count of 2. The tablet link is opened in
// SetUp so that what the screen sends to the tablet can be read back.
class StampShopTest : public DemoBackedTest {
protected:
    void SetUp() override
    {
        DemoBackedTest::SetUp();
        TLoginInfo& li = LoginInfo();
        li.Login = true;
        li.ShopId = QStringLiteral("1001");
        // The token is issued by the demo service for the same shop id, so the screen's requests
        // carry one the service knows.
        li.Token = service().tokenFor(QStringLiteral("1001"));
        li.StaffList = { QStringLiteral("김민지"), QStringLiteral("박서준") };
        li.OptionList = { QStringLiteral("매장"), QStringLiteral("포장"), QStringLiteral("직접입력") };
        li.LevelList = { QStringLiteral("11#PUNCH#일반#PUNCH#1"), QStringLiteral("12#PUNCH#VIP#PUNCH#2") };
        // The tablet channel open, so that the screen's reports reach the service.
        link = std::make_unique<testsupport::TabletLink>(service(), QStringLiteral("1001"));
        // An ASSERT in SetUp ends the test at once when the tablet channel cannot be opened,
        // instead of every tablet check failing later.
        ASSERT_TRUE(link->open());
    }

    // Closes the tablet channel before the fixture goes.
    void TearDown() override { link.reset(); }

    // What the screen sent to the tablet, once `count` messages have arrived.
    QStringList tablet(int count = 0)
    {
        // With `count` 0 the condition is already true, so the call returns what has arrived so
        // far; that is how tests check that nothing was sent. A positive count waits, with the
        // 5000 limit, until that many messages are in.
        testsupport::waitFor([&] { return link->sent().size() >= count; }, count ? 5000 : 200);
        return link->sent();
    }
    // saveOk, useOk and cancel build the exact JSON the tablet should receive. For example,
    // cancel("01012345678", false) gives
    // {"type":"shop_send","phone":"01012345678","is_use":false}.
    static QString saveOk(const char* phone, const char* count)
    {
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
        // The screen is shown and activated before MemgerInfo, as the controller does. The
        // presenter's messages are then cleared, so each test compares only the messages its own
        // clicks produce.
        auto screen = std::make_unique<TFm_StampShop>();
        EXPECT_TRUE(showActive(*screen));
        screen->MemgerInfo(record);
        presenter().clear();
        return screen;
    }

    // Types through the on-screen keypad, one key click per character, so the keypad's formatting
    // and target rules apply just as for a user.
    static void keys(TFm_StampShop& s, const QString& digits)
    {
        for (const QChar c : digits)
            click(key(&s, c.digitValue()));
    }

    std::unique_ptr<testsupport::TabletLink> link;
};

TEST_F(StampShopTest, KeypadFormatsThePhoneAndWritesIntoTheFocusedBox)
{
    auto s = open();
    // A fresh screen starts the phone at the "010-" prefix and the count at 1.
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-"));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("1"));
    // The shown number after each of eight digits. The first dash-split appears with the fourth
    // digit (3-1). At the eighth digit the split moves from 3-4 to 4-4.
    const char* const shown[] = { "010-1", "010-12", "010-123", "010-123-4", "010-123-45", "010-123-456",
        "010-123-4567", "010-1234-5678" };
    for (int d = 1; d <= 8; ++d) {
        click(key(s, d));
        EXPECT_EQ(edit(s, "edit_phone")->text(), QString::fromUtf8(shown[d - 1]));
    }
    click(key(s, 9));
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-1234-5678")) << "a ninth digit is dropped";
    // Backspace drops the last digit and the number is formatted again: "010-1234-5678" loses its
    // 8 and goes back to the 3-4 split.
    click(btn(s, "btn_key_back"));
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-123-4567"));
    // A double click on a key counts twice.
    btn(s, "btn_key_clear")->setFocus(); // keys never take the focus
    EXPECT_EQ(s->keypadTarget(), edit(s, "edit_phone"));

    // Focusing the count box moves the keypad's target there. 2 is appended to "1" to give "12",
    // and the phone box is not touched.
    edit(s, "edit_stamp")->setFocus();
    click(key(s, 2));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("12"));
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-123-4567"));
    click(btn(s, "btn_key_back"));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("1"));
    click(key(s, 5));
    click(btn(s, "btn_key_clear"));
    // Clear on the count box returns the count to 1, not to empty.
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("1")) << "clear on the count box";
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-123-4567"));

    // Clear on the phone box resets the number and the captions, not the
    // staff and not the count.
    edit(s, "edit_stamp")->setText(QStringLiteral("3"));
    edit(s, "edit_phone")->setFocus();
    // A sex is picked first, so that the clear below has a caption and a cInfo.sex value to reset.
    click(btn(s, "sex_bg"));
    pick(lst(s, "sex_list"), 1);
    click(btn(s, "btn_key_clear"));
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-"));
    EXPECT_EQ(lbl(s, "sex_label")->text(), QStringLiteral("성별"));
    EXPECT_TRUE(s->cInfo.sex.isEmpty());
    EXPECT_EQ(lbl(s, "staff_Label")->text(), QStringLiteral("김민지"));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("3"));
    // After clear, the focus stays on the phone box.
    EXPECT_EQ(s->focusWidget(), edit(s, "edit_phone"));
    // The form's CLEAR button resets the count too.
    click(btn(s, "btn_cancel_dual"));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("1"));

    // The keyboard gives digits only; the dashes are the program's.
    QTest::keyClicks(edit(s, "edit_phone"), QStringLiteral("a1-b2"));
    // Only the 1 and the 2 of "a1-b2" are taken; the letters and the typed dash are dropped, and
    // the program adds its own dash after the prefix.
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-12"));
}

TEST_F(StampShopTest, ConfirmRefusesAShortNumberOrNoCountAndSendsNothing)
{
    // Each case gives the keys typed on the phone, the count box's text, the one message expected,
    // and which box should hold the focus after the refusal.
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
    // One screen serves every case. The CLEAR button at the start of each pass resets the phone to
    // "010-" and the count to 1, and the count is then set by hand.
    auto s = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(btn(s, "btn_cancel_dual"));
        // "nine digits" is the prefix plus six keys, one short of the ten a valid number needs.
        // The count cases type seven keys, making a valid ten-digit number, so only the count is
        // refused.
        keys(*s, QString::fromUtf8(c.phoneKeys));
        edit(s, "edit_stamp")->setText(QString::fromUtf8(c.count));
        // The messages are cleared just before confirm, so only confirm's message is compared.
        presenter().clear();
        click(btn(s, "btn_confirm_dual"));
        EXPECT_EQ(presenter().messages(), QStringList { QString::fromUtf8(c.message) });
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(s->focusWidget(), c.countFocused ? edit(s, "edit_stamp") : edit(s, "edit_phone"));
        EXPECT_EQ(edit(s, "edit_stamp")->text(), QString::fromUtf8(c.count)) << "input kept";
    }
    // No case reaches the save request.
    EXPECT_TRUE(requestBodies(QStringLiteral("/api/save")).isEmpty());

    // "−" on 1 leaves 1; "+" on an empty count gives 1.
    edit(s, "edit_stamp")->setText(QStringLiteral("1"));
    click(btn(s, "btn_minus"));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("1"));
    edit(s, "edit_stamp")->clear();
    click(btn(s, "btn_plus"));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("1"));
    // From 1: plus gives 2, plus gives 3, minus gives 2.
    click(btn(s, "btn_plus"));
    click(btn(s, "btn_plus"));
    click(btn(s, "btn_minus"));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("2"));
}

TEST_F(StampShopTest, SaveAndUseSendTheRecordAndEndAtTheIcon)
{
    auto s = open();
    // OnWaitBack is raised each time the screen returns to the waiting icon; the spy counts those
    // returns.
    QSignalSpy back(s.get(), &TCounterView::OnWaitBack);
    // Eight keys make 010-1234-5678, which is sent as 01012345678 without dashes.
    keys(*s, QStringLiteral("12345678"));
    // Plus raises the count to 2, which is the "point" in the save body.
    click(btn(s, "btn_plus"));
    click(btn(s, "staff_bg"));
    // Row 1 of each list is picked. In the body this gives the second staff name, the option text
    // as "memo", and "girl" for sex; age row 2 gives "age30".
    pick(lst(s, "staff_list"), 1);
    click(btn(s, "option_bg"));
    pick(lst(s, "option_list"), 1);
    click(btn(s, "sex_bg"));
    pick(lst(s, "sex_list"), 1);
    click(btn(s, "age_bg"));
    pick(lst(s, "age_list"), 2);
    click(btn(s, "btn_confirm_dual"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("적립 완료 되었습니다.") });
    // level_id is empty because no level was picked. The save body sends "phone" where the use
    // body below sends "member_phone".
    EXPECT_EQ(requestBodies(QStringLiteral("/api/save")),
        QStringList {
            QStringLiteral(R"({"type":"phone","phone":"01012345678","sex":"girl","age":"age30",)"
                           R"("level_id":"","staff":"박서준","memo":"포장","price":"0","point":"2"})") });
    // An accepted save with the pop-up option off hides the screen and returns to the icon once.
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(back.count(), 1);
    EXPECT_TRUE(tablet().isEmpty()) << "a number typed at the counter is not the tablet's";

    // The next showing starts clean, in save mode; the staff choice stays.
    s->show();
    // Shown again and then given the record, in the same order as open().
    s->MemgerInfo(iconRecord());
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-"));
    EXPECT_EQ(lbl(s, "sex_label")->text(), QStringLiteral("성별"));
    EXPECT_EQ(lbl(s, "option_label")->text(), QStringLiteral("선택"));
    EXPECT_EQ(lbl(s, "staff_Label")->text(), QStringLiteral("박서준"));
    presenter().clear();
    keys(*s, QStringLiteral("12345678"));
    // radio_use switches to use mode. The confirm below then posts to the stamp-use path. Sex, age
    // and memo are empty there, because the new showing reset those captions.
    click(btn(s, "radio_use"));
    EXPECT_FALSE(s->saveMode());
    click(btn(s, "btn_confirm_dual"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("차감 완료 되었습니다.") });
    EXPECT_EQ(requestBodies(QStringLiteral("/shop_card/stamp_use")),
        QStringList { QStringLiteral(R"({"type":"phone","member_phone":"01012345678","sex":"","age":"",)"
                                     R"("level_id":"","staff":"박서준","memo":"","point":"1"})") });
    // The second accepted action is the second return to the icon.
    EXPECT_EQ(back.count(), 2);
}

TEST_F(StampShopTest, RefusalsAndFailuresKeepTheInputOrClearWithThePopupOption)
{
    // The refusal text the faulted requests reply with; it is also the expected message in the two
    // save-refused cases.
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
    // The "use refused" cases need no fault: the demo service refuses a use of 99 stamps, and its
    // message gives the member's balance of 12.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The service is reset in each pass, so a fault or a request body from an earlier case
        // cannot leak into this one.
        service().reset();
        // OP_PopupOpen decides what a refusal does to the input. When it is off, the number and
        // the count 99 are kept. When it is on, they go back to "010-" and 1.
        LoginInfo().OP_PopupOpen = c.popupOpen;
        const QString path = c.save ? QStringLiteral("/api/save") : QStringLiteral("/shop_card/stamp_use");
        // Only the request of this case's kind (save or use) is faulted, once, with status 200 and
        // a body of result false plus the refusal text.
        if (c.fault)
            service().fault(path, QString::fromUtf8(c.fault), 1, 200,
                QStringLiteral(R"({"result":false,"msg":"%1"})").arg(QString::fromUtf8(refusedSave)));
        auto s = open();
        QSignalSpy back(s.get(), &TCounterView::OnWaitBack);
        keys(*s, QStringLiteral("12345678"));
        // A count of 99 is used in every case, so the expected count shows whether the input was
        // kept ("99") or reset ("1").
        edit(s, "edit_stamp")->setText(QStringLiteral("99"));
        if (!c.save)
            click(btn(s, "radio_use"));
        click(btn(s, "btn_confirm_dual"));
        EXPECT_EQ(presenter().messages(), QStringList { QString::fromUtf8(c.message) });
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(back.count(), 0);
        EXPECT_EQ(edit(s, "edit_phone")->text(),
            c.popupOpen ? QStringLiteral("010-") : QStringLiteral("010-1234-5678"));
        EXPECT_EQ(edit(s, "edit_stamp")->text(), c.popupOpen ? QStringLiteral("1") : QStringLiteral("99"));
        EXPECT_EQ(s->saveMode(), c.save) << "clearing keeps the mode";
        // Exactly one request reached the path in each case.
        EXPECT_EQ(requestBodies(path).size(), 1);
    }
    // The "malformed" case must leave a log line from UseStamp that starts with "err : ".
    const QStringList log = dir.logMessages();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("[TFm_StampShop.UseStamp] err : "));
    })) << "the unreadable reply is logged";

    // With the option on, an accepted save clears too and the screen stays.
    LoginInfo().OP_PopupOpen = true;
    // Here the screen stays up after an accepted save, unlike the hide seen with the option off in
    // SaveAndUseSendTheRecordAndEndAtTheIcon.
    auto s = open();
    keys(*s, QStringLiteral("12345678"));
    click(btn(s, "btn_confirm_dual"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("적립 완료 되었습니다.") });
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-"));
}

TEST_F(StampShopTest, ATabletRequestArrivingWhileTheSaveBoxIsOpenWaitsForTheRunToEnd)
{
    // Save A from the tablet is confirmed; while its "적립 완료" box is open
    // (a nested event loop), request B arrives as the tablet connection
    // delivers it. The tablet must hear of A, and B must not be lost.
    TCustomerInfo a = iconRecord();
    // A's number differs from B's, so the phone in cInfo shows which record the screen is holding.
    a.phone = QStringLiteral("01098765678");
    auto s = open(a);
    // A record that carries a phone binds the screen to the tablet; the icon record does not.
    ASSERT_TRUE(s->is_tablet);
    // The test waits until A's member lookup has filled the age, so that lookup's reply cannot
    // land while the box is open.
    ASSERT_TRUE(testsupport::waitFor([&] { return s->MemberInfo && !s->cInfo.age.isEmpty(); }));
    TCustomerInfo b = iconRecord();
    b.phone = QStringLiteral("01012345678");
    b.count = QStringLiteral("3");
    bool arrived = false;
    bool changedInsideTheBox = false;
    // onMessage runs when the presenter shows the save's box, that is, inside its nested loop.
    // std::exchange makes only the first message act.
    presenter().onMessage = [&](const QString&) {
        if (std::exchange(arrived, true))
            return;
        // When deferWhileBusy does not take the call, B is applied straight away, as the
        // connection would apply it, and changedInsideTheBox then catches the early change.
        if (!tablet::deferWhileBusy(nullptr, [&] { s->MemgerInfo(b); }))
            s->MemgerInfo(b);
        // Runs the event loop for 200 ms inside the box, giving any early delivery of B the chance
        // to happen where it must not.
        QTest::qWait(200);
        changedInsideTheBox = s->cInfo.phone == b.phone;
    };
    click(btn(s, "btn_confirm_dual"));
    // The hook is removed so that later messages are not intercepted.
    presenter().onMessage = nullptr;
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("적립 완료 되었습니다.") });
    EXPECT_FALSE(changedInsideTheBox);
    // The tablet hears A's save, with A's phone and count 1, and not B's.
    EXPECT_EQ(tablet(1), QStringList { saveOk("01098765678", "1") });
    EXPECT_TRUE(testsupport::waitFor([&] { return s->cInfo.phone == b.phone; }))
        << "B is taken in once the run has ended";
    // B's number is shown in its formatted form.
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-1234-5678"));
    // B's member lookup ends before the screen goes.
    EXPECT_TRUE(testsupport::waitFor([&] { return !s->cInfo.age.isEmpty(); }));
}

TEST_F(StampShopTest, TabletRecordsFillTheScreenLookTheMemberUpAndAreAnswered)
{
    TCustomerInfo record = iconRecord();
    record.phone = QStringLiteral("01098765678"); // no level
    auto s = open(record);
    EXPECT_TRUE(s->is_tablet);
    // The tablet number is shown formatted in the phone box, and the screen opens in save mode.
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-9876-5678"));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("1")) << "a count of 0 keeps the box";
    EXPECT_TRUE(s->saveMode());
    ASSERT_TRUE(testsupport::waitFor([&] { return s->MemberInfo && !s->cInfo.age.isEmpty(); }));
    // The level caption keeps its default text, because this member has no level.
    EXPECT_EQ(lbl(s, "level_label")->text(), QStringLiteral("회원등급"));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("1"));
    click(btn(s, "btn_confirm_dual"));
    // A confirmed save on a tablet record is reported to the tablet.
    EXPECT_EQ(tablet(1), QStringList { saveOk("01098765678", "1") });

    // Use mode and a count from the tablet; the member's level then sets the count.
    service().reset();
    record.phone = QStringLiteral("01012345678"); // VIP: 2 stamps per save
    record.count = QStringLiteral("5");
    // saveType false opens the screen in use mode.
    record.saveType = false;
    s->show();
    s->MemgerInfo(record);
    EXPECT_FALSE(s->saveMode());
    // The count 5 from the tablet shows first. Once the lookup finds the VIP level, the level's 2
    // replaces it.
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("5"));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return lbl(s, "level_label")->text() != QStringLiteral("회원등급"); }));
    EXPECT_EQ(lbl(s, "level_label")->text(), QStringLiteral("VIP : 2개"));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("2"));
    EXPECT_EQ(s->cInfo.level_id, QStringLiteral("12"));
    // CLEAR on a tablet record reports a cancel (is_use false, since the screen is in use mode)
    // and resets the number.
    click(btn(s, "btn_cancel_dual"));
    EXPECT_EQ(tablet(1), QStringList { cancel("01012345678", false) });
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-"));
    // CLEAR on an empty number reports nothing.
    click(btn(s, "btn_cancel_dual"));
    // The second CLEAR, on "010-", adds nothing to the one message already sent.
    EXPECT_EQ(tablet().size(), 1);

    // A refused use is reported before its message; an accepted one after.
    const int logStart = int(dir.logMessages().size());
    keys(*s, QStringLiteral("12345678"));
    edit(s, "edit_stamp")->setText(QStringLiteral("99"));
    click(btn(s, "btn_confirm_dual"));
    edit(s, "edit_stamp")->setText(QStringLiteral("3"));
    click(btn(s, "btn_confirm_dual"));
    // The first message is the earlier cancel. The two that follow come from the refused use of 99
    // and the accepted use of 3.
    EXPECT_EQ(tablet(3).mid(1), (QStringList { cancel("01012345678", false), useOk("01012345678", "3") }));
    // Keeps the first two space-separated fields of each tablet-send and message-box line. For
    // example, "[MsgBox] 차감할 …" is reduced to "[MsgBox] 차감할".
    QStringList order;
    for (const QString& line : dir.logMessages().mid(logStart)) {
        if (line.startsWith(QStringLiteral("[scMsg]")) || line.startsWith(QStringLiteral("[MsgBox]")))
            order << line.section(QLatin1Char(' '), 0, 1);
    }
    // For the refused use, the tablet cancel comes before the box. For the accepted use, the box
    // comes before WSS_Use_OK.
    EXPECT_EQ(order,
        (QStringList { QStringLiteral("[scMsg] WSS_Use_Cancel"), QStringLiteral("[MsgBox] 차감할"),
            QStringLiteral("[MsgBox] 차감"), QStringLiteral("[scMsg] WSS_Use_OK") }));

    // An icon click unbinds the tablet.
    s->show();
    // The icon record has no phone, so showing it clears the tablet binding.
    s->MemgerInfo(iconRecord());
    EXPECT_FALSE(s->is_tablet);
}

TEST_F(StampShopTest, PickersFollowTheShopLists)
{
    {
        // The first screen sits in its own scope, so it is destroyed before the login lists are
        // changed for the second one.
        auto s = open();
        // Level list built from the login record at its opening.
        click(btn(s, "level_bg"));
        ASSERT_TRUE(lst(s, "level_list")->isVisible());
        ASSERT_EQ(lst(s, "level_list")->count(), 2);
        EXPECT_EQ(lst(s, "level_list")->item(1)->text(), QStringLiteral("VIP : 2개"));
        // Two level entries give a list 76 px high.
        EXPECT_EQ(lst(s, "level_list")->height(), 76);
        // Opening another face closes it.
        click(btn(s, "sex_bg"));
        EXPECT_FALSE(lst(s, "level_list")->isVisible());
        EXPECT_TRUE(lst(s, "sex_list")->isVisible());
        click(btn(s, "level_bg"));
        pick(lst(s, "level_list"), 1);
        // Picking VIP sets the caption, sets level_id to 12, and sets the count to the level's 2
        // stamps.
        EXPECT_EQ(lbl(s, "level_label")->text(), QStringLiteral("VIP : 2개"));
        EXPECT_EQ(s->cInfo.level_id, QStringLiteral("12"));
        EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("2"));
        EXPECT_FALSE(lst(s, "level_list")->isVisible());
        // Age by position.
        click(btn(s, "age_bg"));
        pick(lst(s, "age_list"), 4);
        EXPECT_EQ(lbl(s, "age_label")->text(), QStringLiteral("50대"));
        EXPECT_EQ(s->cInfo.age, QStringLiteral("age50"));
        // Staff list of two opens.
        click(btn(s, "staff_bg"));
        EXPECT_TRUE(lst(s, "staff_list")->isVisible());
        // A second click on the same face closes its list.
        click(btn(s, "staff_bg"));
        EXPECT_FALSE(lst(s, "staff_list")->isVisible());
    }
    // One staff entry, no levels: the staff face never opens and shows that
    // entry; the level list opens empty.
    LoginInfo().StaffList = { QStringLiteral("최유나") };
    // Both lists are changed before open(), because the screen reads them when it opens.
    LoginInfo().LevelList.clear();
    auto s = open();
    // With a single staff entry, its name is shown directly.
    EXPECT_EQ(lbl(s, "staff_Label")->text(), QStringLiteral("최유나"));
    click(btn(s, "staff_bg"));
    EXPECT_FALSE(lst(s, "staff_list")->isVisible());
    click(btn(s, "level_bg"));
    EXPECT_TRUE(lst(s, "level_list")->isVisible());
    EXPECT_EQ(lst(s, "level_list")->count(), 0);
}

TEST_F(StampShopTest, FreeOptionTextComesFromTheMemoPopup)
{
    auto s = open();
    // Queues a timer that fills the memo popup once it is modal and then presses save or cancel.
    // It must be called before the click that opens the popup, because that click blocks.
    const auto answer = [](const QString& typed, bool save) {
        QTimer::singleShot(0, [typed, save] {
            auto* popup = qobject_cast<TFm_Popup*>(QApplication::activeModalWidget());
            ASSERT_NE(popup, nullptr);
            testsupport::child<QPlainTextEdit>(popup, "edit_memo_option")->setPlainText(typed);
            click(save ? testsupport::child<TNimboImgButtom>(popup, "btn_save_option")
                       : testsupport::child<TNimboImgButtom>(popup, "btn_cancel_option"));
        });
    };
    answer(QStringLiteral("  생일 쿠폰  "), true);
    click(btn(s, "option_bg"));
    pick(lst(s, "option_list"), 2);
    // The surrounding spaces are trimmed, in both the caption and option_memo.
    EXPECT_EQ(lbl(s, "option_label")->text(), QStringLiteral("생일 쿠폰"));
    EXPECT_EQ(s->option_memo, QStringLiteral("생일 쿠폰"));

    // The popup opens with the last text; closing it returns to "선택".
    QString seen;
    // Records the text the popup opens with, then closes it with the close button rather than
    // save.
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<TFm_Popup*>(QApplication::activeModalWidget());
        ASSERT_NE(popup, nullptr);
        seen = testsupport::child<QPlainTextEdit>(popup, "edit_memo_option")->toPlainText();
        click(testsupport::child<TNimboImgButtom>(popup, "btn_close_option"));
    });
    click(btn(s, "option_bg"));
    pick(lst(s, "option_list"), 2);
    EXPECT_EQ(seen, QStringLiteral("생일 쿠폰"));
    // Closing the popup puts the caption back to "선택" and clears the list's selection, but
    // option_memo keeps the last saved text.
    EXPECT_EQ(lbl(s, "option_label")->text(), QStringLiteral("선택"));
    EXPECT_EQ(lst(s, "option_list")->currentRow(), -1);
    EXPECT_EQ(s->option_memo, QStringLiteral("생일 쿠폰"));

    // A text of only spaces trims to empty, so even a save leaves the caption at "선택".
    answer(QStringLiteral("   "), true);
    click(btn(s, "option_bg"));
    pick(lst(s, "option_list"), 2);
    EXPECT_EQ(lbl(s, "option_label")->text(), QStringLiteral("선택"));
}

TEST_F(StampShopTest, SettingsDialogOutcomes)
{
    auto s = open();
    QSignalSpy logout(s.get(), &TCounterView::OnLogout);
    QSignalSpy useTablet(s.get(), &TCounterView::OnUseTablet);
    // Answers the dialog once it is up: `act` on it.
    const auto whenDialogUp = [&](const std::function<void(TFm_Setting&)>& act) {
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<TFm_Setting*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            act(*dialog);
        });
    };

    // Saved with the tablet box on: is_tablet follows the option even for a
    // number typed at the counter, and the controller hears OnUseTablet.
    EXPECT_FALSE(s->is_tablet);
    // The dialog's save handler is called directly, once the box is checked.
    whenDialogUp([](TFm_Setting& d) {
        testsupport::child<QCheckBox>(&d, "cb_tablet")->setChecked(true);
        d.btn_saveClick();
    });
    click(btn(s, "btn_setting"));
    // Saving writes OP_Tablet into the login record, and is_tablet follows it.
    EXPECT_TRUE(LoginInfo().OP_Tablet);
    EXPECT_TRUE(s->is_tablet);
    EXPECT_EQ(useTablet.count(), 1);
    EXPECT_TRUE(s->isVisible());

    // Closed with the tablet off again.
    whenDialogUp([](TFm_Setting& d) {
        testsupport::child<QCheckBox>(&d, "cb_tablet")->setChecked(false);
        d.btn_saveClick();
    });
    click(btn(s, "btn_setting"));
    EXPECT_FALSE(s->is_tablet);
    // Each save of the dialog raises OnUseTablet, whether the tablet box is checked or not.
    EXPECT_EQ(useTablet.count(), 2);

    // The log-out question confirmed: the screen hides and raises OnLogout.
    presenter().answer = true;
    whenDialogUp([](TFm_Setting& d) { d.btn_logoutClick(); });
    // presenter().answer, set just above, answers yes to the log-out question.
    click(btn(s, "btn_setting"));
    EXPECT_EQ(logout.count(), 1);
    // Logging out raises OnLogout only, not OnUseTablet.
    EXPECT_EQ(useTablet.count(), 2);
    EXPECT_FALSE(s->isVisible());
}

TEST_F(StampShopTest, ExitAndCloseRequestHideTheScreenAndKeepTheInput)
{
    TCustomerInfo record = iconRecord();
    // A phone makes this a tablet record, so the exit reports a cancel, with is_save because the
    // screen is in save mode.
    record.phone = QStringLiteral("01055551234");
    auto s = open(record);
    QSignalSpy back(s.get(), &TCounterView::OnWaitBack);
    click(btn(s, "btn_exit"));
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(tablet(1), QStringList { cancel("01055551234", true) });
    // Exit keeps the input.
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-5555-1234"));
    // The lookup still reports to the hidden screen (and ends before the test does).
    EXPECT_TRUE(
        testsupport::waitFor([&] { return lbl(s, "level_label")->text() == QStringLiteral("일반 : 1개"); }));

    s->show();
    // close() returns false, because the close request is refused. The screen still hides and
    // returns to the icon a second time.
    EXPECT_FALSE(s->close()) << "the system close never closes it";
    EXPECT_FALSE(s->isVisible());
    EXPECT_EQ(back.count(), 2);

    // While the customer display is up the cross does nothing.
    s->show();
    // The customer display is shown directly. While it is up, the exit cross neither hides the
    // screen nor raises OnWaitBack.
    wgt(s, "Panel_DualPopup")->show();
    click(btn(s, "btn_exit"));
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(back.count(), 2);
}

TEST_F(StampShopTest, LogLinesOfASave)
{
    auto s = open();
    // Only log lines written after this index are checked.
    const int start = int(dir.logMessages().size());
    keys(*s, QStringLiteral("12345678"));
    click(btn(s, "btn_plus"));
    // Switching modes and picking an age and a level write none of the screen's own lines; only
    // the sex face and list, the confirm, and SaveStamp do.
    click(btn(s, "radio_use"));
    click(btn(s, "radio_save"));
    click(btn(s, "age_bg"));
    pick(lst(s, "age_list"), 0);
    click(btn(s, "level_bg"));
    pick(lst(s, "level_list"), 0);
    click(btn(s, "sex_bg"));
    pick(lst(s, "sex_list"), 0);
    click(btn(s, "btn_confirm_dual"));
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
    // The save request's own line is exactly "[POST_Save]".
    EXPECT_TRUE(dir.logMessages().contains(QStringLiteral("[POST_Save]")));
}

// ---- Member panel ---------------------------------------------------------------

TEST_F(StampShopTest, MemberSearchRefusesShortTextsAndCountsWhatItFinds)
{
    auto s = open();
    TMemberPanel* panel = ctl<TMemberPanel>(s, "Panel_Member");
    ASSERT_NE(panel, nullptr);
    // The member button opens the panel and puts the focus in the search box, which then becomes
    // the keypad's target.
    click(btn(s, "btn_member"));
    EXPECT_TRUE(wgt(s, "Panel_Member")->isVisible());
    EXPECT_EQ(s->focusWidget(), edit(s, "edit_findmember"));
    // The panel and grid geometries are fixed within the screen.
    EXPECT_EQ(wgt(s, "Panel_Member")->geometry(), QRect(89, 68, 366, 413));
    EXPECT_EQ(ctl<QTableView>(panel, "grid_member")->geometry(), QRect(14, 148, 342, 237));
    EXPECT_EQ(ctl<QTableView>(panel, "grid_member")->model()->headerData(4, Qt::Horizontal).toString(),
        QStringLiteral("적립/\n차감"));

    // Three characters are refused and nothing is sent.
    keys(*s, QStringLiteral("123"));
    EXPECT_EQ(edit(s, "edit_findmember")->text(), QStringLiteral("123"))
        << "the keypad types into the search box";
    // Three characters are refused before any request is made to the search path.
    click(btn(panel, "btn_search"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("검색 할 번호를 정확히 입력하세요.") });
    EXPECT_TRUE(requestBodies(QStringLiteral("/v2/gql")).isEmpty());

    // No member: "총 : 0" and the message over an empty grid.
    presenter().clear();
    edit(s, "edit_findmember")->setText(QStringLiteral("0000"));
    // Return in the search box searches just as the button does.
    QTest::keyClick(edit(s, "edit_findmember"), Qt::Key_Return);
    EXPECT_EQ(lbl(panel, "lb_findcount")->text(), QStringLiteral("총 : 0"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("검색 결과가 없습니다.") });
    // A search that finds nothing leaves one empty row, not zero rows.
    EXPECT_EQ(panel->rowCount(), 1);
    EXPECT_TRUE(panel->cell(0, 0).isEmpty());

    // A whole number searches too (only the length counts).
    presenter().clear();
    // A full 11-digit number is accepted, and it is carried in the request body.
    edit(s, "edit_findmember")->setText(QStringLiteral("01012345678"));
    click(btn(panel, "btn_search"));
    EXPECT_EQ(lbl(panel, "lb_findcount")->text(), QStringLiteral("총 : 1"));
    EXPECT_TRUE(presenter().messages().isEmpty());
    EXPECT_TRUE(requestBodies(QStringLiteral("/v2/gql")).last().contains(QStringLiteral("01012345678")));

    // Three members: six rows, member and memo rows in pairs.
    service().control(QStringLiteral("POST"), QStringLiteral("/control/members"),
        { { "shop_id", "1001" }, { "count", 3 }, { "suffix", "4321" } });
    // Clear acts on the search box, which is the keypad's target while the panel is up.
    click(btn(s, "btn_key_clear"));
    keys(*s, QStringLiteral("4321"));
    click(btn(panel, "btn_search"));
    EXPECT_EQ(lbl(panel, "lb_findcount")->text(), QStringLiteral("총 : 3"));
    // Each member takes a member row and the memo row below it, so three members make six rows.
    EXPECT_EQ(panel->rowCount(), 6);
    // Column indices come from the panel's layout. Each memo row holds "memo" in the phone column
    // and repeats its member's id, and its first cell spans five columns.
    const memberpanel::Layout& l = panel->layout();
    for (int row = 0; row < 6; row += 2) {
        EXPECT_TRUE(panel->cell(row, 0).endsWith(QStringLiteral("-4321"))) << row;
        EXPECT_EQ(panel->cell(row + 1, l.phoneColumn), QStringLiteral("memo"));
        EXPECT_EQ(panel->cell(row + 1, l.idColumn), panel->cell(row, l.idColumn));
        EXPECT_EQ(ctl<QTableView>(panel, "grid_member")->columnSpan(row + 1, 0), 5);
    }
    // Columns 6 and 7 exist in the model but are hidden.
    EXPECT_TRUE(ctl<QTableView>(panel, "grid_member")->isColumnHidden(6));
    EXPECT_TRUE(ctl<QTableView>(panel, "grid_member")->isColumnHidden(7));
}

TEST_F(StampShopTest, MemberRowsShowLevelsCardsAndTallMemoRows)
{
    auto s = open();
    TMemberPanel* panel = ctl<TMemberPanel>(s, "Panel_Member");
    click(btn(s, "btn_member"));
    edit(s, "edit_findmember")->setText(QStringLiteral("5678"));
    click(btn(panel, "btn_search"));
    ASSERT_EQ(panel->rowCount(), 4);
    // 010-1234-5678: VIP, authenticated, benefits; 010-9876-5678: no level, 73-character memo.
    EXPECT_EQ(panel->cell(0, 0), QStringLiteral("O / \r010-1234-5678"));
    EXPECT_EQ(panel->cell(0, 1), QStringLiteral("VIP"));
    EXPECT_EQ(panel->cell(0, 5), QStringLiteral("-"));
    EXPECT_EQ(panel->cell(2, 0), QStringLiteral("X / \r010-9876-5678"));
    EXPECT_EQ(panel->cell(2, 1), QStringLiteral("-"));
    // The card cell shows two numbers with a slash, such as "3/10"; a member without a card gets a
    // bare "/".
    EXPECT_EQ(panel->cell(2, 2), QStringLiteral("3/10"));
    EXPECT_TRUE(panel->cell(2, 5).isEmpty()) << "no usable benefit";
    // Rows are 32 px high, but the 73-character memo makes its row 48.
    EXPECT_EQ(panel->rowHeight(0), 32);
    EXPECT_EQ(panel->rowHeight(1), 32);
    EXPECT_EQ(panel->rowHeight(3), 48);

    edit(s, "edit_findmember")->setText(QStringLiteral("1234"));
    click(btn(panel, "btn_search"));
    EXPECT_EQ(panel->cell(0, 2), QStringLiteral("/")) << "no card yet";

    // The grid is emptied at the next showing, with the search box.
    s->hide();
    s->show();
    // Hiding and showing the screen empties the grid to one row, clears the search box and hides
    // the panel.
    EXPECT_EQ(panel->rowCount(), 1);
    EXPECT_TRUE(edit(s, "edit_findmember")->text().isEmpty());
    EXPECT_FALSE(wgt(s, "Panel_Member")->isVisible());
}

TEST_F(StampShopTest, PickingAMemberStartsASaveForIt)
{
    auto s = open();
    TMemberPanel* panel = ctl<TMemberPanel>(s, "Panel_Member");
    click(btn(s, "btn_member"));
    keys(*s, QStringLiteral("5678"));
    click(btn(panel, "btn_search"));
    edit(s, "edit_stamp")->setText(QStringLiteral("7"));
    // Column 4 of member row 0 starts a save for that member. The panel closes and the save/use
    // button goes down. The number is filled in, the count 7 resets to 1, and the focus goes to
    // the phone box. The screen is not bound to the tablet.
    clickCell(panel, 0, 4);
    EXPECT_FALSE(wgt(s, "Panel_Member")->isVisible());
    EXPECT_TRUE(btn(s, "btn_saveuse")->down());
    EXPECT_EQ(edit(s, "edit_phone")->text(), QStringLiteral("010-1234-5678"));
    EXPECT_EQ(edit(s, "edit_stamp")->text(), QStringLiteral("1"));
    EXPECT_EQ(s->focusWidget(), edit(s, "edit_phone"));
    EXPECT_FALSE(s->is_tablet);
    // Once the lookup returns, the VIP level sets the count to 2.
    ASSERT_TRUE(testsupport::waitFor([&] { return edit(s, "edit_stamp")->text() == QStringLiteral("2"); }))
        << "the VIP level's stamps after the lookup";
    EXPECT_EQ(lbl(s, "level_label")->text(), QStringLiteral("VIP : 2개"));
}

TEST_F(StampShopTest, HistoryAndMemoEditFromTheGrid)
{
    auto s = open();
    TMemberPanel* panel = ctl<TMemberPanel>(s, "Panel_Member");
    click(btn(s, "btn_member"));
    edit(s, "edit_findmember")->setText(QStringLiteral("5678"));
    click(btn(panel, "btn_search"));

    // The total-saves cell opens the history.
    int rows = 0;
    // Queued before the click because the history popup blocks. It checks and closes the popup
    // from inside its loop.
    whenPopupUp([&](TFm_Popup& p) {
        rows = testsupport::child<QTableWidget>(&p, "grid_memlog")->rowCount();
        EXPECT_TRUE(testsupport::child<QWidget>(&p, "Panel_Log")->isVisible());
        p.btn_closeClick();
    });
    // Column 3 of a member row is the total-saves cell, which opens the history. The request names
    // the member's id.
    clickCell(panel, 0, 3);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(requestBodies(QStringLiteral("/shop_card/log")),
        QStringList { QStringLiteral(R"({"member_id":"70001"})") });

    // A member without history yet: the empty grid, no message.
    service().fault(QStringLiteral("/shop_card/log"), QStringLiteral("status"), 1, 200,
        QStringLiteral(R"({"result":true,"list":[]})"));
    // The log path is faulted to reply with an empty list for the next member.
    presenter().clear();
    bool shown = false;
    whenPopupUp([&](TFm_Popup& p) {
        shown = testsupport::child<QWidget>(&p, "Panel_Log")->isVisible();
        rows = testsupport::child<QTableWidget>(&p, "grid_memlog")->rowCount();
        p.btn_closeClick();
    });
    clickCell(panel, 2, 3);
    EXPECT_TRUE(shown);
    // An empty history still shows one empty row and raises no message.
    EXPECT_EQ(rows, 1);
    EXPECT_TRUE(presenter().messages().isEmpty())
        << presenter().messages().join(QLatin1Char('|')).toStdString();

    // A 60-character memo saved: the message, the body, a 48 px row.
    const QString memo = QString(60, QChar(u'메'));
    QString opened;
    // The popup opens with the stored memo. The text typed with padding is saved trimmed, so the
    // body and the cell hold the 60-character memo alone.
    whenPopupUp([&](TFm_Popup& p) {
        opened = testsupport::child<QPlainTextEdit>(&p, "edit_memo_member")->toPlainText();
        testsupport::child<QPlainTextEdit>(&p, "edit_memo_member")
            ->setPlainText(QStringLiteral("  ") + memo + QStringLiteral("  "));
        click(testsupport::child<TNimboImgButtom>(&p, "btn_save_member"));
    });
    // Column 5 of a memo row opens the memo edit.
    clickCell(panel, 1, 5);
    EXPECT_EQ(opened, QStringLiteral("라떼는 오트밀크로"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("저장되었습니다.") });
    EXPECT_EQ(requestBodies(QStringLiteral("/shop/add_memo")),
        QStringList { QStringLiteral(R"({"member_id":"70001","memo":"%1"})").arg(memo) });
    EXPECT_EQ(panel->cell(1, 0), memo);
    EXPECT_EQ(panel->rowHeight(1), 48);

    // Refused and failed saves keep the row.
    struct Case {
        const char* fault;
        const char* message;
    } cases[] = { { "status", "메모는 100자 이내로 입력하세요." },
        { "empty", "오류가 발생했습니다. 인터넷 연결을 확인 후 다시 시도하세요." } };
    // A refusal shows the service's own text and a missing reply shows the connection message.
    // Either way the row keeps the memo saved before.
    for (const Case& c : cases) {
        presenter().clear();
        service().fault(QStringLiteral("/shop/add_memo"), QString::fromUtf8(c.fault), 1, 200,
            QStringLiteral(R"({"result":false,"msg":"%1"})").arg(QString::fromUtf8(c.message)));
        whenPopupUp([](TFm_Popup& p) {
            testsupport::child<QPlainTextEdit>(&p, "edit_memo_member")->setPlainText(QStringLiteral("짧게"));
            click(testsupport::child<TNimboImgButtom>(&p, "btn_save_member"));
        });
        clickCell(panel, 1, 5);
        EXPECT_EQ(presenter().messages(), QStringList { QString::fromUtf8(c.message) });
        EXPECT_EQ(panel->cell(1, 0), memo);
    }
    // A click on the merged memo cell does nothing.
    presenter().clear();
    // Column 0 of a memo row is the merged memo cell; clicking it opens nothing and raises no
    // message.
    clickCell(panel, 1, 0);
    EXPECT_TRUE(presenter().messages().isEmpty());
}

TEST_F(StampShopTest, SearchAnswersThatCannotBeShown)
{
    auto s = open();
    TMemberPanel* panel = ctl<TMemberPanel>(s, "Panel_Member");
    click(btn(s, "btn_member"));
    edit(s, "edit_findmember")->setText(QStringLiteral("5678"));
    struct Case {
        const char* kind;
        const char* body;
        const char* message;
    } cases[] = {
        { "empty", "", "오류가 발생했습니다. 인터넷 연결을 확인 후 다시 시도하세요." },
        { "status", R"({"data":{"shopMemberList":{"edges":[{"node":{"phone":"01012345678"}}]}}})",
            "오류가 발생했습니다. 잠시 후 다시 시도하세요." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        presenter().clear();
        // An empty answer is asked once more.
        service().fault(
            QStringLiteral("/v2/gql"), QString::fromUtf8(c.kind), 2, 200, QString::fromUtf8(c.body));
        click(btn(panel, "btn_search"));
        EXPECT_EQ(presenter().messages().value(0), QString::fromUtf8(c.message));
        EXPECT_EQ(panel->rowCount(), 1);
        // The count label is left without a number when the answer cannot be shown.
        EXPECT_EQ(lbl(panel, "lb_findcount")->text(), QStringLiteral("총 : "));
    }
}

TEST(MemberPanelPoint, PointColumnsStandalone)
{
    // The point layout is built into a standalone panel with no parent, so its grid can be checked
    // without any screen.
    const memberpanel::Layout& l = memberpanel::PointLayout();
    TMemberPanel panel(l, skin::gridBitmap(QStringLiteral("save_btn")), QPixmap(),
        skin::gridBitmap(QStringLiteral("point_edit_btn")), nullptr);
    // One member with a card balance of 1500 and one with no card and a memo 63 characters long.
    const nlohmann::json edges = nlohmann::json::parse(R"([
        {"node":{"memberAuth":"1","member":{"dbid":"70101"},"phone":"01012345678","isBenefit":false,
          "lastCard":{"count":1500,"card":{"count":0}},"totalSave":"1850","memo":"생일 12월 24일","level":"골드"}},
        {"node":{"memberAuth":"0","member":{"dbid":"70102"},"phone":"01022223333","isBenefit":false,
          "lastCard":null,"totalSave":"300","memo":"식빵은 항상 얇게 썰어서 포장해 주세요. 견과류 알레르기가 있으니 호두가 들어간 빵은 권하지 마세요. 감사합니다.","level":null}}])");
    panel.fillMembers(memberpanel::ReadMembers(edges, l));
    // The point grid is 340 wide. Its four visible columns take the layout's widths, and columns 4
    // and 5 are hidden.
    EXPECT_EQ(ctl<QTableView>(&panel, "grid_member")->width(), 340);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(ctl<QTableView>(&panel, "grid_member")->columnWidth(c), l.widths.at(c));
    EXPECT_TRUE(ctl<QTableView>(&panel, "grid_member")->isColumnHidden(4));
    EXPECT_TRUE(ctl<QTableView>(&panel, "grid_member")->isColumnHidden(5));
    EXPECT_EQ(panel.rowCount(), 4);
    // The point column shows lastCard.count; with no card it shows "/".
    EXPECT_EQ(panel.cell(0, 2), QStringLiteral("1500"));
    EXPECT_EQ(panel.cell(2, 2), QStringLiteral("/"));
    // Here the memo marker sits in column 4, and the memo cell spans three columns.
    EXPECT_EQ(panel.cell(1, 4), QStringLiteral("memo"));
    EXPECT_EQ(ctl<QTableView>(&panel, "grid_member")->columnSpan(1, 0), 3);
    EXPECT_EQ(panel.rowHeight(1), 32);
    EXPECT_EQ(panel.rowHeight(3), 48) << "a 63-character memo passes the point screen's 56";
    EXPECT_EQ(ctl<QTableView>(&panel, "grid_member")->model()->headerData(2, Qt::Horizontal).toString(),
        QStringLiteral("현재 포인트"));
    // cellClicked carries the row and then the column. A click on row 2, column 2 gives (2, 2).
    QSignalSpy clicks(&panel, &TMemberPanel::cellClicked);
    panel.show();
    clickCell(&panel, 2, 2);
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 2);
    EXPECT_EQ(clicks.at(0).at(1).toInt(), 2);
}

TEST(MemberPanelGrid, PhoneCellsShowTheAppMarkOverTheWholeNumber)
{
    const nlohmann::json edges = nlohmann::json::parse(R"([
        {"node":{"memberAuth":"0","member":{"dbid":"70201"},"phone":"01000004321","isBenefit":false,
          "lastCard":null,"totalSave":"1","memo":"","level":null}}])");
    const struct {
        const char* screen;
        const memberpanel::Layout& layout;
    } cases[] = { { "stamp", memberpanel::StampLayout() }, { "point", memberpanel::PointLayout() } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        // Built for each layout, with the app-mark case "X" on a short number.
        TMemberPanel panel(
            c.layout, skin::gridBitmap(QStringLiteral("save_btn")), QPixmap(), QPixmap(), nullptr);
        panel.fillMembers(memberpanel::ReadMembers(edges, c.layout));
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        QTableView* grid = ctl<QTableView>(&panel, "grid_member");
        const QImage image = grid->viewport()->grab().toImage();
        // Without the line under the cell.
        const QRect cell = grid->visualRect(grid->model()->index(0, 0)).adjusted(0, 0, 0, -1);
        // inkIn gives the number of separate lines of ink and their bounding box within the cell.
        const testsupport::Ink ink = testsupport::inkIn(image, cell);
        // The mark sits on its own line above the number, and both lines stay inside the cell on
        // either side.
        EXPECT_EQ(ink.lines, 2) << "\"X / \" over the number";
        EXPECT_GT(ink.box.left(), cell.left()) << "cut on the left";
        EXPECT_LT(ink.box.right(), cell.right()) << "cut on the right";
    }
}

// ---- Benefit panel and benefit window ---------------------------------------------

TEST_F(StampShopTest, BenefitPanelOneBenefitPerCardThenRedeems)
{
    auto s = open();
    TMemberPanel* panel = ctl<TMemberPanel>(s, "Panel_Member");
    click(btn(s, "btn_member"));
    edit(s, "edit_findmember")->setText(QStringLiteral("5678"));
    click(btn(panel, "btn_search"));
    // Column 5 of a member row opens the benefit panel. The blocker covers the screen and the
    // member panel is disabled.
    clickCell(panel, 0, 5);
    ASSERT_TRUE(wgt(s, "Panel_Benefit")->isVisible());
    EXPECT_TRUE(btn(s, "block_img")->isVisible());
    EXPECT_FALSE(wgt(s, "Panel_Member")->isEnabled());
    EXPECT_EQ(lbl(s, "lb_phone_stampuse")->text(), QStringLiteral("(010-1234-5678)"));
    // Three lines from two cards are listed, and the first is checked at the start.
    ASSERT_EQ(lst(s, "cb_stampuse")->count(), 3);
    EXPECT_EQ(lst(s, "cb_stampuse")->item(0)->text(), QStringLiteral("(카드1) 아메리카노 1잔"));
    EXPECT_EQ(lst(s, "cb_stampuse")->item(1)->text(), QStringLiteral("(카드1) 쿠키 1개"));
    EXPECT_EQ(lst(s, "cb_stampuse")->item(2)->text(), QStringLiteral("(카드2) 조각 케이크"));
    EXPECT_EQ(lst(s, "cb_stampuse")->item(0)->checkState(), Qt::Checked);
    // Each entry is card_no|member_card_id|count, matching the line in the same position;
    // "501|9001|10" is card 1's first line.
    EXPECT_EQ(s->stamp_benefit_list(),
        (QStringList {
            QStringLiteral("501|9001|10"), QStringLiteral("501|9001|5"), QStringLiteral("502|9002|6") }));
    // The blocker swallows clicks outside the panel.
    EXPECT_EQ(s->childAt(600, 300), btn(s, "block_img"));

    // Both card-1 lines: refused before anything is sent.
    lst(s, "cb_stampuse")->item(1)->setCheckState(Qt::Checked);
    // Two lines of the same card are refused on the spot, before any redemption request is sent.
    presenter().clear();
    click(btn(s, "btn_stampuse"));
    EXPECT_EQ(
        presenter().messages(), QStringList { QStringLiteral("카드당 하나의 혜택만 사용 가능합니다.") });
    EXPECT_TRUE(requestBodies(QStringLiteral("/shop_card/use_benefit")).isEmpty());

    // One line of each card: two requests, one message, the grid searched again.
    lst(s, "cb_stampuse")->item(1)->setCheckState(Qt::Unchecked);
    lst(s, "cb_stampuse")->item(2)->setCheckState(Qt::Checked);
    presenter().clear();
    click(btn(s, "btn_stampuse"));
    // One message covers both redemptions, listing each name on its own line.
    EXPECT_EQ(presenter().messages(),
        QStringList { QStringLiteral(
            "혜택 2개 사용 처리하였습니다.\r\n- (카드1) 아메리카노 1잔\r\n- (카드2) 조각 케이크") });
    // Each body carries the phone as " 01012345678", with a leading space, together with that
    // line's card fields.
    EXPECT_EQ(requestBodies(QStringLiteral("/shop_card/use_benefit")),
        (QStringList {
            QStringLiteral(
                R"({"phone":" 01012345678","card_no":"501","member_card_id":"9001","count":"10"})"),
            QStringLiteral(
                R"({"phone":" 01012345678","card_no":"502","member_card_id":"9002","count":"6"})") }));
    EXPECT_FALSE(wgt(s, "Panel_Benefit")->isVisible());
    EXPECT_FALSE(btn(s, "block_img")->isVisible());
    EXPECT_TRUE(wgt(s, "Panel_Member")->isEnabled());
    EXPECT_TRUE(s->stamp_benefit_list().isEmpty());
    // The balances are read by the repeated search: card 0 now reads 2/10 and has no usable
    // benefit left.
    EXPECT_EQ(panel->cell(0, 2), QStringLiteral("2/10")) << "balances read again";
    EXPECT_TRUE(panel->cell(0, 5).isEmpty()) << "no usable benefit left";

    // No benefit left, or no answer: a message and no panel.
    struct Case {
        const char* fault;
        const char* message;
    } cases[] = { { nullptr, "사용 가능한 혜택이 없습니다." },
        { "empty", "오류가 발생했습니다. 인터넷 연결을 확인 후 다시 시도하세요." },
        { "status", "회원 정보가 없습니다." } };
    // StampUse opens the panel directly for a number. After the redemption the demo service has no
    // benefit left. An empty reply gives the connection message, and a status fault shows the
    // service's text.
    for (const Case& c : cases) {
        presenter().clear();
        if (c.fault)
            service().fault(QStringLiteral("/open/member/card/benefit"), QString::fromUtf8(c.fault), 1, 200,
                QStringLiteral(R"({"result":false,"msg":"회원 정보가 없습니다."})"));
        s->StampUse(QStringLiteral("01012345678"));
        EXPECT_EQ(presenter().messages(), QStringList { QString::fromUtf8(c.message) });
        EXPECT_FALSE(wgt(s, "Panel_Benefit")->isVisible());
    }
}

TEST_F(StampShopTest, BenefitPanelStopsAtAMissingAnswerAndCloses)
{
    auto s = open();
    click(btn(s, "btn_member"));
    edit(s, "edit_findmember")->setText(QStringLiteral("5678"));
    s->StampUse(QStringLiteral("01012345678"));
    ASSERT_TRUE(wgt(s, "Panel_Benefit")->isVisible());
    lst(s, "cb_stampuse")->item(2)->setCheckState(Qt::Checked);
    service().fault(QStringLiteral("/shop_card/use_benefit"), QStringLiteral("empty"));
    presenter().clear();
    click(btn(s, "btn_stampuse"));
    EXPECT_EQ(presenter().messages(),
        QStringList { QStringLiteral("오류가 발생했습니다. 인터넷 연결을 확인 후 다시 시도하세요.") });
    // The first request fails, so the second line is never sent.
    EXPECT_EQ(requestBodies(QStringLiteral("/shop_card/use_benefit")).size(), 1) << "stops at the first";
    EXPECT_TRUE(wgt(s, "Panel_Benefit")->isVisible()) << "the panel stays";

    // The cross closes it and gives the search box the focus.
    click(btn(s, "btn_stampuseclose"));
    // The cross hides the panel and the blocker and empties the phone label.
    EXPECT_FALSE(wgt(s, "Panel_Benefit")->isVisible());
    EXPECT_FALSE(btn(s, "block_img")->isVisible());
    EXPECT_TRUE(lbl(s, "lb_phone_stampuse")->text().isEmpty());
    EXPECT_EQ(s->focusWidget(), edit(s, "edit_findmember"));
}

class BenefitWindowTest : public StampShopTest {
protected:
    // Builds a TBenefitList from card, member card, name and count, in that order.
    static TBenefitList benefit(const char* card, const char* memcard, const char* name, const char* count)
    {
        return { QString::fromUtf8(card), QString::fromUtf8(memcard), QString::fromUtf8(name),
            QString::fromUtf8(count) };
    }
    // Shows the window for 01012345678 with the given list.
    std::unique_ptr<TFm_BenefitUse> show(const QVector<TBenefitList>& list)
    {
        auto w = std::make_unique<TFm_BenefitUse>();
        TCustomerInfo c = iconRecord();
        c.phone = QStringLiteral("01012345678");
        c.benefit_list = list;
        w->setCustomerInfo(c);
        w->show();
        return w;
    }
};

TEST_F(BenefitWindowTest, ARefusedBenefitIsCancelledTheOthersConfirmedOnce)
{
    // Cookie (5 of 12), then the Americano needs 10 of the 7 left, then the cake.
    auto w = show({ benefit("501", "9001", "쿠키 1개", "5"), benefit("501", "9001", "아메리카노 1잔", "10"),
        benefit("502", "9002", "조각 케이크", "6") });
    EXPECT_EQ(testsupport::child<QLabel>(w.get(), "lb_phone")->text(), QStringLiteral("010-1234-5678"));
    // With three entries the list sits at y 105 and is 84 high; with one, at y 148 and 28 high.
    EXPECT_EQ(testsupport::child<QListWidget>(w.get(), "stampuse_list")->geometry(), QRect(15, 105, 310, 84));
    click(testsupport::child<TNimboImgButtom>(w.get(), "btn_confirm"));
    // The tablet hears the cancel for the refused Americano, then one use: point 11 is 5 + 6, and
    // the name is the first redeemed name plus "외 1개".
    EXPECT_EQ(tablet(2),
        (QStringList { cancel("01012345678", false),
            QStringLiteral(
                R"({"type":"shop_send","phone":"01012345678","point":"11","name":"쿠키 1개 외 1개","is_use":true})") }));
    const QStringList messages = presenter().messages();
    ASSERT_EQ(messages.size(), 2);
    // The first message ends with the refused name; the second lists the two that were redeemed.
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("\r\n- 아메리카노 1잔")));
    EXPECT_EQ(messages[1], QStringLiteral("혜택 2개 사용 처리하였습니다.\r\n- 쿠키 1개\r\n- 조각 케이크"));
    EXPECT_FALSE(w->isVisible());
}

TEST_F(BenefitWindowTest, PlacesItsListCutsNamesAndCancels)
{
    auto w = show({ benefit("502", "9002", "시즌 한정 딸기 생크림 케이크 두 조각 세트", "6") });
    EXPECT_EQ(testsupport::child<QListWidget>(w.get(), "stampuse_list")->geometry(), QRect(15, 148, 310, 28));
    // A long benefit name is cut to 22 characters in the list.
    EXPECT_EQ(testsupport::child<QListWidget>(w.get(), "stampuse_list")->item(0)->text().size(), 22);
    // Exit raises the cancel message, hides the window and tells the tablet, without any
    // redemption request.
    click(testsupport::child<TNimboImgButtom>(w.get(), "btn_exit"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("혜택 사용이 취소되었습니다.") });
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(tablet(1), QStringList { cancel("01012345678", false) });
    EXPECT_TRUE(requestBodies(QStringLiteral("/shop_card/use_benefit")).isEmpty());

    // No answer: the message, the window stays and the tablet hears nothing more.
    w->show();
    presenter().clear();
    service().fault(QStringLiteral("/shop_card/use_benefit"), QStringLiteral("empty"));
    click(testsupport::child<TNimboImgButtom>(w.get(), "btn_confirm"));
    EXPECT_EQ(presenter().messages(),
        QStringList { QStringLiteral("오류가 발생했습니다. 인터넷 연결을 확인 후 다시 시도하세요.") });
    EXPECT_TRUE(w->isVisible());
    // The tablet still has only the earlier cancel.
    EXPECT_EQ(tablet().size(), 1);
}

TEST_F(BenefitWindowTest, ARequestArrivingWhileUpRefillsTheWindowAndIsWhatConfirmRedeems)
{
    auto w
        = show({ benefit("501", "9001", "쿠키 1개", "5"), benefit("501", "9001", "아메리카노 1잔", "10") });
    ASSERT_TRUE(w->isVisible());
    // The controller hands each request over, then shows the window (already up).
    TCustomerInfo second = iconRecord();
    second.phone = QStringLiteral("01098765678");
    second.benefit_list = { benefit("502", "9002", "조각 케이크", "6") };
    // setCustomerInfo on a window that is already up replaces the phone and the list; the show
    // that follows only re-shows it.
    w->setCustomerInfo(second);
    w->show();
    EXPECT_EQ(testsupport::child<QLabel>(w.get(), "lb_phone")->text(), QStringLiteral("010-9876-5678"));
    ASSERT_EQ(testsupport::child<QListWidget>(w.get(), "stampuse_list")->count(), 1);
    EXPECT_EQ(testsupport::child<QListWidget>(w.get(), "stampuse_list")->item(0)->text(),
        QStringLiteral("조각 케이크"));
    EXPECT_EQ(testsupport::child<QListWidget>(w.get(), "stampuse_list")->geometry(), QRect(15, 148, 310, 28));
    click(testsupport::child<TNimboImgButtom>(w.get(), "btn_confirm"));
    const QStringList sent = requestBodies(QStringLiteral("/shop_card/use_benefit"));
    ASSERT_EQ(sent.size(), 1);
    // Confirm redeems the second request's card, 9002, and nothing of the first.
    EXPECT_TRUE(sent[0].contains(QStringLiteral(R"("member_card_id":"9002")"))) << sent[0].toStdString();
}

TEST_F(BenefitWindowTest, ARequestArrivingDuringTheRedemptionsBoxWaitsUntilItHasEnded)
{
    // A second request with an empty list arrives while the redemption's
    // box is open (a nested event loop), as the tablet connection delivers
    // it: it used to replace the record (and the list) the redemption was
    // reading.
    auto w
        = show({ benefit("501", "9001", "쿠키 1개", "5"), benefit("501", "9001", "아메리카노 1잔", "10") });
    TCustomerInfo second = iconRecord();
    second.phone = QStringLiteral("01098765678");
    bool arrived = false;
    bool changedInsideTheBox = false;
    // Runs inside the first redemption's box, handing over the second record just as
    // SaveAndUseSendTheRecordAndEndAtTheIcon's neighbour test does for the stamp screen.
    presenter().onMessage = [&](const QString&) {
        if (std::exchange(arrived, true))
            return;
        if (!tablet::deferWhileBusy(nullptr, [&] { w->setCustomerInfo(second); }))
            w->setCustomerInfo(second);
        QTest::qWait(200);
        changedInsideTheBox
            = testsupport::child<QLabel>(w.get(), "lb_phone")->text() == QStringLiteral("010-9876-5678");
    };
    click(testsupport::child<TNimboImgButtom>(w.get(), "btn_confirm"));
    presenter().onMessage = nullptr;
    EXPECT_TRUE(arrived);
    EXPECT_FALSE(changedInsideTheBox);
    // Both of the first record's benefits are sent, so the list the run was reading stayed in
    // place.
    EXPECT_EQ(requestBodies(QStringLiteral("/shop_card/use_benefit")).size(), 2)
        << "both benefits of the first";
    EXPECT_TRUE(testsupport::waitFor([&] {
        return testsupport::child<QLabel>(w.get(), "lb_phone")->text() == QStringLiteral("010-9876-5678");
    })) << "the second is taken in once the run has ended";
}

TEST_F(BenefitWindowTest, EveryDragAreaMovesItsWindowWhereTheSystemHasNoMoveLoop)
{
    // This test platform offers no move loop: each area drags its window by hand.
    auto s = open();
    // The benefit panel is shown so that its band and note can be dragged.
    wgt(s, "Panel_Benefit")->show();
    auto window = show({ benefit("501", "9001", "쿠키 1개", "5") });
    TFm_Popup popup(s.get());
    // Fills the popup's option memo panel with empty text, so that its band is there to be
    // dragged.
    popup.PopupView_OptionMemo(QString());
    popup.show();
    const struct {
        QWidget* window;
        QWidget* handle;
        const char* area;
    } cases[] = {
        { s.get(), btn(s, "Image2"), "title band" },
        { s.get(), btn(s, "Image1"), "body" },
        { s.get(), btn(s, "img_stampuse_title"), "benefit panel's band" },
        { s.get(), lbl(s, "lb_stampuse_note"), "benefit panel's note" },
        { window.get(), testsupport::child<TNimboImgButtom>(window.get(), "bg"), "benefit window" },
        { &popup, testsupport::child<QWidget>(&popup, "Panel_OptionMemo")->childAt(20, 10), "popup's band" },
    };
    // Each area is dragged by (30, 20) from an inner point, and its own window must move by
    // exactly that.
    for (const auto& c : cases) {
        ASSERT_NE(c.handle, nullptr) << c.area;
        const QPoint start = c.window->pos();
        testsupport::dragBy(c.handle, QPoint(5, 5), QPoint(30, 20));
        EXPECT_EQ(c.window->pos(), start + QPoint(30, 20)) << c.area;
    }
}

} // namespace
