#pragma once
// What the controller needs of each kind of view, and the one factory that
// makes them. Views never open one another: each hides itself and raises one
// of the events below; the controller decides what comes next.
//
// A real view derives from its interface instead of QWidget and raises the
// interface's signals (it must not declare signals of the same names again,
// or the controller would not hear them). Test views derive from the same
// interfaces.
#include "base/Records.h"

#include <QWidget>

// The waiting icon.
class TWaitView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

Q_SIGNALS:
    // The picture was clicked; the icon has hidden itself.
    void OnWaitClick();
    // The user confirmed the end of the program; the icon has hidden itself.
    void OnFormClose();
};

// The login screen.
class TLoginView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Set before each showing: true once the shop logged out in this run, so
    // the screen must not sign in by itself.
    virtual void setIsLogout(bool value) = 0;

Q_SIGNALS:
    // Signed in; the screen has hidden itself and the login record is complete.
    void OnOKLogin();
    // Left without signing in; the screen has hidden itself.
    void OnWaitBack();
};

// The stamp and the point counter screens.
class TCounterView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The screen copies the record and acts on it (with a phone number in it,
    // fills the number and looks the member up).
    virtual void MemgerInfo(const TCustomerInfo& info) = 0;
    // The tablet reported the end of a customer-entered save.
    virtual void SaveFinish() = 0;

Q_SIGNALS:
    // The screen closed itself (after a save, a use or its close button).
    void OnWaitBack();
    // The user chose logout in the settings dialog; the screen has hidden itself.
    void OnLogout();
    // The settings dialog closed without logout; the tablet option may have changed.
    void OnUseTablet();
};

// The benefit-use screen.
class TBenefitView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // A request's `cInfo` (benefit list included): shown at once, up or not.
    virtual void setCustomerInfo(const TCustomerInfo& info) = 0;

Q_SIGNALS:
    void OnLogout();
};

// The notice window.
class TNoticeView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The notice's number and its HTML content.
    virtual void setNotice(int noticeNo, const QString& content) = 0;
};

// Makes the views. The controller owns what it gets (top-level windows, no
// parent). A null result means that kind of view is not available in this
// build; the controller then keeps the current view and logs it.
class TViewFactory {
public:
    virtual ~TViewFactory() = default;
    virtual TWaitView* createWait() = 0;
    virtual TLoginView* createLogin() = 0;
    virtual TCounterView* createStampShop() = 0;
    virtual TCounterView* createPointShop() = 0;
    virtual TBenefitView* createBenefitUse() = 0;
    virtual TNoticeView* createNotice() = 0;
};
