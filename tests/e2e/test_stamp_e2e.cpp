// A stamp shop's day end to end against the demo service, in-process through
// the real controller, login screen, waiting icon and stamp screen (a click
// on another program's window cannot be made from a test without a display):
// sign in, icon click, a save and a use typed on the keypad, and a log-out
// from the settings dialog that ends the login and frees the screen.
#include "ui/LoginTestHelpers.h"

#include "app/DefaultViewFactory.h"
#include "support/WidgetInput.h"
#include "ui/BenefitWindow.h"
#include "ui/MemberPanel.h"
#include "ui/PosController.h"
#include "ui/SettingsDialog.h"
#include "ui/StampScreen.h"
#include "ui/WaitingIcon.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QTimer>

using namespace logintest;
using testsupport::presenter;

namespace {

class StampEndToEnd : public DemoBackedTest {
protected:
    // Signs shop 1001 in on the real login screen, up to the waiting icon.
    void signIn(TFm_POSFake& controller)
    {
        auto* login = qobject_cast<TFm_Login*>(controller.Fm_Login.data());
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(showActive(*login));
        pressKeys(*login, QStringLiteral("11112222"));
        click(btn(login, "btn_sendsms"));
        pressKeys(*login, service().smsCode());
        click(btn(login, "btn_login"));
        ASSERT_TRUE(
            testsupport::waitFor([&] { return controller.Fm_Wait && controller.Fm_Wait->isVisible(); }));
    }
};

void keys(TFm_StampShop& s, const QString& digits)
{
    for (const QChar c : digits)
        click(key(&s, c.digitValue()));
}

QString lastBodyTo(const nlohmann::json& journal, const std::string& path)
{
    QString body;
    for (const auto& r : journal["requests"]) {
        if (r.value("path", "") == path)
            body = QString::fromStdString(r.value("body", ""));
    }
    return body;
}

TEST_F(StampEndToEnd, IconClickSaveUseAndLogout)
{
    TFakeOptions options;
    options.first = true;
    options.commonDesktop = dir.root() + QStringLiteral("/desktop");
    TFm_POSFake controller(options, std::make_unique<DefaultViewFactory>());
    signIn(controller);
    if (HasFatalFailure())
        return;
    auto* login = qobject_cast<TFm_Login*>(controller.Fm_Login.data());
    presenter().clear();

    // Icon click: the stamp screen, made by the program's own factory.
    auto* icon = qobject_cast<TFm_Wait*>(controller.Fm_Wait.data());
    ASSERT_NE(icon, nullptr);
    click(testsupport::child<TNimboImgButtom>(icon, "img_bg"));
    QPointer<TFm_StampShop> screen = qobject_cast<TFm_StampShop*>(controller.Fm_StampShop.data());
    ASSERT_FALSE(screen.isNull()) << "the icon click shows no stamp screen";
    ASSERT_TRUE(showActive(*screen));
    EXPECT_FALSE(controller.Fm_Wait->isVisible());
    // The shop's lists reached the screen at its creation.
    EXPECT_EQ(lbl(screen, "staff_Label")->text(), QStringLiteral("김민지"));

    keys(*screen, QStringLiteral("12345678"));
    click(btn(screen, "btn_plus"));
    click(btn(screen, "btn_confirm_dual"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("적립 완료 되었습니다.") });
    EXPECT_EQ(lastBodyTo(service().journal(), "/api/save"),
        QStringLiteral(R"({"type":"phone","phone":"01012345678","sex":"","age":"","level_id":"",)"
                       R"("staff":"김민지","memo":"","price":"0","point":"2"})"));
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(controller.Fm_Wait->isVisible()) << "back at the icon";

    // The same screen again, for a use.
    presenter().clear();
    click(testsupport::child<TNimboImgButtom>(icon, "img_bg"));
    EXPECT_EQ(controller.Fm_StampShop.data(), screen.data()) << "kept for the login";
    ASSERT_TRUE(showActive(*screen));
    EXPECT_EQ(edit(screen, "edit_phone")->text(), QStringLiteral("010-"));
    keys(*screen, QStringLiteral("12345678"));
    click(btn(screen, "radio_use"));
    click(btn(screen, "btn_confirm_dual"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("차감 완료 되었습니다.") });
    const nlohmann::json journal = service().journal();
    EXPECT_EQ(lastBodyTo(journal, "/shop_card/stamp_use"),
        QStringLiteral(R"({"type":"phone","member_phone":"01012345678","sex":"","age":"","level_id":"",)"
                       R"("staff":"김민지","memo":"","point":"1"})"));
    EXPECT_EQ(journal["requests"].back()["headers"].value("authorization", "").rfind("Bearer ", 0), 0u);
    EXPECT_TRUE(controller.Fm_Wait->isVisible());

    // Log-out from the settings dialog: the controller ends the login and
    // frees the screen.
    click(testsupport::child<TNimboImgButtom>(icon, "img_bg"));
    ASSERT_TRUE(showActive(*screen));
    presenter().answer = true;
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TFm_Setting*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->btn_logoutClick();
    });
    click(btn(screen, "btn_setting"));
    EXPECT_FALSE(LoginInfo().Login);
    EXPECT_TRUE(controller.Fm_StampShop.isNull());
    EXPECT_TRUE(login->isVisible());
    // The deletion deferred to the message loop (the test runs none of its own).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull()) << "the screen is destroyed";
    const QStringList log = dir.logMessages();
    EXPECT_LT(log.lastIndexOf(QStringLiteral("[TFm_StampShop.btn_settingClick]")),
        log.lastIndexOf(QStringLiteral("[TFm_Fake.SaveForm_Logout]")));
}

