#pragma once
// The login screen: the shop's owner or a sub-admin signs in with the shop's
// phone number and an SMS code, or the screen signs in by itself with the
// stored token. It fills the login record and tells the controller through
// OnOKLogin (signed in) or OnWaitBack (left without signing in).
#include "Views.h"
#include "logic/SignIn.h"
#include "ui/widgets/WindowDrag.h"

#include <memory>

class QLineEdit;
class TAppUpdate;

class TFm_Login : public TLoginView {
    Q_OBJECT
public:
    explicit TFm_Login(QWidget* parent = nullptr);
    ~TFm_Login() override;

    // Set by the controller before each showing: the shop logged out in this
    // run, so the screen must not sign in by itself.
    bool isLogout = false;
    void setIsLogout(bool value) override { isLogout = value; }
    // The update check, created at the first showing and kept.
    TAppUpdate* appupdate = nullptr;

    // Requests an SMS code for the number in the phone entry.
    void SendAuthSms();
    // Signs in with the phone number and the code; true on success.
    bool AuthSmsLogin();
    // Loads the shop into the login record and setting.ini (the automatic
    // sign-in with a stored token); true on success.
    bool LoadShopInfo();
    // Starts the update check; its outcome releases the automatic sign-in.
    void UpdateCheck();
    void UpdateOnChange(QObject* Sender);

    // The handlers of the screen's controls.
    void btn_sendsmsClick();
    void btn_loginClick();
    void btn_exitClick();
    void btn_key_clearClick();
    void check_autologinClick();
    void radio_admin3Click();
    void radio_subadmin3Click();
    void Timer_AutoLoginTimer();

    // Which account kind is selected (exactly one of the two marks is down).
    bool ownerSelected() const;

    // OnOKLogin and OnWaitBack are the signals of TLoginView.

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void edit_phoneChange();
    void selectOwner(bool owner);
    void startAutoLoginTimer();
    QLineEdit* keypadTarget() const;
    void leaveScreen();
    void wireControls();
    // What the entries hold for a request.
    signin::Entries entries() const;
    // Logs the outcome's error under "[TFm_Login.<operation>] err : ", shows
    // its message; its success.
    bool report(const signin::Outcome& outcome, const char* operation);

    // The controls, named as the log lines and the layout name them.
    struct Controls;
    std::unique_ptr<Controls> ui;
    bool m_formatting = false;
    // Dragging by the title band, the body and the heading.
    WindowDrag m_drag { this };
};
