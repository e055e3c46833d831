#include "PosController.h"

#include "PunchlyApplication.h"
#include "base/AppConfig.h"
#include "base/ErrorManager.h"
#include "base/Folders.h"
#include "base/JsonRead.h"
#include "base/LoginInfo.h"
#include "base/SystemInfo.h"
#include "logic/Notice.h"
#include "platform/Platform.h"
#include "service/Addresses.h"
#include "service/Requests.h"
#include "service/Transport.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>

namespace {

TFm_POSFake* g_fake = nullptr;

QString fakeLine(const char* operation)
{
    return QStringLiteral("[TFm_Fake.") + QLatin1String(operation) + QLatin1Char(']');
}

bool shownNow(const QWidget* view) { return view && view->isVisible(); }

void bringToFront(QWidget* view)
{
    if (!shownNow(view))
        return;
    if (view->isMinimized())
        view->showNormal();
    view->raise();
    view->activateWindow();
}

bool restartProgram(const QStringList& arguments)
{
    // The new copy must find the single-instance lock free.
    platform::releaseSingleInstance();
    return platform::startSelf(arguments);
}

} // namespace

TFm_POSFake::TFm_POSFake(TFakeOptions options, std::unique_ptr<TViewFactory> factory, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_factory(std::move(factory))
{
    if (!m_options.startProgram)
        m_options.startProgram = restartProgram;
    if (!g_fake)
        g_fake = this;

    // Both are created disabled; FormCreate sets their intervals.
    Timer_autotop = new QTimer(this);
    Timer_new_notice = new QTimer(this);
    connect(Timer_autotop, &QTimer::timeout, this, &TFm_POSFake::Timer_autotopTimer);
    connect(Timer_new_notice, &QTimer::timeout, this, &TFm_POSFake::Timer_new_noticeTimer);
    // The token goes into the address percent-encoded, as any query value.
    m_tablet = std::make_unique<TabletConnection>(m_options.hooks,
        [] { return URL_WSS().replace(QStringLiteral("%s"), QueryValue(LoginInfo().Token)); });
    m_tablet->setRequestHandler([this](const TabletRequest& request) { TabletRequestRead(request); });

    FormCreate();
}

TFm_POSFake::~TFm_POSFake()
{
    if (m_notifierId) {
        exceptiontracking::RemoveNotifier(m_notifierId);
        TPunchlyApplication::setExceptionEvent(nullptr);
    }
    // Views still referenced (the restart path skips FormCloseQuery) go with
    // the controller.
    auto drop = [](auto& view) {
        QWidget* w = view.data();
        view.clear();
        delete w;
    };
    drop(Fm_Wait);
    drop(Fm_StampShop);
    drop(Fm_PointShop);
    drop(Fm_Login);
    drop(Fm_Notice);
    drop(Fm_BenefitUse);
    m_tablet.reset();
    if (g_fake == this)
        g_fake = nullptr;
}

TFm_POSFake* TFm_POSFake::instance() { return g_fake; }

void TFm_POSFake::enableTimer(QTimer* timer)
{
    if (timer && !timer->isActive())
        timer->start();
}

void TFm_POSFake::FormCreate()
{
    Initialize();
    platform::allowBringForwardRequest();

    TErrorManager::UseErrorManager();
    TErrorManager::SetAppName(QStringLiteral("PunchlyPos2"));
    TErrorManager::SetSendURL(URL_Log());
    installReportPost();
    TErrorManager::SetLogPath(logFolder());

    if (!m_options.first)
        DeleteOldFiles(logFolder(), 30, QStringLiteral("*.*"));

    WriteLog(QString(59, QLatin1Char('=')));
    WriteLog(fakeLine("FormCreate"));

    isLogout = false;
    Timer_autotop->setInterval(5000);
    Timer_new_notice->setInterval(3600000);
    Timer_autotop->stop();
    Timer_new_notice->stop();

    TLoginInfo::UseLoginInfo();

    // A folder that cannot be made is not reported: the writes that need it
    // fail and log in their own places.
    if (!QDir(dataFolder()).exists())
        ForceFolder(dataFolder());

    const QString desktop = m_options.commonDesktop ? *m_options.commonDesktop : GetCommonDesktopPath();
    if (!desktop.isEmpty()) {
        const QString shortcut
            = QDir::toNativeSeparators(QDir(desktop).filePath(QStringLiteral("PunchlyPos.lnk")));
        if (QFile::exists(shortcut)) {
            QFile::remove(shortcut);
            WriteLog(QStringLiteral("[TFm_Fake.FormCreate] DeleteIcon : ") + shortcut);
        }
    }

    LoadLoginForm();
    // A fault ended the previous run: its report goes out now, with the shop
    // just read.
    SendPendingReport(LoginInfo().ShopId);
    Login_Fomview();
}

void TFm_POSFake::Initialize()
{
    if (m_options.hooks.Initialize) {
        m_options.hooks.Initialize();
        return;
    }
    TPunchlyApplication::setExceptionEvent(
        [this](QObject* sender, std::exception_ptr error) { FExceptionEvent(sender, error); });
    m_notifierId = exceptiontracking::AddNotifier([this](const TExceptionInfo& e) { LogException(e); });
    InstallFaultReport();
}

void TFm_POSFake::LogException(const TExceptionInfo& e) { ::LogException(e, LoginInfo().ShopId); }

void TFm_POSFake::FExceptionEvent(QObject* sender, std::exception_ptr error)
{
    Q_UNUSED(sender);
    Q_UNUSED(error);
}

void TFm_POSFake::LoadLoginForm()
{
    WriteLog(fakeLine("LoadLoginForm"));
    QString error;
    if (!ReadStoredSignIn(LoginInfo(), &error))
        WriteLog(QStringLiteral("Exception : ") + error);
}

void TFm_POSFake::placeTopMost(QWidget* window)
{
    if (!window)
        return;
    // Where the system has no such call the window's stay-on-top flag holds;
    // restacking a shown window is the closest equivalent. A hidden window is
    // never shown by this.
    if (!platform::placeTopMost(quintptr(window->winId())) && window->isVisible())
        window->raise();
}

template <typename View> void TFm_POSFake::destroyView(QPointer<View>& view)
{
    View* w = view.data();
    view.clear();
    if (!w)
        return;
    // The view may be inside the handler of its own event: it goes at the
    // next turn of the message loop, and says nothing more until then.
    QObject::disconnect(w, nullptr, this, nullptr);
    w->hide();
    w->deleteLater();
}

void TFm_POSFake::Wait_Fomview()
{
    WriteLog(QStringLiteral("[Wait_Fomview]"));
    if (!Fm_Wait) {
        Fm_Wait = m_factory->createWait();
        if (!Fm_Wait) {
            WriteLog(QStringLiteral("[Wait_Fomview] err : no waiting icon in this build"));
            return;
        }
    }
    connect(Fm_Wait, &TWaitView::OnWaitClick, this, &TFm_POSFake::WaitForm_WaitClick, Qt::UniqueConnection);
    connect(Fm_Wait, &TWaitView::OnFormClose, this, &TFm_POSFake::WaitForm_FormClose, Qt::UniqueConnection);
    const bool iconTop = LoginInfo().OP_IconTop;
    if (iconTop)
        placeTopMost(Fm_Wait);
    Timer_autotop->stop();
    if (iconTop)
        enableTimer(Timer_autotop);
    Fm_Wait->show();
}

void TFm_POSFake::Login_Fomview()
{
    WriteLog(QStringLiteral("[Login_Fomview]"));
    if (!Fm_Login) {
        Fm_Login = m_factory->createLogin();
        if (!Fm_Login) {
            WriteLog(QStringLiteral("[Login_Fomview] err : no login screen in this build"));
            return;
        }
    }
    Fm_Login->setIsLogout(isLogout);
    connect(Fm_Login, &TLoginView::OnWaitBack, this, &TFm_POSFake::LoginForm_WaitBack, Qt::UniqueConnection);
    connect(Fm_Login, &TLoginView::OnOKLogin, this, &TFm_POSFake::LoginForm_OKLogin, Qt::UniqueConnection);
    Fm_Login->show();
}

bool TFm_POSFake::showCounter(
    QPointer<TCounterView>& screen, TCounterView* (TViewFactory::*create)(), const QString& logLine)
{
    WriteLog(logLine);
    // Made before the icon is hidden, so that a screen missing from this
    // build never leaves the user with nothing on screen.
    if (!screen) {
        screen = (m_factory.get()->*create)();
        if (!screen) {
            WriteLog(logLine + QStringLiteral(" err : no counter screen in this build"));
            return false;
        }
    }
    if (shownNow(Fm_Wait))
        Fm_Wait->hide();
    connect(screen, &TCounterView::OnWaitBack, this, &TFm_POSFake::SaveForm_WaitBack, Qt::UniqueConnection);
    connect(screen, &TCounterView::OnLogout, this, &TFm_POSFake::SaveForm_Logout, Qt::UniqueConnection);
    connect(screen, &TCounterView::OnUseTablet, this, &TFm_POSFake::UseTablet_Setting, Qt::UniqueConnection);
    placeTopMost(screen);
    screen->show();
    screen->MemgerInfo(cInfo);
    return true;
}

void TFm_POSFake::StampSave_Fomview()
{
    if (!showCounter(Fm_StampShop, &TViewFactory::createStampShop, QStringLiteral("[StampSave_Fomview]")))
        Wait_Fomview();
}

void TFm_POSFake::PointSave_Fomview()
{
    if (!showCounter(Fm_PointShop, &TViewFactory::createPointShop, QStringLiteral("[PointSave_Fomview]")))
        Wait_Fomview();
}

void TFm_POSFake::BenefitUse_Fomview()
{
    WriteLog(fakeLine("BenefitUse_Fomview"));
    if (!Fm_BenefitUse) {
        Fm_BenefitUse = m_factory->createBenefitUse();
        if (!Fm_BenefitUse) {
            WriteLog(
                QStringLiteral("[TFm_Fake.BenefitUse_Fomview] err : no benefit-use screen in this build"));
            return;
        }
    }
    connect(
        Fm_BenefitUse, &TBenefitView::OnLogout, this, &TFm_POSFake::SaveForm_Logout, Qt::UniqueConnection);
    // Refills the window also when it is up with an earlier request: 확인
    // then redeems what it shows.
    Fm_BenefitUse->setCustomerInfo(cInfo);
    placeTopMost(Fm_BenefitUse);
    Fm_BenefitUse->show();
}

void TFm_POSFake::TabletRequestRead(const TabletRequest& request)
{
    using Kind = TabletRequest::Kind;
    switch (request.kind) {
    case Kind::Error:
        if (request.error.isEmpty()) {
            WriteLog(QStringLiteral("[scMsg] error : ") + request.msg);
            MsgBox(request.msg);
        }
        return;
    case Kind::SaveEnd:
        if (shownNow(Fm_StampShop))
            Fm_StampShop->SaveFinish();
        if (shownNow(Fm_PointShop))
            Fm_PointShop->SaveFinish();
        return;
    case Kind::Save:
    case Kind::Use:
        break;
    case Kind::Unreadable:
    case Kind::Other:
        return;
    }
    // A request read in part leaves what was read in cInfo, and opens nothing.
    ResetCustomerInfo();
    if (!request.phone)
        return;
    cInfo.phone = *request.phone;
    cInfo.saveType = request.kind == Kind::Save;
    if (request.count)
        cInfo.count = *request.count;
    if (request.benefits)
        cInfo.benefit_list = *request.benefits;
    if (!request.error.isEmpty())
        return;
    if (LoginInfo().PointShop)
        PointSave_Fomview();
    else if (request.kind == Kind::Save)
        StampSave_Fomview();
    else
        BenefitUse_Fomview();
}

void TFm_POSFake::ResetCustomerInfo()
{
    cInfo.phone.clear();
    cInfo.sex.clear();
    cInfo.age.clear();
    cInfo.level_id.clear();
    cInfo.staff.clear();
    cInfo.option.clear();
    cInfo.count = QStringLiteral("0");
    cInfo.price = QStringLiteral("0");
    cInfo.saveType = true;
}

void TFm_POSFake::WMUser()
{
    WriteLog(fakeLine("WMUser"));
    const QList<QWidget*> mainViews
        = { Fm_Wait.data(), Fm_StampShop.data(), Fm_PointShop.data(), Fm_Login.data() };
    // The benefit-use screen and the notice come forward too, but do not
    // count as a view the user can work from.
    const bool anyShown = std::any_of(mainViews.begin(), mainViews.end(), shownNow);
    for (QWidget* view : mainViews + QList<QWidget*> { Fm_BenefitUse.data(), Fm_Notice.data() })
        bringToFront(view);
    if (anyShown)
        return;
    // Nothing the user could reach is up (a view lost, a failed start): a
    // fresh copy replaces this one. FormCloseQuery is not run on this path.
    WriteLog(QStringLiteral("[TFm_Fake.WMUser] restart"));
    if (!m_options.startProgram(m_options.restartArguments))
        WriteLog(QStringLiteral("[TFm_Fake.WMUser] restart err : the program could not be started"));
    Q_EMIT Finished();
}

void TFm_POSFake::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    FormCloseQuery();
    Q_EMIT Finished();
}

