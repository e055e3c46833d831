// The login screen against the demo service: keypad and entries, the checks
// before signing in, what a sign-in loads and writes, every failure message,
// and when the screen signs in by itself.
#include "LoginTestHelpers.h"
#include "base/ReportSender.h"
#include "logic/SignIn.h"
#include "service/Addresses.h"
#include "service/Transport.h"
#include "support/WidgetInput.h"

#include "base/Clock.h"
#include "service/UpdateCheck.h"

#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace logintest;

namespace {

// The shared text shown when no readable reply arrives, used as the expected message in the
// network-failure cases below.
const QString kNetworkMessage = kNetworkErrorMessage;

class LoginScreen : public DemoBackedTest {
protected:
    // Each test gets a fresh login form, with spies counting successful sign-ins (OnOKLogin) and
    // returns to the icon (OnWaitBack).
    void SetUp() override
    {
        DemoBackedTest::SetUp();
        LoginInfo().Admin = true; // what a first start reads from setting.ini
        form = std::make_unique<TFm_Login>();
        okSpy = std::make_unique<QSignalSpy>(form.get(), &TLoginView::OnOKLogin);
        backSpy = std::make_unique<QSignalSpy>(form.get(), &TLoginView::OnWaitBack);
    }

    // The spies are released before the form whose signals they watch, then the form itself.
    void TearDown() override
    {
        okSpy.reset();
        backSpy.reset();
        form.reset();
    }

    testsupport::RecordingPresenter& messages() { return testsupport::presenter(); }
    // The demo service's journal as one "METHOD path" line per request, in order; an empty list
    // means nothing was sent.
    QStringList requests() { return requestLines(service().journal()); }

    // The entries as a user leaves them before pressing "로그인".
    void fill(const QString& phone, const QString& code)
    {
        // setText skips the keypad, but the phone box still formats what it is given, as
        // KeyboardTypesDigitsOnlyAndPastedNumbersAreFormatted shows.
        edit(form, "edit_phone")->setText(phone);
        edit(form, "edit_smspw")->setText(code);
    }

    // Shows the screen with automatic sign-in off.
    void showScreen() { ASSERT_TRUE(showActive(*form)); }

