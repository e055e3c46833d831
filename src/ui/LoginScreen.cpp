/*
 * Runs the sign-in window. It takes a phone number and a four-digit SMS code, an owner or
 * sub-owner choice and an auto sign-in check, and offers a keypad that types into the focused
 * entry. Controls builds the widgets at fixed positions; the constructor wires them, fixes the
 * size at 724 x 484 and centres the window. Each non-spontaneous show restores the saved login
 * data and runs the update check. When no update is found, the 500 ms timer fires once and tries
 * to sign in with the saved token. Either sign-in path then hides the window and emits OnOKLogin;
 * leaving emits OnWaitBack. The requests go through signin, and report logs their errors and shows
 * their messages.
 */
#include "LoginScreen.h"

#include "logic/SignIn.h"

#include "base/AppConfig.h"
#include "base/ErrorManager.h"
#include "base/LoginInfo.h"
#include "base/Redaction.h"
#include "base/SystemInfo.h"
#include "base/TextHelpers.h"
#include "service/Transport.h"
#include "service/UpdateCheck.h"
#include "ui/skin/Skin.h"
#include "ui/widgets/Keypad.h"
#include "ui/widgets/Named.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/PhoneBox.h"
#include "ui/widgets/PictureButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <stdexcept>

namespace {

constexpr int kCompletePhoneLength = 13; // 3 + 4 + 4 digits and two dashes

// The heading: "로그인 하세요!" and the two red notes.
QPixmap headingPicture()
{
    // A transparent 289 x 79 picture: the heading fills the top 40 px and the notes lie at y 44
    // and 62, each 16 high, ending at 78.
    QPixmap pm(289, 79);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(skin::textDark());
    p.setFont(skin::entryFont(30));
    skin::drawTextLine(
        p, QRect(0, 0, 289, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("로그인 하세요!"));
    p.setPen(skin::coral());
    p.setFont(skin::captionFont(12));
    skin::drawTextLine(p, QRect(0, 44, 289, 16), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("* 운영자/부운영자 모두 로그인 가능합니다."));
    skin::drawTextLine(p, QRect(0, 62, 289, 16), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("* 인증번호 발송까지 1분 이상 소요될 수 있습니다."));
    return pm;
}

// Callers that pass 0 x 0 call adjustSize afterwards to fit the label to its pixmap.
QLabel* picture(QWidget* parent, const QPixmap& pm, int x, int y, int w, int h)
{
    auto* l = new QLabel(parent);
    l->setPixmap(pm);
    l->setGeometry(x, y, w, h);
    return l;
}

// A picture that reacts to the mouse but does not change with it.
TNimboImgButtom* clickPicture(QWidget* parent, const QPixmap& pm, int x, int y)
{
    return makeImageButton(parent, pm, pm, x, y);
}

void caretToEnd(QLineEdit* edit) { edit->setCursorPosition(int(edit->text().size())); }

} // namespace

// The controls, named as the log lines and the layout name them (each
// control's object name). Pictures that react to the mouse, click areas and
// label buttons are picture buttons; a click area has no picture.
struct TFm_Login::Controls {
    // The body, title and heading are attached to the window drag in wireControls.
    TNimboImgButtom* Image1 = nullptr; // body background, drags the window
    TNimboImgButtom* Image2 = nullptr; // title band, drags the window
    TNimboImgButtom* Image3 = nullptr; // heading, drags the window
    QLabel* bar = nullptr;
    QLabel* btn_exit_img = nullptr;
    TNimboImgButtom* btn_exit = nullptr;
    // The click areas over marks and labels are what get connected; the marks themselves only show
    // the choice.
    TNimboImgButtom* radio_admin3 = nullptr;
    TNimboImgButtom* radio_subadmin3 = nullptr;
    TNimboImgButtom* radio_admin = nullptr;
    TNimboImgButtom* radio_subadmin = nullptr;
    QLabel* radio_admin2 = nullptr;
    QLabel* radio_subadmin2 = nullptr;
    // This frame's down state follows the phone box's focus (see eventFilter); img_sendsms does
    // the same for the code box.
    TNimboImgButtom* img_phone = nullptr;
    QLineEdit* edit_phone = nullptr;
    TNimboImgButtom* btn_sendsms = nullptr;
    TNimboImgButtom* img_sendsms = nullptr;
    QLineEdit* edit_smspw = nullptr;
    // Its down state is the auto sign-in flag that entries() and the timer read.
    TNimboImgButtom* check_autologin = nullptr;
    TNimboImgButtom* Image12 = nullptr;
    TNimboImgButtom* btn_login = nullptr;
    TKeypad* keypad = nullptr;
    // Started by the update check's outcome, not at construction.
    QTimer* Timer_AutoLogin = nullptr;

