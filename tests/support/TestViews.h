/*
 * Test doubles for the controller's views. The login, counter and benefit views keep in public
 * fields what the controller passes them. Each helper hides its view before emitting the event a
 * user would raise. TestFactory counts every view it makes into the Made the test passes in; with
 * counters false it makes neither a stamp nor a point counter.
 */
#pragma once
// Views for tests of the controller: each records what the controller hands
// it and raises its events on request, the way the real views do.
#include "base/LoginInfo.h"
#include "ui/Views.h"

#include <QList>

namespace testsupport::views {

class TestWait : public TWaitView {
public:
    void click()
    {
        hide();
        Q_EMIT OnWaitClick();
    }
    void confirmExit()
    {
        hide();
        Q_EMIT OnFormClose();
    }
};

class TestLogin : public TLoginView {
public:
    void setIsLogout(bool value) override { isLogout = value; }
    // LoginInfo is set before the signal, so handlers of OnOKLogin already find the login and the
    // kind of shop chosen.
    void signIn(bool pointShop)
    {
        LoginInfo().Login = true;
        LoginInfo().PointShop = pointShop;
        hide();
        Q_EMIT OnOKLogin();
    }
    void leave()
    {
        hide();
        Q_EMIT OnWaitBack();
    }
    bool isLogout = false;
};

class TestCounter : public TCounterView {
public:
    void MemgerInfo(const TCustomerInfo& info) override { received.append(info); }
    void SaveFinish() override { ++saveFinished; }
    void logout()
    {
        hide();
        Q_EMIT OnLogout();
        // Still alive inside its own handler.
        aliveAfterLogout = true;
    }
    QList<TCustomerInfo> received;
    int saveFinished = 0;
    // Becomes true only after OnLogout's handlers have returned into logout.
    bool aliveAfterLogout = false;
};

class TestBenefit : public TBenefitView {
public:
    void setCustomerInfo(const TCustomerInfo& info) override { cInfo = info; }
    TCustomerInfo cInfo;
};

class TestNotice : public TNoticeView {
public:
    void setNotice(int, const QString&) override { }
};

struct Made {
    int wait = 0, login = 0, stamp = 0, point = 0, benefit = 0, notice = 0;
};

class TestFactory : public TViewFactory {
public:
    explicit TestFactory(Made* made, bool counters = true)
        : m(made)
        , withCounters(counters)
    {
    }
    // Each create counts into *m first and then returns a new view, through the comma operator.
    TWaitView* createWait() override { return ++m->wait, new TestWait; }
    TLoginView* createLogin() override { return ++m->login, new TestLogin; }
    TCounterView* createStampShop() override
    {
        // With withCounters false, both counter creators return nullptr and leave the counts
        // unchanged.
        return withCounters ? (++m->stamp, new TestCounter) : nullptr;
    }
    TCounterView* createPointShop() override
    {
        return withCounters ? (++m->point, new TestCounter) : nullptr;
    }
    TBenefitView* createBenefitUse() override { return ++m->benefit, new TestBenefit; }
    TNoticeView* createNotice() override { return ++m->notice, new TestNotice; }
    Made* m;
    bool withCounters;
};

} // namespace testsupport::views
