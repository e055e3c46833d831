// A point shop end to end against the demo service, in-process through the
// real controller, login screen, waiting icon and point screen made by the
// program's own view factory: sign in, icon click, an amount and a number
// typed on the keypad, a save and a use.
#include "ui/LoginTestHelpers.h"

#include "app/DefaultViewFactory.h"
#include "support/WidgetInput.h"
#include "ui/PointScreen.h"
#include "ui/PosController.h"
#include "ui/WaitingIcon.h"

#include <QLineEdit>
#include <QPointer>

using namespace logintest;
using testsupport::presenter;

namespace {

// Adds nothing to DemoBackedTest, which supplies the temporary dir, service(), requestBodies() and
// the keypad and widget helpers used below.
class PointEndToEnd : public DemoBackedTest { };

void keys(TFm_PointShop& s, QLineEdit* box, const QString& digits)
{
    // The keypad is clicked, not typed, so the box that receives the digits is chosen by focus
    // here: price and phone each get focus before their digits.
    box->setFocus();
    for (const QChar c : digits)
        click(key(&s, c.digitValue()));
}

TEST_F(PointEndToEnd, IconAmountSaveAndUse)
{
    TFakeOptions options;
    options.first = true;
    options.commonDesktop = dir.root() + QStringLiteral("/desktop");
    TFm_POSFake controller(options, std::make_unique<DefaultViewFactory>());
    auto* login = qobject_cast<TFm_Login*>(controller.Fm_Login.data());
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(showActive(*login));
    pressKeys(*login, QStringLiteral("33334444"));
    click(btn(login, "btn_sendsms"));
    pressKeys(*login, service().smsCode());
    click(btn(login, "btn_login"));
    // Sign-in ends with the waiting icon shown; waitFor polls for it instead of assuming it
    // appears at once.
    ASSERT_TRUE(testsupport::waitFor([&] { return controller.Fm_Wait && controller.Fm_Wait->isVisible(); }));
    ASSERT_TRUE(LoginInfo().PointShop);
    // Drops the sign-in's messages so that the message checks below see only the save and the use.
    presenter().clear();

    auto* icon = qobject_cast<TFm_Wait*>(controller.Fm_Wait.data());
    ASSERT_NE(icon, nullptr);
    click(testsupport::child<TNimboImgButtom>(icon, "img_bg"));
    QPointer<TFm_PointShop> screen = qobject_cast<TFm_PointShop*>(controller.Fm_PointShop.data());
    ASSERT_FALSE(screen.isNull()) << "the icon click shows no point screen";
    ASSERT_TRUE(showActive(*screen));
    // The shop's 5 % rounded up, from the sign-in.
    EXPECT_EQ(edit(screen, "edit_point")->placeholderText(), QStringLiteral("(금액의 5%)"));
    keys(*screen, edit(screen, "edit_price"), QStringLiteral("12345"));
    // 12345 at 5 % is 617.25, which the shop's rounding up turns into 618, as in the first
    // ProposedPoints case.
    EXPECT_EQ(edit(screen, "edit_point")->text(), QStringLiteral("618"));
    keys(*screen, edit(screen, "edit_phone"), QStringLiteral("12345678"));
    // No radio button is clicked before this confirm, so the default mode saves; the use below
    // needs radio_use first.
    click(btn(screen, "btn_confirm_dual"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("적립 완료 되었습니다.") });
    EXPECT_EQ(requestBodies(QStringLiteral("/api/save")),
        QStringList {
            QStringLiteral(R"({"type":"phone","phone":"01012345678","sex":"","age":"","level_id":"",)"
                           R"("staff":"이하늘","memo":"","price":"12345","point":"618"})") });
    // A finished save hides the screen and shows the icon again.
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(controller.Fm_Wait->isVisible()) << "back at the icon";

    presenter().clear();
    click(testsupport::child<TNimboImgButtom>(icon, "img_bg"));
    ASSERT_TRUE(showActive(*screen));
    // The same screen object is shown again, and showing it empties the price typed for the save.
    EXPECT_EQ(edit(screen, "edit_price")->text(), QString()) << "cleared at showing";
    keys(*screen, edit(screen, "edit_phone"), QStringLiteral("12345678"));
    // For a use the points are typed straight into edit_point, with no price to derive them from.
    keys(*screen, edit(screen, "edit_point"), QStringLiteral("100"));
    click(btn(screen, "radio_use"));
    click(btn(screen, "btn_confirm_dual"));
    EXPECT_EQ(presenter().messages(), QStringList { QStringLiteral("차감 완료 되었습니다.") });
    // Only the number of use requests is checked here, not their body.
    EXPECT_EQ(requestBodies(QStringLiteral("/shop_card/point_use")).size(), 1);
    EXPECT_TRUE(controller.Fm_Wait->isVisible());
}

} // namespace