    explicit Controls(QWidget* screen);
};

TFm_Login::Controls::Controls(QWidget* screen)
{
    // The body is painted by the window (paintEvent); this area takes its clicks.
    Image1 = named(makeClickArea(screen, QRect(0, 67, 724, 417)), "Image1");
    Image2 = named(clickPicture(screen, skin::titleBand(), 0, 0), "Image2");
    // The 22 x 22 cross at (680, 24) lies inside the close area, which is created after it so that
    // the area takes the clicks.
    btn_exit_img = named(picture(screen, skin::closeCross(), 680, 24, 22, 22), "btn_exit_img");
    btn_exit = named(makeClickArea(screen, QRect(656, 0, 68, 67)), "btn_exit");
    Image3 = named(clickPicture(screen, headingPicture(), 54, 86), "Image3");
    // The separator lies under the heading, which ends at y 86 + 79 = 165.
    bar = named(picture(screen, skin::separator(330), 54, 180, 330, 1), "bar");

    radio_admin = named(
        makeImageButton(screen, skin::radioMark(false), skin::radioMark(true), 68, 193), "radio_admin");
    radio_subadmin = named(
        makeImageButton(screen, skin::radioMark(false), skin::radioMark(true), 191, 193), "radio_subadmin");
    const QFont markFont = skin::entryFont(17);
    radio_admin2
        = named(picture(screen, skin::textPicture(QStringLiteral("운영자"), markFont, skin::textDark()), 107,
                    199, 0, 0),
            "radio_admin2");
    radio_admin2->adjustSize();
    radio_subadmin2
        = named(picture(screen, skin::textPicture(QStringLiteral("부운영자"), markFont, skin::textDark()),
                    230, 199, 0, 0),
            "radio_subadmin2");
    radio_subadmin2->adjustSize();
    // The click areas lie over the marks and their labels.
    radio_admin3 = named(makeClickArea(screen, QRect(54, 184, 124, 47)), "radio_admin3");
    radio_subadmin3 = named(makeClickArea(screen, QRect(184, 184, 137, 47)), "radio_subadmin3");

    img_phone = named(makeImageButton(screen, skin::entryFrame(QSize(330, 50), false),
                          skin::entryFrame(QSize(330, 50), true), 54, 240),
        "img_phone");
    edit_phone = named(new QLineEdit(screen), "edit_phone");
    edit_phone->setGeometry(68, 248, 299, 33);
    edit_phone->setFrame(false);
    edit_phone->setAlignment(Qt::AlignCenter);
    edit_phone->setFont(skin::entryFont(24, true));
    // 13 is the length of a fully formatted number, the same length edit_phoneChange checks.
    edit_phone->setMaxLength(13);
    edit_phone->setPlaceholderText(QStringLiteral("휴대폰 번호"));
    edit_phone->setText(QStringLiteral("010-"));

    btn_sendsms = named(
        clickPicture(screen,
            skin::button(QSize(115, 50), QStringLiteral("인증번호"), skin::ButtonKind::Dark, 17), 54, 298),
        "btn_sendsms");

    img_sendsms = named(makeImageButton(screen, skin::entryFrame(QSize(209, 50), false),
                            skin::entryFrame(QSize(209, 50), true), 175, 298),
        "img_sendsms");
    edit_smspw = named(new QLineEdit(screen), "edit_smspw");
    edit_smspw->setGeometry(191, 308, 176, 32);
    edit_smspw->setFrame(false);
    edit_smspw->setAlignment(Qt::AlignCenter);
    edit_smspw->setFont(skin::entryFont(17, false));
    // Four characters at most, so a code that passes btn_loginClick is exactly four digits.
    edit_smspw->setMaxLength(4);
    edit_smspw->setEchoMode(QLineEdit::Password);
    edit_smspw->setPlaceholderText(QStringLiteral("SMS 인증번호 (4자리)"));

    const QString entryStyle = QStringLiteral("QLineEdit { border: none; background: white; color: %1; "
                                              "lineedit-password-character: 9679; }")
                                   .arg(skin::textDark().name());
    edit_phone->setStyleSheet(entryStyle);
    edit_smspw->setStyleSheet(entryStyle);
    // Digits only, also from the input method (Hangul mode) and pastes.
    KeepDigits(edit_phone, QStringLiteral("-"));
    KeepDigits(edit_smspw);

    check_autologin = named(
        makeImageButton(screen, skin::checkMark(false), skin::checkMark(true), 54, 362), "check_autologin");
    Image12 = named(clickPicture(screen,
                        skin::textPicture(QStringLiteral("자동로그인"), skin::entryFont(15, false),
                            skin::textDark(), QSize(83, 19)),
                        95, 369),
        "Image12");

    btn_login = named(
        clickPicture(screen,
            skin::button(QSize(330, 56), QStringLiteral("로그인"), skin::ButtonKind::Confirm, 21), 54, 410),
        "btn_login");

    const TKeypad::Layout keys { { { 550, 369 }, { 469, 96 }, { 549, 96 }, { 630, 96 }, { 469, 187 },
                                     { 550, 187 }, { 630, 187 }, { 469, 278 }, { 550, 278 }, { 630, 278 } },
        { 469, 369 }, { 630, 369 } };
    // A dash left alone by the back key stays (the counter screens drop it).
    keypad = new TKeypad(screen, keys, TKeypad::BackRule::KeepLoneDash);

    // Both account click areas show the hand over their whole area (they lie
    // over the marks and labels).
    const QList<QWidget*> handWidgets = { radio_admin, radio_subadmin, check_autologin, Image12, btn_exit,
        radio_admin3, radio_subadmin3, btn_sendsms, btn_login };
    for (QWidget* w : handWidgets)
        w->setCursor(Qt::PointingHandCursor);

    // Not single-shot, but Timer_AutoLoginTimer stops it first, so each start gives one attempt.
    Timer_AutoLogin = new QTimer(screen);
    Timer_AutoLogin->setObjectName(QStringLiteral("Timer_AutoLogin"));
    Timer_AutoLogin->setInterval(500);
}

// ---------------------------------------------------------------------------

TFm_Login::TFm_Login(QWidget* parent)
    : TLoginView(parent)
{
    TLoginInfo::UseLoginInfo();
    skin::applyWindowLook(this, false);
    // The controls must exist before wireControls connects them.
    ui = std::make_unique<Controls>(this);
    wireControls();
    setFixedSize(724, 484);
    // Without a primary screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFm_Login::~TFm_Login() = default;

void TFm_Login::wireControls()
{
    for (TNimboImgButtom* w : { ui->Image1, ui->Image2, ui->Image3 })
        m_drag.attach(w);
    ui->edit_phone->installEventFilter(this);
    ui->edit_smspw->installEventFilter(this);
    // The keypad gets a function instead of a fixed entry, so the target is the focused entry at
    // the time of use.
    ui->keypad->setTarget([this] { return keypadTarget(); });

    connect(ui->btn_exit, &TNimboImgButtom::clicked, this, &TFm_Login::btn_exitClick);
    connect(ui->radio_admin3, &TNimboImgButtom::clicked, this, &TFm_Login::radio_admin3Click);
    connect(ui->radio_subadmin3, &TNimboImgButtom::clicked, this, &TFm_Login::radio_subadmin3Click);
    connect(ui->check_autologin, &TNimboImgButtom::clicked, this, &TFm_Login::check_autologinClick);
    // The caption beside the check toggles it too.
    connect(ui->Image12, &TNimboImgButtom::clicked, this, &TFm_Login::check_autologinClick);
    connect(ui->btn_sendsms, &TNimboImgButtom::clicked, this, &TFm_Login::btn_sendsmsClick);
    connect(ui->btn_login, &TNimboImgButtom::clicked, this, &TFm_Login::btn_loginClick);
    // Enter in the code box signs in, like the login button.
    connect(ui->edit_smspw, &QLineEdit::returnPressed, this, &TFm_Login::btn_loginClick);
    connect(ui->edit_phone, &QLineEdit::textChanged, this, &TFm_Login::edit_phoneChange);
    connect(ui->keypad, &TKeypad::clearClicked, this, &TFm_Login::btn_key_clearClick);
    connect(ui->Timer_AutoLogin, &QTimer::timeout, this, &TFm_Login::Timer_AutoLoginTimer);
}

// ---- Showing and leaving ----------------------------------------------------

void TFm_Login::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring a minimised window is not a new showing.
    if (!event->spontaneous())
        FormShow();
}

void TFm_Login::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    // Only the body below the 67 px title band is painted here.
    skin::paintBody(p, QPoint(0, 67));
}

