#pragma once
// Views for tests that drive the real controller without the real login
// screen: the login screen is a stub that signs in when told, the notice is
// the program's real window, the other views are missing (the controller logs
// that and keeps the current view).
#include "base/LoginInfo.h"
#include "ui/NoticeWindow.h"
#include "ui/Views.h"

namespace testsupport {

class StubLogin : public TLoginView {
public:
    void setIsLogout(bool value) override { isLogout = value; }
    // Signed in: the record says so, the screen hides and tells the controller.
    void signIn()
    {
        LoginInfo().Login = true;
        hide();
        Q_EMIT OnOKLogin();
    }
    bool isLogout = false;
};

class StubViewFactory : public TViewFactory {
public:
    TWaitView* createWait() override { return nullptr; }
    TLoginView* createLogin() override { return new StubLogin; }
    TCounterView* createStampShop() override { return nullptr; }
    TCounterView* createPointShop() override { return nullptr; }
    TBenefitView* createBenefitUse() override { return nullptr; }
    TNoticeView* createNotice() override { return ++noticesMade, new TFm_Notice; }
    int noticesMade = 0;
};

} // namespace testsupport