void TFm_POSFake::FormCloseQuery()
{
    WriteLog(fakeLine("FormCloseQuery"));
    m_tablet->SocketDisconnect();
    destroyView(Fm_Wait);
    destroyView(Fm_StampShop);
    destroyView(Fm_PointShop);
    destroyView(Fm_Login);
    destroyView(Fm_Notice);
    TLoginInfo& info = LoginInfo();
    info.OptionList.clear();
    info.StaffList.clear();
    info.LevelList.clear();
}

void TFm_POSFake::Timer_new_noticeTimer()
{
    if (m_options.hooks.Timer_new_noticeTimer) {
        m_options.hooks.Timer_new_noticeTimer();
        return;
    }
    WriteLog(fakeLine("Timer_new_noticeTimer"));
    const std::optional<nlohmann::json> list = POST_Notice();
    if (!list)
        return;
    std::optional<TNoticeItem> notice;
    try {
        notice = NewestNotice(*list);
    } catch (const jsonread::Error& e) {
        WriteLog(fakeLine("Timer_new_noticeTimer") + QStringLiteral(" err : ") + QString::fromUtf8(e.what()));
        return;
    }
    if (!notice || DismissedNotice() >= notice->no)
        return;
    // A window still open gives way to a fresh one (its box unticked).
    destroyView(Fm_Notice);
    Fm_Notice = m_factory->createNotice();
    if (!Fm_Notice) {
        WriteLog(QStringLiteral("[TFm_Fake.Timer_new_noticeTimer] err : no notice window in this build"));
        return;
    }
    placeTopMost(Fm_Notice);
    Fm_Notice->setNotice(notice->no, notice->content);
    Fm_Notice->show();
}