void TFm_Login::FormShow()
{
    WriteLog(QStringLiteral("[TFm_Login.FormShow]"));
    const TLoginInfo& li = LoginInfo();
    selectOwner(li.Admin);
    // A saved phone replaces the starting "010-"; an empty one leaves it.
    if (!li.LoginPhone.isEmpty())
        ui->edit_phone->setText(li.LoginPhone);
    activateWindow();
    ui->edit_phone->setFocus();
    caretToEnd(ui->edit_phone);
    ui->check_autologin->setDown(li.AutoLogin);
    // The saved code is restored only when auto sign-in is on, which the timer's sign-in needs.
    if (ui->check_autologin->down())
        ui->edit_smspw->setText(li.LoginSmsPw);
    // The update check comes last, because its outcome starts the auto sign-in timer.
    UpdateCheck();
}

void TFm_Login::closeEvent(QCloseEvent* event)
{
    // The screen lives until the program ends: closing only leaves it. A
    // hidden screen has already been left.
    event->ignore();
    // A window that was already left and hidden does not emit OnWaitBack a second time.
    if (!isVisible())
        return;
    WriteLog(QStringLiteral("[TFm_Login.FormClose]"));
    btn_exitClick();
}

void TFm_Login::btn_exitClick()
{
    WriteLog(QStringLiteral("[TFm_Login.btn_exitClick]"));
    leaveScreen();
    // The window is hidden and its timer stopped before anyone is told it was left.
    Q_EMIT OnWaitBack();
}