    // Owned by the fixture and recreated for every test, so no state on the screen carries over
    // from one test to the next.
    std::unique_ptr<TFm_Login> form;
    std::unique_ptr<QSignalSpy> okSpy;
    std::unique_ptr<QSignalSpy> backSpy;
};

// ---- Keypad and entries -------------------------------------------------------

TEST_F(LoginScreen, KeypadGroupsTheNumberAndMovesToTheCodeAfterTheLastDigit)
{
    showScreen();
    ASSERT_EQ(edit(form, "edit_phone")->text(), QStringLiteral("010-"));
    EXPECT_TRUE(btn(form, "img_phone")->down());
    // After 010, up to seven digits group as 3-3-n; the eighth regroups the number to 4-4.
    const QStringList expected = {
        "010-1",
        "010-12",
        "010-123",
        "010-123-4",
        "010-123-45",
        "010-123-456",
        "010-123-4567",
        "010-1234-5678",
    };
    for (int i = 0; i < expected.size(); ++i) {
        click(key(form, i + 1));
        EXPECT_EQ(edit(form, "edit_phone")->text(), expected[i]) << "after key " << i + 1;
        // The cursor stays at the end after each regroup, so the next key appends instead of
        // inserting in the middle.
        EXPECT_EQ(edit(form, "edit_phone")->cursorPosition(), expected[i].size());
    }
    // The eighth digit completes the number, so focus and the red frame move to the code box on
    // their own.
    EXPECT_EQ(QApplication::focusWidget(), edit(form, "edit_smspw"));
    EXPECT_TRUE(btn(form, "img_sendsms")->down());
    EXPECT_FALSE(btn(form, "img_phone")->down());

    // With focus in the code box the keys go there and the finished phone number stays as it is.
    pressKeys(*form, QStringLiteral("9012"));
    EXPECT_EQ(edit(form, "edit_smspw")->text(), QStringLiteral("9012"));
    EXPECT_EQ(edit(form, "edit_phone")->text(), QStringLiteral("010-1234-5678"));
    // A double click (press, release, double-click press, release) is two
    // digits, like two clicks: the release that ends it adds none.
    edit(form, "edit_smspw")->clear();
    QTest::mouseClick(key(form, 7), Qt::LeftButton);
    QTest::mouseDClick(key(form, 7), Qt::LeftButton);
    QTest::mouseRelease(key(form, 7), Qt::LeftButton);
    EXPECT_EQ(edit(form, "edit_smspw")->text(), QStringLiteral("77"));
    EXPECT_FALSE(key(form, 7)->down());
}

TEST_F(LoginScreen, BackAndClearKeysFollowTheFocusedEntry)
{
    showScreen();
    struct Case {
        const char* phone;
        bool inCode;
        const char* code;
        const char* phoneAfter;
        const char* codeAfter;
    } cases[] = {
        { "010-1234-5678", false, "", "010-123-4567", "" }, // regrouped 3-3-4
        { "010-123-4", false, "", "010-123", "" }, // trailing dash goes too
        { "010-1", false, "", "010", "" },
        { "010-1234-5678", true, "123", "010-1234-5678", "12" },
    };
    // Back removes the last digit of the focused box and regroups the phone: "010-1234-5678" loses
    // its 8 and becomes the 3-3-4 "010-123-4567". With focus in the code box, only the code loses
    // a character.
    for (const Case& c : cases) {
        edit(form, "edit_phone")->setFocus();
        edit(form, "edit_phone")->setText(QString::fromUtf8(c.phone));
        edit(form, "edit_smspw")->setText(QString::fromUtf8(c.code));
        (c.inCode ? edit(form, "edit_smspw") : edit(form, "edit_phone"))->setFocus();
        click(btn(form, "btn_key_back"));
        EXPECT_EQ(edit(form, "edit_phone")->text(), QString::fromUtf8(c.phoneAfter)) << c.phone;
        EXPECT_EQ(edit(form, "edit_smspw")->text(), QString::fromUtf8(c.codeAfter)) << c.phone;
    }

    // Clear acts the same whichever box has focus: it resets the phone to "010-", empties the code
    // and returns focus to the phone.
    for (QLineEdit* focused : { edit(form, "edit_phone"), edit(form, "edit_smspw") }) {
        edit(form, "edit_phone")->setText(QStringLiteral("010-9876-5432"));
        edit(form, "edit_smspw")->setText(QStringLiteral("12"));
        focused->setFocus();
        click(btn(form, "btn_key_clear"));
        EXPECT_EQ(edit(form, "edit_phone")->text(), QStringLiteral("010-"));
        EXPECT_EQ(edit(form, "edit_smspw")->text(), QString());
        EXPECT_EQ(QApplication::focusWidget(), edit(form, "edit_phone"));
    }
}

TEST_F(LoginScreen, KeyboardTypesDigitsOnlyAndPastedNumbersAreFormatted)
{
    showScreen();
    // From "9a-8 " only the 9 and the 8 survive; the letter, dash and space are dropped.
    QTest::keyClicks(edit(form, "edit_phone"), QStringLiteral("9a-8 "));
    EXPECT_EQ(edit(form, "edit_phone")->text(), QStringLiteral("010-98"));
    // Eleven digits set at once are grouped 3-4-4 and, being a whole number, move focus to the
    // code box.
    edit(form, "edit_phone")->setText(QStringLiteral("01055556666"));
    EXPECT_EQ(edit(form, "edit_phone")->text(), QStringLiteral("010-5555-6666"));
    EXPECT_EQ(QApplication::focusWidget(), edit(form, "edit_smspw"));
    // The code holds four digits: from "1x2345" the x is dropped and the fifth digit does not fit.
    QTest::keyClicks(edit(form, "edit_smspw"), QStringLiteral("1x2345"));
    EXPECT_EQ(edit(form, "edit_smspw")->text(), QStringLiteral("1234"));

    // Input-method text (a Korean keyboard in Hangul mode) is held to its
    // digits too.
    edit(form, "edit_phone")->setText(QStringLiteral("010-"));
    edit(form, "edit_phone")->setFocus();
    // The composing letter never enters the box, and of the commit "7가" only the 7 is kept.
    QInputMethodEvent composing(QStringLiteral("ㅁ"), {});
    QCoreApplication::sendEvent(edit(form, "edit_phone"), &composing);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("7가"));
    QCoreApplication::sendEvent(edit(form, "edit_phone"), &commit);
    EXPECT_EQ(edit(form, "edit_phone")->text(), QStringLiteral("010-7"));
}