void TFm_POSFake::WaitForm_WaitClick()
{
    WriteLog(fakeLine("WaitForm_WaitClick"));
    if (!LoginInfo().Login) {
        Login_Fomview();
        return;
    }
    ResetCustomerInfo();
    if (LoginInfo().PointShop)
        PointSave_Fomview();
    else
        StampSave_Fomview();
}

void TFm_POSFake::WaitForm_FormClose()
{
    WriteLog(fakeLine("WaitForm_FormClose"));
    Timer_autotop->stop();
    m_tablet->stopTimers();
    m_tablet->SocketDisconnect();
    Close();
}

void TFm_POSFake::LoginForm_WaitBack()
{
    WriteLog(fakeLine("LoginForm_WaitBack"));
    Wait_Fomview();
}

void TFm_POSFake::LoginForm_OKLogin()
{
    WriteLog(fakeLine("LoginForm_OKLogin"));
    ResetCustomerInfo();
    if (LoginInfo().OP_Tablet)
        m_tablet->SocketConnectRun();
    enableTimer(Timer_new_notice);
    Timer_new_noticeTimer();
    Wait_Fomview();
}

void TFm_POSFake::SaveForm_WaitBack()
{
    WriteLog(fakeLine("SaveForm_WaitBack"));
    Wait_Fomview();
}

void TFm_POSFake::SaveForm_Logout()
{
    WriteLog(fakeLine("SaveForm_Logout"));
    // Never set back during this run: the login screen signs in by itself
    // again only after a restart.
    isLogout = true;
    LoginInfo().Login = false;
    Timer_autotop->stop();
    m_tablet->stopTimers();
    Timer_new_notice->stop();
    // The screen that raised OnLogout is still inside its handler: destroyView
    // defers the deletion.
    destroyView(Fm_StampShop);
    destroyView(Fm_PointShop);
    destroyView(Fm_Notice);
    m_tablet->SocketDisconnect();
    Login_Fomview();
}

void TFm_POSFake::UseTablet_Setting()
{
    WriteLog(fakeLine("UseTablet_Setting"));
    if (LoginInfo().OP_Tablet)
        m_tablet->SocketConnectRun();
    else
        m_tablet->SocketDisconnect();
}

void TFm_POSFake::Timer_autotopTimer()
{
    if (Fm_Wait)
        placeTopMost(Fm_Wait);
}