void TFm_Login::leaveScreen()
{
    // A screen the user has left must not sign in behind the icon.
    ui->Timer_AutoLogin->stop();
    hide();
}

bool TFm_Login::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edit_phone || watched == ui->edit_smspw) {
        TNimboImgButtom* frame = watched == ui->edit_phone ? ui->img_phone : ui->img_sendsms;
        switch (event->type()) {
        case QEvent::FocusIn:
            frame->setDown(true);
            break;
        case QEvent::FocusOut:
            frame->setDown(false);
            break;
        case QEvent::KeyPress: {
            // Digits only from the keyboard; editing and shortcut keys pass.
            const QString text = static_cast<QKeyEvent*>(event)->text();
            // A printable non-digit such as "a" is swallowed. Empty text (arrow keys) and control
            // characters such as backspace pass to the entry.
            if (!text.isEmpty() && text.at(0).isPrint()
                && !(text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')))
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Entry and keypad -------------------------------------------------------

void TFm_Login::edit_phoneChange()
{
    // The change the reformatting itself makes is handled by the outer call.
    if (m_formatting)
        return;
    FormatPhoneBox(ui->edit_phone, m_formatting);
    // Once the text reaches 13 characters, such as 010-1234-5678, the focus moves on to the code
    // box.
    if (ui->edit_phone->text().size() == kCompletePhoneLength)
        ui->edit_smspw->setFocus();
}

QLineEdit* TFm_Login::keypadTarget() const
{
    // The keys never take the focus, so the entry that had it keeps it.
    return focusWidget() == ui->edit_smspw ? ui->edit_smspw : ui->edit_phone;
}

void TFm_Login::btn_key_clearClick()
{
    // Clearing restores the "010-" start rather than an empty box.
    ui->edit_phone->setText(QStringLiteral("010-"));
    ui->edit_smspw->clear();
    ui->edit_phone->setFocus();
    caretToEnd(ui->edit_phone);
}

void TFm_Login::check_autologinClick() { ui->check_autologin->setDown(!ui->check_autologin->down()); }

void TFm_Login::radio_admin3Click()
{
    // Clicking the choice that is already selected changes nothing.
    if (!ownerSelected())
        selectOwner(true);
}

void TFm_Login::radio_subadmin3Click()
{
    if (ownerSelected())
        selectOwner(false);
}

void TFm_Login::selectOwner(bool owner)
{
    ui->radio_admin->setDown(owner);
    ui->radio_subadmin->setDown(!owner);
}

bool TFm_Login::ownerSelected() const { return ui->radio_admin->down(); }

// ---- Update check and automatic sign-in --------------------------------------

void TFm_Login::startAutoLoginTimer()
{
    // Switching on a running timer does not restart its interval.
    if (!ui->Timer_AutoLogin->isActive())
        ui->Timer_AutoLogin->start();
}

void TFm_Login::UpdateCheck()
{
    WriteLog(QStringLiteral("[TFm_Login.UpdateCheck]"));
    // The updater is made once and reused on later showings.
    if (!appupdate)
        appupdate = new TAppUpdate(this);
    if (appupdate->init(QStringLiteral("PunchlyPos2"), GetProductVersion(), appConfig().updateFeed)) {
        // UniqueConnection keeps repeated showings from connecting the handler more than once.
        connect(appupdate, &TAppUpdate::OnChange, this, &TFm_Login::UpdateOnChange, Qt::UniqueConnection);
        appupdate->CheckAndInstall();
    } else {
        // When the updater cannot start, sign-in goes ahead without waiting for it.
        startAutoLoginTimer();
    }
}

void TFm_Login::UpdateOnChange(QObject* Sender)
{
    Q_UNUSED(Sender);
    const TCallbackState state = appupdate->OnState();
    // Any state except cbFound lets auto sign-in go ahead; a found update keeps it waiting. A
    // repeated state cannot restart a running timer.
    if (state != TCallbackState::cbFound)
        startAutoLoginTimer();
    WriteLog(QStringLiteral("[WinSparkle] UpdateOnChange = ") + CallbackStateName(state));
}

void TFm_Login::Timer_AutoLoginTimer()
{
    ui->Timer_AutoLogin->stop();
    // After a logout, or with auto sign-in off, the timer does nothing more.
    if (isLogout || !ui->check_autologin->down())
        return;
    TLoginInfo& li = LoginInfo();
    // The token itself never reaches the log file.
    WriteLog(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer] old : ") + RedactSecret(li.Token));
    if (li.Token.isEmpty()) {
        // With no saved token, a full sign-in runs with the restored phone and code.
        btn_loginClick();
        return;
    }
    bool renewed = false;
    const QString token = signin::RenewTokenIfDue(li.Token, &renewed);
    // An empty result stops the attempt silently and leaves the window open.
    if (token.isEmpty())
        return;
    if (renewed)
        WriteLog(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer] new : ") + RedactSecret(token));
    // Only once the shop data has loaded does the window close and report success.
    if (LoadShopInfo()) {
        leaveScreen();
        Q_EMIT OnOKLogin();
    }
}

// ---- Requests ------------------------------------------------------------------

signin::Entries TFm_Login::entries() const
{
    return { ui->edit_phone->text().trimmed(), ui->edit_smspw->text().trimmed(), ownerSelected(),
        ui->check_autologin->down() };
}

// An outcome can carry both a logged error and a shown message; the return is only its ok flag.
bool TFm_Login::report(const signin::Outcome& outcome, const char* operation)
{
    if (!outcome.error.isEmpty())
        WriteLog(QStringLiteral("[TFm_Login.") + QLatin1String(operation) + QStringLiteral("] err : ")
            + outcome.error);
    if (!outcome.message.isEmpty())
        MsgBox(outcome.message);
    return outcome.ok;
}

void TFm_Login::btn_sendsmsClick()
{
    BusyPointer busy;
    try {
        SendAuthSms();
    } catch (const std::exception& e) {
        // An unreadable reply ends the request without a message.
        WriteLog(QStringLiteral("[TFm_Login.SendAuthSms] err : ") + QString::fromUtf8(e.what()));
    }
}

void TFm_Login::SendAuthSms()
{
    WriteLog(QStringLiteral("[TFm_Login.SendAuthSms]"));
    // Whatever RequestSmsCode returns is shown as the message.
    MsgBox(signin::RequestSmsCode(ui->edit_phone->text().trimmed(), ownerSelected()));
}

void TFm_Login::btn_loginClick()
{
    WriteLog(QStringLiteral("[TFm_Login.btn_loginClick]"));
    // At least 10 digits are needed: "010-123-4567" passes, and the bare start "010-" (3 digits)
    // does not.
    if (DigitsOnly(ui->edit_phone->text()).size() < 10) {
        MsgBox(QStringLiteral("핸드폰번호를 정확히 입력하세요."));
        return;
    }
    if (ui->edit_smspw->text().size() < 4) {
        MsgBox(QStringLiteral("인증번호를 정확히 입력하세요."));
        return;
    }
    if (AuthSmsLogin()) {
        leaveScreen();
        Q_EMIT OnOKLogin();
    }
}

bool TFm_Login::AuthSmsLogin()
{
    WriteLog(QStringLiteral("[TFm_Login.AuthSmsLogin]"));
    return report(signin::SignInWithCode(entries()), "AuthSmsLogin");
}

bool TFm_Login::LoadShopInfo()
{
    // Only the automatic sign-in runs it on its own; its errors carry that tag.
    return report(signin::LoadShop(entries()), "Timer_AutoLoginTimer");
}