// The member tab end to end: search typed on the keypad, a member row's
// save/use button, confirm; then the controller's benefit window for a
// tablet request, made by the program's own factory.
TEST_F(StampEndToEnd, MemberTabSaveAndTabletBenefitWindow)
{
    TFakeOptions options;
    options.first = true;
    options.commonDesktop = dir.root() + QStringLiteral("/desktop");
    TFm_POSFake controller(options, std::make_unique<DefaultViewFactory>());
    signIn(controller);
    if (HasFatalFailure())
        return;
    auto* icon = qobject_cast<TFm_Wait*>(controller.Fm_Wait.data());
    ASSERT_NE(icon, nullptr);
    click(testsupport::child<TNimboImgButtom>(icon, "img_bg"));
    QPointer<TFm_StampShop> screen = qobject_cast<TFm_StampShop*>(controller.Fm_StampShop.data());
    ASSERT_FALSE(screen.isNull());
    ASSERT_TRUE(showActive(*screen));
    presenter().clear();

    click(btn(screen, "btn_member"));
    keys(*screen, QStringLiteral("5678"));
    TMemberPanel* panel = ctl<TMemberPanel>(screen, "Panel_Member");
    click(btn(panel, "btn_search"));
    ASSERT_EQ(lbl(panel, "lb_findcount")->text(), QStringLiteral("총 : 2"));
    QTableView* grid = ctl<QTableView>(panel, "grid_member");
    const QModelIndex saveUse = grid->model()->index(2, 4); // 010-9876-5678
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(saveUse).center());
    EXPECT_EQ(edit(screen, "edit_phone")->text(), QStringLiteral("010-9876-5678"));
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->cInfo.age == QStringLiteral("age20"); }));
    click(btn(screen, "btn_confirm_dual"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("적립 완료 되었습니다.") });
    EXPECT_EQ(lastBodyTo(service().journal(), "/api/save"),
        QStringLiteral(R"({"type":"phone","phone":"01098765678","sex":"boy","age":"age20","level_id":"",)"
                       R"("staff":"김민지","memo":"","price":"0","point":"1"})"));
    EXPECT_TRUE(controller.Fm_Wait->isVisible());

    // A tablet's benefit request as the controller hands it on.
    presenter().clear();
    controller.cInfo.phone = QStringLiteral("01012345678");
    controller.cInfo.benefit_list = { { QStringLiteral("502"), QStringLiteral("9002"),
        QStringLiteral("조각 케이크"), QStringLiteral("6") } };
    controller.BenefitUse_Fomview();
    auto* window = qobject_cast<TFm_BenefitUse*>(controller.Fm_BenefitUse.data());
    ASSERT_NE(window, nullptr) << "the program's factory makes the benefit window";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(controller.Fm_Wait->isVisible()) << "the icon is not hidden";
    EXPECT_EQ(testsupport::child<QLabel>(window, "lb_phone")->text(), QStringLiteral("010-1234-5678"));
    EXPECT_EQ(testsupport::child<QListWidget>(window, "stampuse_list")->count(), 1);
    click(testsupport::child<TNimboImgButtom>(window, "btn_confirm"));
    // Then the tablet sender's own message: this shop has no tablet channel open.
    ASSERT_EQ(presenter().messages().size(), 2);
    EXPECT_EQ(
        presenter().messages().first(), QStringLiteral("혜택 1개 사용 처리하였습니다.\r\n- 조각 케이크"));
    EXPECT_EQ(lastBodyTo(service().journal(), "/shop_card/use_benefit"),
        QStringLiteral(R"({"phone":" 01012345678","card_no":"502","member_card_id":"9002","count":"6"})"));
    EXPECT_FALSE(window->isVisible());
    // Kept for the next request.
    controller.BenefitUse_Fomview();
    EXPECT_EQ(controller.Fm_BenefitUse.data(), window);
}

} // namespace
