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

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

constexpr int kCompletePhoneLength = 13; // 3 + 4 + 4 digits and two dashes

// The heading: "로그인 하세요!" and the two red notes.
QPixmap headingPicture()
{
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

// ---------------------------------------------------------------------------

TFm_Login::TFm_Login(QWidget* parent)
    : TLoginView(parent)
{
    TLoginInfo::UseLoginInfo();
    skin::applyWindowLook(this, false);
    buildControls();
    Timer_AutoLogin = new QTimer(this);
    Timer_AutoLogin->setInterval(500);
    connect(Timer_AutoLogin, &QTimer::timeout, this, &TFm_Login::Timer_AutoLoginTimer);
    setFixedSize(724, 484);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFm_Login::~TFm_Login() = default;

void TFm_Login::buildControls()
{
    // The body is painted by the window (paintEvent); this area takes its clicks.
    Image1 = makeClickArea(this, QRect(0, 67, 724, 417));
    Image2 = clickPicture(this, skin::titleBand(), 0, 0);
    btn_exit_img = picture(this, skin::closeCross(), 680, 24, 22, 22);
    btn_exit = makeClickArea(this, QRect(656, 0, 68, 67));
    Image3 = clickPicture(this, headingPicture(), 54, 86);
    bar = picture(this, skin::separator(330), 54, 180, 330, 1);

    radio_admin = makeImageButton(this, skin::radioMark(false), skin::radioMark(true), 68, 193);
    radio_subadmin = makeImageButton(this, skin::radioMark(false), skin::radioMark(true), 191, 193);
    const QFont markFont = skin::entryFont(17);
    radio_admin2 = picture(
        this, skin::textPicture(QStringLiteral("운영자"), markFont, skin::textDark()), 107, 199, 0, 0);
    radio_admin2->adjustSize();
    radio_subadmin2 = picture(
        this, skin::textPicture(QStringLiteral("부운영자"), markFont, skin::textDark()), 230, 199, 0, 0);
    radio_subadmin2->adjustSize();
    // The click areas lie over the marks and their labels.
    radio_admin3 = makeClickArea(this, QRect(54, 184, 124, 47));
    radio_subadmin3 = makeClickArea(this, QRect(184, 184, 137, 47));

    img_phone = makeImageButton(
        this, skin::entryFrame(QSize(330, 50), false), skin::entryFrame(QSize(330, 50), true), 54, 240);
    edit_phone = new QLineEdit(this);
    edit_phone->setGeometry(68, 248, 299, 33);
    edit_phone->setFrame(false);
    edit_phone->setAlignment(Qt::AlignCenter);
    edit_phone->setFont(skin::entryFont(24, true));
    edit_phone->setMaxLength(13);
    edit_phone->setPlaceholderText(QStringLiteral("휴대폰 번호"));
    edit_phone->setText(QStringLiteral("010-"));

    btn_sendsms = clickPicture(
        this, skin::button(QSize(115, 50), QStringLiteral("인증번호"), skin::ButtonKind::Dark, 17), 54, 298);

    img_sendsms = makeImageButton(
        this, skin::entryFrame(QSize(209, 50), false), skin::entryFrame(QSize(209, 50), true), 175, 298);
    edit_smspw = new QLineEdit(this);
    edit_smspw->setGeometry(191, 308, 176, 32);
    edit_smspw->setFrame(false);
    edit_smspw->setAlignment(Qt::AlignCenter);
    edit_smspw->setFont(skin::entryFont(17, false));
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

    check_autologin = makeImageButton(this, skin::checkMark(false), skin::checkMark(true), 54, 362);
    Image12 = clickPicture(this,
        skin::textPicture(
            QStringLiteral("자동로그인"), skin::entryFont(15, false), skin::textDark(), QSize(83, 19)),
        95, 369);

    btn_login = clickPicture(
        this, skin::button(QSize(330, 56), QStringLiteral("로그인"), skin::ButtonKind::Confirm, 21), 54, 410);

    const KeypadLayout keypad { { { 550, 369 }, { 469, 96 }, { 549, 96 }, { 630, 96 }, { 469, 187 },
                                    { 550, 187 }, { 630, 187 }, { 469, 278 }, { 550, 278 }, { 630, 278 } },
        { 469, 369 }, { 630, 369 } };
    const KeypadKeys keys = makeKeypad(
        this, keypad, [this](int d) { btn_keyClick(d); }, [this] { btn_key_clearClick(); },
        [this] { btn_key_backClick(); });
    std::copy(std::begin(keys.digits), std::end(keys.digits), std::begin(btn_key));
    btn_key_clear = keys.clear;
    btn_key_back = keys.back;

    // Both account click areas show the hand over their whole area (they lie
    // over the marks and labels).
    const QList<QWidget*> handWidgets = { radio_admin, radio_subadmin, check_autologin, Image12, btn_exit,
        radio_admin3, radio_subadmin3, btn_sendsms, btn_login };
    for (QWidget* w : handWidgets)
        w->setCursor(Qt::PointingHandCursor);

    for (TNimboImgButtom* w : { Image1, Image2, Image3 })
        m_drag.attach(w);
    edit_phone->installEventFilter(this);
    edit_smspw->installEventFilter(this);

    connect(btn_exit, &TNimboImgButtom::clicked, this, &TFm_Login::btn_exitClick);
    connect(radio_admin3, &TNimboImgButtom::clicked, this, &TFm_Login::radio_admin3Click);
    connect(radio_subadmin3, &TNimboImgButtom::clicked, this, &TFm_Login::radio_subadmin3Click);
    connect(check_autologin, &TNimboImgButtom::clicked, this, &TFm_Login::check_autologinClick);
    connect(Image12, &TNimboImgButtom::clicked, this, &TFm_Login::check_autologinClick);
    connect(btn_sendsms, &TNimboImgButtom::clicked, this, &TFm_Login::btn_sendsmsClick);
    connect(btn_login, &TNimboImgButtom::clicked, this, &TFm_Login::btn_loginClick);
    connect(edit_smspw, &QLineEdit::returnPressed, this, &TFm_Login::btn_loginClick);
    connect(edit_phone, &QLineEdit::textChanged, this, &TFm_Login::edit_phoneChange);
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
    skin::paintBody(p, QPoint(0, 67));
}

void TFm_Login::FormShow()
{
    WriteLog(QStringLiteral("[TFm_Login.FormShow]"));
    const TLoginInfo& li = LoginInfo();
    selectOwner(li.Admin);
    if (!li.LoginPhone.isEmpty())
        edit_phone->setText(li.LoginPhone);
    activateWindow();
    edit_phone->setFocus();
    caretToEnd(edit_phone);
    check_autologin->setDown(li.AutoLogin);
    if (check_autologin->down())
        edit_smspw->setText(li.LoginSmsPw);
    UpdateCheck();
}

void TFm_Login::closeEvent(QCloseEvent* event)
{
    // The screen lives until the program ends: closing only leaves it. A
    // hidden screen has already been left.
    event->ignore();
    if (!isVisible())
        return;
    WriteLog(QStringLiteral("[TFm_Login.FormClose]"));
    btn_exitClick();
}

void TFm_Login::btn_exitClick()
{
    WriteLog(QStringLiteral("[TFm_Login.btn_exitClick]"));
    leaveScreen();
    Q_EMIT OnWaitBack();
}

void TFm_Login::leaveScreen()
{
    // A screen the user has left must not sign in behind the icon.
    Timer_AutoLogin->stop();
    hide();
}

bool TFm_Login::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_phone || watched == edit_smspw) {
        TNimboImgButtom* frame = watched == edit_phone ? img_phone : img_sendsms;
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
    FormatPhoneBox(edit_phone, m_formatting);
    if (edit_phone->text().size() == kCompletePhoneLength)
        edit_smspw->setFocus();
}

QLineEdit* TFm_Login::keypadTarget() const
{
    // The keys never take the focus, so the entry that had it keeps it.
    return focusWidget() == edit_smspw ? edit_smspw : edit_phone;
}

void TFm_Login::btn_keyClick(int digit)
{
    QLineEdit* target = keypadTarget();
    target->setText(target->text() + QString::number(digit));
    caretToEnd(target);
}

void TFm_Login::btn_key_backClick()
{
    QLineEdit* target = keypadTarget();
    QString text = target->text();
    text.chop(1);
    if (text.size() >= 2 && text.endsWith(QLatin1Char('-')))
        text.chop(1);
    target->setText(text);
    caretToEnd(target);
}

void TFm_Login::btn_key_clearClick()
{
    edit_phone->setText(QStringLiteral("010-"));
    edit_smspw->clear();
    edit_phone->setFocus();
    caretToEnd(edit_phone);
}

void TFm_Login::check_autologinClick() { check_autologin->setDown(!check_autologin->down()); }

void TFm_Login::radio_admin3Click()
{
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
    radio_admin->setDown(owner);
    radio_subadmin->setDown(!owner);
}

bool TFm_Login::ownerSelected() const { return radio_admin->down(); }

// ---- Update check and automatic sign-in --------------------------------------

void TFm_Login::startAutoLoginTimer()
{
    // Switching on a running timer does not restart its interval.
    if (!Timer_AutoLogin->isActive())
        Timer_AutoLogin->start();
}

void TFm_Login::UpdateCheck()
{
    WriteLog(QStringLiteral("[TFm_Login.UpdateCheck]"));
    if (!appupdate)
        appupdate = new TAppUpdate(this);
    if (appupdate->init(QStringLiteral("PunchlyPos2"), GetProductVersion(), appConfig().updateFeed)) {
        connect(appupdate, &TAppUpdate::OnChange, this, &TFm_Login::UpdateOnChange, Qt::UniqueConnection);
        appupdate->CheckAndInstall();
    } else {
        startAutoLoginTimer();
    }
}

void TFm_Login::UpdateOnChange(QObject* Sender)
{
    Q_UNUSED(Sender);
    const TCallbackState state = appupdate->OnState();
    if (state != TCallbackState::cbFound)
        startAutoLoginTimer();
    WriteLog(QStringLiteral("[WinSparkle] UpdateOnChange = ") + CallbackStateName(state));
}

void TFm_Login::Timer_AutoLoginTimer()
{
    Timer_AutoLogin->stop();
    if (isLogout || !check_autologin->down())
        return;
    TLoginInfo& li = LoginInfo();
    // The token itself never reaches the log file.
    WriteLog(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer] old : ") + RedactSecret(li.Token));
    if (li.Token.isEmpty()) {
        btn_loginClick();
        return;
    }
    bool renewed = false;
    const QString token = signin::RenewTokenIfDue(li.Token, &renewed);
    if (token.isEmpty())
        return;
    if (renewed)
        WriteLog(QStringLiteral("[TFm_Login.Timer_AutoLoginTimer] new : ") + RedactSecret(token));
    if (LoadShopInfo()) {
        leaveScreen();
        Q_EMIT OnOKLogin();
    }
}

// ---- Requests ------------------------------------------------------------------

signin::Entries TFm_Login::entries() const
{
    return { edit_phone->text().trimmed(), edit_smspw->text().trimmed(), ownerSelected(),
        check_autologin->down() };
}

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
    MsgBox(signin::RequestSmsCode(edit_phone->text().trimmed(), ownerSelected()));
}

void TFm_Login::btn_loginClick()
{
    WriteLog(QStringLiteral("[TFm_Login.btn_loginClick]"));
    if (DigitsOnly(edit_phone->text()).size() < 10) {
        MsgBox(QStringLiteral("핸드폰번호를 정확히 입력하세요."));
        return;
    }
    if (edit_smspw->text().size() < 4) {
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
