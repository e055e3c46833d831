// A stamp shop's day end to end against the demo service, in-process through
// the real controller, login screen, waiting icon and stamp screen (a click
// on another program's window cannot be made from a test without a display):
// sign in, icon click, a save and a use typed on the keypad, and a log-out
// from the settings dialog that ends the login and frees the screen.
#include "signin/LoginTestHelpers.h"

#include "core/DefaultViewFactory.h"
#include "core/UFake.h"
#include "core/UWait.h"
#include "screens/UStampShop.h"
#include "tools/USetting.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

using namespace logintest;
using testsupport::presenter;

namespace {

class StampEndToEnd : public DemoBackedTest { };

void keys(TFm_StampShop& s, const QString& digits)
{
    for (const QChar c : digits)
        click(s.btn_key[c.digitValue()]);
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
    auto* login = qobject_cast<TFm_Login*>(controller.Fm_Login.data());
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(showActive(*login));
    pressKeys(*login, QStringLiteral("11112222"));
    click(login->btn_sendsms);
    pressKeys(*login, service().smsCode());
    click(login->btn_login);
    ASSERT_TRUE(testsupport::waitFor([&] { return controller.Fm_Wait && controller.Fm_Wait->isVisible(); }));
    presenter().clear();

    // Icon click: the stamp screen, made by the program's own factory.
    auto* icon = qobject_cast<TFm_Wait*>(controller.Fm_Wait.data());
    ASSERT_NE(icon, nullptr);
    click(icon->img_bg);
    QPointer<TFm_StampShop> screen = qobject_cast<TFm_StampShop*>(controller.Fm_StampShop.data());
    ASSERT_FALSE(screen.isNull()) << "the icon click shows no stamp screen";
    ASSERT_TRUE(showActive(*screen));
    EXPECT_FALSE(controller.Fm_Wait->isVisible());
    // The shop's lists reached the screen at its creation.
    EXPECT_EQ(screen->staff_Label->text(), QStringLiteral("김민지"));

    keys(*screen, QStringLiteral("12345678"));
    click(screen->btn_plus);
    click(screen->btn_confirm_dual);
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("적립 완료 되었습니다.") });
    EXPECT_EQ(lastBodyTo(service().journal(), "/api/save"),
        QStringLiteral(R"({"type":"phone","phone":"01012345678","sex":"","age":"","level_id":"",)"
                       R"("staff":"김민지","memo":"","price":"0","point":"2"})"));
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(controller.Fm_Wait->isVisible()) << "back at the icon";

    // The same screen again, for a use.
    presenter().clear();
    click(icon->img_bg);
    EXPECT_EQ(controller.Fm_StampShop.data(), screen.data()) << "kept for the login";
    ASSERT_TRUE(showActive(*screen));
    EXPECT_EQ(screen->edit_phone->text(), QStringLiteral("010-"));
    keys(*screen, QStringLiteral("12345678"));
    click(screen->radio_use);
    click(screen->btn_confirm_dual);
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("차감 완료 되었습니다.") });
    const nlohmann::json journal = service().journal();
    EXPECT_EQ(lastBodyTo(journal, "/shop_card/stamp_use"),
        QStringLiteral(R"({"type":"phone","member_phone":"01012345678","sex":"","age":"","level_id":"",)"
                       R"("staff":"김민지","memo":"","point":"1"})"));
    EXPECT_EQ(journal["requests"].back()["headers"].value("authorization", "").rfind("Bearer ", 0), 0u);
    EXPECT_TRUE(controller.Fm_Wait->isVisible());

    // Log-out from the settings dialog: the controller ends the login and
    // frees the screen.
    click(icon->img_bg);
    ASSERT_TRUE(showActive(*screen));
    presenter().answer = true;
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TFm_Setting*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->btn_logoutClick();
    });
    click(screen->btn_setting);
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

} // namespace