TEST_F(LoginScreen, AccountMarksAndAutoLoginTickToggle)
{
    showScreen();
    EXPECT_TRUE(btn(form, "radio_admin")->down());
    EXPECT_FALSE(btn(form, "radio_subadmin")->down());
    EXPECT_FALSE(btn(form, "radio_subadmin")->down());
    // The admin area selects the owner account, which is already marked, so nothing changes until
    // the sub-admin area is clicked.
    click(btn(form, "radio_admin3"));
    EXPECT_TRUE(btn(form, "radio_admin")->down());
    click(btn(form, "radio_subadmin3"));
    EXPECT_FALSE(btn(form, "radio_admin")->down());
    EXPECT_TRUE(btn(form, "radio_subadmin")->down());

    EXPECT_FALSE(btn(form, "check_autologin")->down());
    click(btn(form, "check_autologin"));
    EXPECT_TRUE(btn(form, "check_autologin")->down());
    // Image12 also toggles the auto-login tick, here back to off.
    click(btn(form, "Image12"));
    EXPECT_FALSE(btn(form, "check_autologin")->down());
}

TEST_F(LoginScreen, DraggedByHandWhereTheSystemHasNoMoveLoopAndTheHandOverBothAccountAreas)
{
    showScreen();
    for (QWidget* area : { static_cast<QWidget*>(btn(form, "radio_admin3")),
             static_cast<QWidget*>(btn(form, "radio_subadmin3")) })
        EXPECT_EQ(area->cursor().shape(), Qt::PointingHandCursor) << area->objectName().toStdString();

    // This test platform offers no move loop; the band, the body and the
    // heading each drag the window by hand. Positions are local to the
    // picture, which moves with the window.
    for (QWidget* handle : { static_cast<QWidget*>(btn(form, "Image2")),
             static_cast<QWidget*>(btn(form, "Image1")), static_cast<QWidget*>(btn(form, "Image3")) }) {
        // For each handle the window follows the press-and-move by (30, 20) and the release point
        // (60, 40); a move after the release leaves the window where it is.
        const QPoint start = form->pos();
        const QPoint grab = handle->mapToGlobal(QPoint(20, 10));
        // Local points are recomputed from the global ones at every event because the handle moves
        // with the window.
        auto local = [&](QPoint global) { return handle->mapFromGlobal(global); };
        testsupport::mouse(handle, QEvent::MouseButtonPress, local(grab), Qt::LeftButton);
        testsupport::mouse(handle, QEvent::MouseMove, local(grab + QPoint(30, 20)), Qt::LeftButton);
        EXPECT_EQ(form->pos(), start + QPoint(30, 20));
        testsupport::mouse(handle, QEvent::MouseButtonRelease, local(grab + QPoint(60, 40)), Qt::NoButton);
        EXPECT_EQ(form->pos(), start + QPoint(60, 40));
        // After the release the pointer moves without the window.
        testsupport::mouse(handle, QEvent::MouseMove, local(grab + QPoint(90, 90)), Qt::NoButton);
        EXPECT_EQ(form->pos(), start + QPoint(60, 40));
    }
}

// ---- Signing in by hand ---------------------------------------------------------

