#pragma once
// The login screen: the shop's owner or a sub-admin signs in with the shop's
// phone number and an SMS code, or the screen signs in by itself with the
// stored token. It fills the login record and tells the controller through
// OnOKLogin (signed in) or OnWaitBack (left without signing in).
#include "Views.h"
#include "logic/SignIn.h"
#include "ui/widgets/WindowDrag.h"

class QLabel;
class QLineEdit;
class QTimer;
class TNimboImgButtom;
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

    // Controls, named as the log lines and the layout name them. Pictures
    // that react to the mouse, click areas and label buttons are picture
    // buttons; a click area has no picture.
    TNimboImgButtom* Image1 = nullptr; // body background, drags the window
    TNimboImgButtom* Image2 = nullptr; // title band, drags the window
    TNimboImgButtom* Image3 = nullptr; // heading, drags the window
    QLabel* bar = nullptr;
    QLabel* btn_exit_img = nullptr;
    TNimboImgButtom* btn_exit = nullptr;
    TNimboImgButtom* radio_admin3 = nullptr;
    TNimboImgButtom* radio_subadmin3 = nullptr;
    TNimboImgButtom* radio_admin = nullptr;
    TNimboImgButtom* radio_subadmin = nullptr;
    QLabel* radio_admin2 = nullptr;
    QLabel* radio_subadmin2 = nullptr;
    TNimboImgButtom* img_phone = nullptr;
    QLineEdit* edit_phone = nullptr;
    TNimboImgButtom* btn_sendsms = nullptr;
    TNimboImgButtom* img_sendsms = nullptr;
    QLineEdit* edit_smspw = nullptr;
    TNimboImgButtom* check_autologin = nullptr;
    TNimboImgButtom* Image12 = nullptr;
    TNimboImgButtom* btn_login = nullptr;
    TNimboImgButtom* btn_key[10] = {}; // btn_key0 .. btn_key9
    TNimboImgButtom* btn_key_clear = nullptr;
    TNimboImgButtom* btn_key_back = nullptr;
    QTimer* Timer_AutoLogin = nullptr;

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
    void btn_keyClick(int digit);
    void btn_key_backClick();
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
    void buildControls();
    // What the entries hold for a request.
    signin::Entries entries() const;
    // Logs the outcome's error under "[TFm_Login.<operation>] err : ", shows
    // its message; its success.
    bool report(const signin::Outcome& outcome, const char* operation);

    bool m_formatting = false;
    // Dragging by the title band, the body and the heading.
    WindowDrag m_drag { this };
};