TEST_F(LoginScreen, ShortEntriesAreRefusedWithoutARequest)
{
    showScreen();
    struct Case {
        const char* phone;
        const char* code;
        QString message;
    } cases[] = {
        { "010-123-456", "1234", QStringLiteral("핸드폰번호를 정확히 입력하세요.") }, // 9 digits
        { "010-1111-2222", "123", QStringLiteral("인증번호를 정확히 입력하세요.") },
        { "010-", "", QStringLiteral("핸드폰번호를 정확히 입력하세요.") },
    };
    // Messages are cleared per case, so each case must yield exactly its one message.
    for (const Case& c : cases) {
        messages().clear();
        fill(QString::fromUtf8(c.phone), QString::fromUtf8(c.code));
        click(btn(form, "btn_login"));
        EXPECT_EQ(messages().messages(), QStringList { c.message }) << c.phone;
    }
    // Enter in the code entry is the same button.
    messages().clear();
    fill(QStringLiteral("010-1111-2222"), QStringLiteral("12"));
    QTest::keyClick(edit(form, "edit_smspw"), Qt::Key_Return);
    EXPECT_EQ(messages().messages(), QStringList { QStringLiteral("인증번호를 정확히 입력하세요.") });

    // None of the refused entries sent a request, and the form never signed in or closed.
    EXPECT_EQ(requests(), QStringList());
    EXPECT_EQ(okSpy->count(), 0);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(LoginScreen, OwnerSignInFillsTheRecordAndWritesSettings)
{
    // The file sets iconTop to 0 and tablet to 1; popupOpen is absent, so OP_PopupOpen takes its
    // default of false.
    dir.writeFile(QStringLiteral("setting.ini"), "[PunchlyPos2]\r\niconTop=0\r\ntablet=1\r\n");
    showScreen();
    // Eight digits complete the phone, which moves focus to the code box, so the SMS code below is
    // typed there.
    pressKeys(*form, QStringLiteral("11112222"));
    click(btn(form, "btn_sendsms"));
    EXPECT_EQ(messages().messages(), QStringList { QStringLiteral("인증번호가 발송되었습니다.") });
    pressKeys(*form, service().smsCode());
    click(btn(form, "check_autologin"));
    click(btn(form, "btn_login"));

    ASSERT_EQ(okSpy->count(), 1);
    EXPECT_FALSE(form->isVisible());
    // In order: the owner's SMS request, the auth check with the dashless phone and is_sub=0 for
    // an owner, then the shop query.
    EXPECT_EQ(requests(),
        (QStringList {
            "POST /shops/login_sms_send",
            "GET /v2/jauth/shop/auth?phone=01011112222&auth=" + service().smsCode() + "&is_sub=0",
            "POST /v2/gql",
        }));
    // The SMS request sends the phone in its dashed form, unlike the auth query string.
    EXPECT_EQ(service().journal()["requests"][0]["body"], R"({"phone":"010-1111-2222"})");

    const TLoginInfo& li = LoginInfo();
    EXPECT_TRUE(li.Login);
    EXPECT_EQ(li.ShopId, QStringLiteral("1001"));
    EXPECT_FALSE(li.Token.isEmpty());
    EXPECT_TRUE(li.Admin);
    EXPECT_TRUE(li.AutoLogin);
    EXPECT_EQ(li.LoginPhone, QStringLiteral("010-1111-2222"));
    EXPECT_EQ(li.LoginSmsPw, service().smsCode());
    // The options come from setting.ini, with their defaults where missing.
    EXPECT_FALSE(li.OP_IconTop);
    EXPECT_TRUE(li.OP_Tablet);
    EXPECT_FALSE(li.OP_PopupOpen);

    // Each value the record took is also written to setting.ini; shop 1001 is not a point shop, so
    // PointShop is "0".
    EXPECT_EQ(setting("Token"), li.Token);
    EXPECT_EQ(setting("LoginPhone"), QStringLiteral("010-1111-2222"));
    EXPECT_EQ(setting("LoginSmsPw"), service().smsCode());
    EXPECT_EQ(setting("ShopId"), QStringLiteral("1001"));
    EXPECT_EQ(setting("PointShop"), QStringLiteral("0"));
    EXPECT_EQ(setting("AutoLogin"), QStringLiteral("1"));
    EXPECT_EQ(setting("Admin"), QStringLiteral("1"));
    // No line carries the token, the transport's reply line included.
    for (const QString& line : dir.logMessages())
        EXPECT_FALSE(line.contains(li.Token)) << line.toStdString();
}

TEST_F(LoginScreen, SubAdminUsesTheSubAdminSmsAddressAndIsSubOne)
{
    showScreen();
    click(btn(form, "radio_subadmin3"));
    pressKeys(*form, QStringLiteral("55556666"));
    click(btn(form, "btn_sendsms"));
    pressKeys(*form, service().smsCode());
    click(btn(form, "btn_login"));

    ASSERT_EQ(okSpy->count(), 1);
    const QStringList lines = requests();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("POST /shops/login_sms_send_subid"));
    // A sub-admin's auth check ends in is_sub=1, and Admin is false both in the record and in
    // setting.ini.
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("&is_sub=1"))) << lines[1].toStdString();
    EXPECT_FALSE(LoginInfo().Admin);
    EXPECT_EQ(LoginInfo().ShopId, QStringLiteral("1001"));
    EXPECT_EQ(setting("Admin"), QStringLiteral("0"));
}

TEST_F(LoginScreen, TheShopDecidesModeRateLevelsOptionsAndStaff)
{
    // Levels are stored as pk, name and percent joined by "#PUNCH#": a level with pk 11, name 일반
    // and percent 1 becomes "11#PUNCH#일반#PUNCH#1".
    struct Case {
        const char* phone;
        bool point;
        double percent;
        bool ceil;
        QStringList levels;
        QStringList options;
        QStringList staff;
    } cases[] = {
        { "010-1111-2222", false, 0, false, { "11#PUNCH#일반#PUNCH#1", "12#PUNCH#VIP#PUNCH#2" },
            { "매장", "포장", "배달", "직접입력" }, { "김민지", "박서준" } },
        { "010-3333-4444", true, 5, true, { "21#PUNCH#실버#PUNCH#3", "22#PUNCH#골드#PUNCH#7" },
            { "빵", "케이크", "직접입력" }, { "이하늘" } },
        { "010-7777-8888", false, 0, false, {}, { "직접입력" }, {} },
    };
    showScreen();
    for (const Case& c : cases) {
        // A successful sign-in hides the form, so it is shown again before each case; each phone
        // number belongs to a different demo shop.
        form->show();
        fill(QString::fromUtf8(c.phone), service().smsCode());
        click(btn(form, "btn_login"));
        ASSERT_TRUE(LoginInfo().Login) << c.phone << " " << messages().messages().join('|').toStdString();
        const TLoginInfo& li = LoginInfo();
        EXPECT_EQ(li.PointShop, c.point) << c.phone;
        EXPECT_DOUBLE_EQ(li.Percent, c.percent) << c.phone;
        EXPECT_EQ(li.PointCeil, c.ceil) << c.phone;
        EXPECT_EQ(li.LevelList, c.levels) << c.phone;
        EXPECT_EQ(li.OptionList, c.options) << c.phone;
        EXPECT_EQ(li.StaffList, c.staff) << c.phone;
        EXPECT_EQ(setting("PointShop"), c.point ? QStringLiteral("1") : QStringLiteral("0"));
        // Compared as a number, so the written text may be "5" or "5.0" and still match.
        EXPECT_EQ(setting("Percent").toDouble(), c.percent);
        EXPECT_EQ(setting("PointCeil"), c.ceil ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Each of the three cases signed in exactly once.
    EXPECT_EQ(okSpy->count(), 3);
}

TEST_F(LoginScreen, AShopWithoutACardIsRefusedAndNothingIsWritten)
{
    showScreen();
    // The service accepts this number, but its shop has no card, so the sign-in stops before
    // anything is stored.
    fill(QStringLiteral("010-9999-0000"), service().smsCode());
    click(btn(form, "btn_login"));
    EXPECT_EQ(messages().messages(), QStringList { QStringLiteral("카드를 먼저 생성해주셔야 합니다.") });
    EXPECT_FALSE(LoginInfo().Login);
    EXPECT_EQ(okSpy->count(), 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(QFile::exists(settingIniPath())) << "a shop without a card wrote setting.ini";
}

TEST_F(LoginScreen, FailedSignInsShowTheirMessageAndWriteNothing)
{
    struct Case {
        const char* name;
        const char* path; // faulted path, "" for none
        const char* kind;
        int count;
        const char* code;
        QStringList messages;
        const char* logLine; // expected in the log, "" for none
    } cases[] = {
        { "no auth reply", "/v2/jauth/shop/auth", "empty", 1, "1234", { kNetworkMessage }, "" },
        { "auth reply not JSON", "/v2/jauth/shop/auth", "malformed", 1, "1234", {},
            "[TFm_Login.AuthSmsLogin] err : " },
        { "wrong code", "", "", 0, "9999", {}, "" },
        { "no shop reply", "/v2/gql", "empty", 2, "1234", { kNetworkMessage }, "" },
        { "shop reply not JSON", "/v2/gql", "malformed", 2, "1234", { kNetworkMessage }, "" },
    };
    showScreen();
    for (const Case& c : cases) {
        // Each case starts from a fresh service state, so a fault or journal entry from the last
        // case cannot leak into it.
        service().reset();
        messages().clear();
        // An empty path means the case has no fault; otherwise the fault is set on that address
        // with the given kind and count.
        if (*c.path)
            service().fault(QString::fromUtf8(c.path), QString::fromUtf8(c.kind), c.count);
        fill(QStringLiteral("010-1111-2222"), QString::fromUtf8(c.code));
        click(btn(form, "btn_login"));
        EXPECT_FALSE(LoginInfo().Login) << c.name;
        EXPECT_TRUE(form->isVisible()) << c.name;
        // For a wrong code only the count is fixed: the text must be the service's refusal, not
        // the network message.
        if (std::string(c.name) == "wrong code") {
            // The service's own refusal text is shown as it is.
            ASSERT_EQ(messages().messages().size(), 1) << c.name;
            EXPECT_NE(messages().messages()[0], kNetworkMessage);
        } else {
            EXPECT_EQ(messages().messages(), c.messages) << c.name;
        }
        // A reply that is not JSON on the auth check shows nothing and leaves only its log line.
        if (*c.logLine) {
            EXPECT_TRUE(dir.logMessages().join('\n').contains(QString::fromUtf8(c.logLine))) << c.name;
        }
    }
    EXPECT_EQ(okSpy->count(), 0);
    // No failing case wrote a token to setting.ini.
    EXPECT_EQ(setting("Token"), QStringLiteral("<missing>"));
}

TEST_F(LoginScreen, RepliesNestedFarTooDeepEndTheSignInWithOneLogLine)
{
    // Some 100,000 levels: turned into text or copied whole, such a reply
    // would overflow the stack.
    const QString deep = QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'));
    struct Case {
        const char* name;
        const char* path;
        QString body;
        const char* logLine;
        QStringList messages;
    } cases[] = {
        { "refusal text", "/v2/jauth/shop/auth", QStringLiteral("{\"result\":false,\"msg\":") + deep + u'}',
            "[TFm_Login.AuthSmsLogin] err : ", {} },
        { "shop information", "/v2/gql",
            QStringLiteral("{\"data\":{\"shopMe\":{\"lastCard\":1,\"unread\":") + deep
                + QStringLiteral("}}}"),
            "[QuerySend] err : ", { kNetworkMessage } },
    };
    showScreen();
    for (const Case& c : cases) {
        service().reset();
        messages().clear();
        const int before = dir.logMessages().size();
        // Both addresses answer status 200 with the deeply nested body; at auth the refusal shows
        // no box, at the shop query the network message appears.
        service().fault(QString::fromUtf8(c.path), QStringLiteral("status"), 2, 200, c.body);
        fill(QStringLiteral("010-1111-2222"), QStringLiteral("1234"));
        click(btn(form, "btn_login"));
        EXPECT_FALSE(LoginInfo().Login) << c.name;
        EXPECT_TRUE(form->isVisible()) << c.name;
        EXPECT_EQ(messages().messages(), c.messages) << c.name;
        // Only this case's new lines are searched, and exactly one may carry the prefix; it must
        // end with the depth-limit text.
        const QStringList lines = dir.logMessages().mid(before).filter(QString::fromUtf8(c.logLine));
        ASSERT_EQ(lines.size(), 1) << c.name;
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("nested more than 64 levels deep"))) << c.name;
    }
    EXPECT_EQ(setting("Token"), QStringLiteral("<missing>"));
}

TEST_F(LoginScreen, SmsRequestOutcomes)
{
    struct Case {
        const char* name;
        const char* kind; // fault on the SMS address, "" for none
        int status;
        const char* body;
        QStringList messages;
    } cases[] = {
        { "sent", "", 0, "", { QStringLiteral("인증번호가 발송되었습니다.") } },
        { "no reply", "empty", 500, "", { kNetworkMessage } },
        { "refused", "status", 200, R"({"result":false,"msg":"등록되지 않은 번호입니다."})",
            { QStringLiteral("등록되지 않은 번호입니다.") } },
        { "not JSON", "malformed", 500, "", {} },
    };
    showScreen();
    for (const Case& c : cases) {
        service().reset();
        messages().clear();
        if (*c.kind)
            service().fault(QStringLiteral("/shops/login_sms_send"), QString::fromUtf8(c.kind), 1, c.status,
                QString::fromUtf8(c.body));
        edit(form, "edit_phone")->setText(QStringLiteral("010-1111-2222"));
        // Selecting the owner account makes the SMS go to /shops/login_sms_send, the address the
        // fault is set on.
        click(btn(form, "radio_admin3"));
        click(btn(form, "btn_sendsms"));
        EXPECT_EQ(messages().messages(), c.messages) << c.name;
        // The busy cursor is removed after every outcome, failures included.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.name;
        EXPECT_TRUE(form->isVisible()) << c.name;
    }
    // The unreadable reply leaves its trace in the log only.
    EXPECT_TRUE(dir.logMessages().join('\n').contains(QStringLiteral("[TFm_Login.SendAuthSms] err : ")));
}

// ---- Leaving --------------------------------------------------------------------

TEST_F(LoginScreen, CrossAndSystemCloseLeaveTheSameWay)
{
    showScreen();
    click(btn(form, "btn_exit"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(backSpy->count(), 1);
    ASSERT_TRUE(showActive(*form));
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(backSpy->count(), 2);
    EXPECT_EQ(okSpy->count(), 0);
    const QStringList log = dir.logMessages();
    // The system close logs FormClose and then runs the same btn_exitClick as the cross, so
    // btn_exitClick is logged once per leave, two times in all.
    const int closeAt = int(log.indexOf(QStringLiteral("[TFm_Login.FormClose]")));
    ASSERT_GE(closeAt, 0);
    EXPECT_EQ(log.value(closeAt + 1), QStringLiteral("[TFm_Login.btn_exitClick]"));
    EXPECT_EQ(log.count(QStringLiteral("[TFm_Login.btn_exitClick]")), 2);
}

TEST_F(LoginScreen, AnAcceptedSignInWhoseRecordCannotBeKeptSaysTheDataFolderCannotBeWritten)
{
    // A folder where setting.ini belongs: it can be neither read nor written.
    ASSERT_TRUE(QDir().mkpath(settingIniPath()));
    showScreen();
    fill(QStringLiteral("010-1111-2222"), service().smsCode());
    click(btn(form, "btn_login"));
    // The service accepted the sign-in, but the record could not be stored, so the data-folder
    // message is shown and Login stays false.
    EXPECT_EQ(messages().messages(), QStringList { signin::kDataFolderMessage });
    EXPECT_FALSE(LoginInfo().Login);
    EXPECT_EQ(okSpy->count(), 0);
    EXPECT_TRUE(form->isVisible());
    const QStringList log = dir.logMessages();
    const auto err = std::find_if(log.begin(), log.end(),
        [](const QString& l) { return l.startsWith(QStringLiteral("[TFm_Login.AuthSmsLogin] err : ")); });
    EXPECT_NE(err, log.end()) << log.join('\n').toStdString();
}

// ---- Signing in by itself -------------------------------------------------------

class AutoLogin : public LoginScreen {
protected:
    // A stored sign-in as LoadLoginForm leaves it at start.
    void storeSignIn(const QString& token, const QString& code)
    {
        // Sets the fields a stored automatic sign-in starts from; an empty token or code selects
        // the paths tested below.
        TLoginInfo& li = LoginInfo();
        li.Token = token;
        li.ShopId = QStringLiteral("1001");
        li.LoginPhone = QStringLiteral("010-1111-2222");
        li.LoginSmsPw = code;
        li.AutoLogin = true;
        li.Admin = true;
    }
    // Long enough for the update check and the 500 ms timer to have run.
    void settle() { QTest::qWait(1200); }
};

TEST_F(AutoLogin, AfterALogoutTheScreenNeverSignsInByItself)
{
    storeSignIn(service().tokenFor(QStringLiteral("1001")), service().smsCode());
    // After a logout the stored tick and code are still shown, but no request goes out, even when
    // the form is shown a second time.
    form->setIsLogout(true);
    showScreen();
    settle();
    form->hide();
    showScreen(); // shown again in the same run: still blocked
    settle();
    EXPECT_EQ(okSpy->count(), 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(requests(), QStringList());
    EXPECT_TRUE(btn(form, "check_autologin")->down());
    EXPECT_EQ(edit(form, "edit_smspw")->text(), service().smsCode());
}

TEST_F(AutoLogin, WithoutATokenItSignsInWithTheStoredPhoneAndCode)
{
    storeSignIn(QString(), service().smsCode());
    showScreen();
    // With no token, the stored phone and code are sent to the auth check and then the shop query,
    // one request each.
    ASSERT_TRUE(testsupport::waitFor([&] { return okSpy->count() == 1; }, 5000));
    const QStringList lines = requests();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("GET /v2/jauth/shop/auth?phone=01011112222&auth=")));
    EXPECT_EQ(lines[1], QStringLiteral("POST /v2/gql"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(dir.logMessages().contains(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer] old : ")));
}

TEST_F(AutoLogin, WithoutATokenOrCodeItAsksForTheCodeByItself)
{
    // With neither a token nor a code, the screen asks for the code itself and sends nothing.
    storeSignIn(QString(), QString());
    showScreen();
    ASSERT_TRUE(testsupport::waitFor([&] { return !messages().messages().isEmpty(); }, 5000));
    EXPECT_EQ(messages().messages(), QStringList { QStringLiteral("인증번호를 정확히 입력하세요.") });
    EXPECT_EQ(requests(), QStringList());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(AutoLogin, AShopThatCannotBeReadKeepsTheScreenAndATryLaterLoadsCleanLists)
{
    storeSignIn(service().tokenFor(QStringLiteral("1001")), service().smsCode());
    // Levels that read well, then an option text that is not JSON.
    service().fault(QStringLiteral("/v2/gql"), QStringLiteral("status"), 1, 200,
        QString::fromUtf8(R"({"data":{"shopMe":{"isPoint":"A_0","lastCard":1,"option":"not json",)"
                          R"("card":{"option":"{}"},"levels":{"edges":[{"node":)"
                          R"({"pk":"11","name":"일반","percent":1}}]}}}})"));
    showScreen();
    // The failed attempt makes a single request and shows no message box, leaving only its error
    // line.
    ASSERT_TRUE(testsupport::waitFor([&] { return requests().size() == 1; }, 5000));
    settle();
    EXPECT_EQ(messages().messages(), QStringList());
    EXPECT_EQ(okSpy->count(), 0);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(LoginInfo().Login);
    EXPECT_EQ(setting("Token"), QStringLiteral("<missing>"));
    EXPECT_TRUE(
        dir.logMessages().join('\n').contains(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer] err : ")));

    // Shown again (the user left and clicked the icon): the next automatic
    // sign-in loads the shop once, not on top of the failed attempt.
    form->hide();
    showScreen();
    ASSERT_TRUE(testsupport::waitFor([&] { return okSpy->count() == 1; }, 5000));
    // Exactly the service's two levels and four options, so nothing read in the failed attempt
    // stays in the lists.
    EXPECT_EQ(LoginInfo().LevelList, (QStringList { "11#PUNCH#일반#PUNCH#1", "12#PUNCH#VIP#PUNCH#2" }));
    EXPECT_EQ(LoginInfo().OptionList, (QStringList { "매장", "포장", "배달", "직접입력" }));
}

TEST_F(AutoLogin, AnOfferedUpdateHoldsTheAutomaticSignInUntilItIsDeclined)
{
    struct Case {
        const char* feedEnd; // how the stand-in update library answers
        bool signsIn;
        QStringList outcomes;
    } cases[] = {
        { "/found", false, { "cbFound" } },
        { "/found-then-cancel", true, { "cbFound", "cbCancelled" } },
        { "/notfound", true, { "cbNotFound" } },
        { "/error", true, { "cbError" } },
    };
    storeSignIn(service().tokenFor(QStringLiteral("1001")), service().smsCode());
    // The form owns the updater as its Qt parent, and one updater is used for all four cases.
    form->appupdate = new TAppUpdate(QStringLiteral(FAKE_UPDATE_LIBRARY), form.get());
    ASSERT_TRUE(form->appupdate->loaded());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feedEnd);
        okSpy->clear();
        const int logStart = int(dir.logMessages().size());
        AppConfig config = appConfig();
        // Each case points the update feed at the demo service with its own path, which decides
        // the answer.
        config.updateFeed = service().logUrl() + QString::fromUtf8(c.feedEnd);
        installAppConfig(config);
        showScreen();
        // Only the "/found" answer keeps the automatic sign-in from starting, so that case waits
        // and expects no sign-in.
        if (c.signsIn)
            EXPECT_TRUE(testsupport::waitFor([&] { return okSpy->count() == 1; }, 5000));
        else
            settle();
        EXPECT_EQ(okSpy->count(), c.signsIn ? 1 : 0);
        QStringList outcomes;
        // Only lines logged in this case are read, and each outcome is the text after " = ".
        for (const QString& line : dir.logMessages().mid(logStart)) {
            if (line.startsWith(QStringLiteral("[WinSparkle] UpdateOnChange = ")))
                outcomes << line.section(QStringLiteral(" = "), 1);
        }
        EXPECT_EQ(outcomes, c.outcomes);
        // Hidden so the next case's showScreen starts a fresh automatic attempt.
        form->hide();
    }
}

} // namespace

TEST_F(AutoLogin, TheStoredCodeNeverReachesALogLineOrAReport)
{
    // Error reports go to the demo service's log address, where the journal collects them as
    // "logs".
    TErrorManager::SetSendURL(URL_Log());
    const QString code = service().smsCode();
    storeSignIn(QString(), code);
    // The automatic sign-in with the stored code fails (and is reported); the
    // user then signs in by hand with the same prefilled code.
    service().fault(QStringLiteral("/v2/jauth/shop/auth"), QStringLiteral("status"), 1, 500);
    showScreen();
    ASSERT_TRUE(testsupport::waitFor([&] { return !messages().messages().isEmpty(); }, 5000));
    click(btn(form, "btn_login"));
    ASSERT_EQ(okSpy->count(), 1);

    // Reports are sent in the background, so this waits up to 30000 ms for them before reading the
    // journal.
    ASSERT_TRUE(WaitForReports(30000));
    const nlohmann::json reports = service().journal()["logs"];
    ASSERT_EQ(reports.size(), 1u);
    const QString secret = QStringLiteral("auth=") + code;
    EXPECT_FALSE(QString::fromStdString(reports.dump()).contains(secret)) << reports.dump();
    const QStringList log = dir.logMessages();
    // The code appears only as its length, so a four-character code is written "auth=(len 4)".
    EXPECT_EQ(log.filter(QStringLiteral("auth=(len %1)").arg(code.size())).size(), 3); // two urls, one report
    for (const QString& line : log)
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}
