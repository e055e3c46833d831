#pragma once
// The hidden controller. It is never shown; it owns every view, the tablet
// connection, its own timers and the customer record handed to the counter
// screens, and decides which view comes next when a view raises one of its
// events or the tablet sends a request.
#include "Views.h"
#include "base/ExceptionNotifier.h"
#include "base/Records.h"
#include "tablet/TabletConnection.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// The work of parts that plug into the controller: the exception hooks, the
// tablet connection and the notice poll. Each hook, when given, replaces the
// controller's own work (tests of other paths use them).
struct TFakeHooks : TabletConnection::Hooks {
    // Installs the exception hooks (first step of the start-up).
    std::function<void()> Initialize;
    // Tick of Timer_new_notice.
    std::function<void()> Timer_new_noticeTimer;
};

// How the program was started.
struct TFakeOptions {
    // The first argument was "first": keep the old log files.
    bool first = false;
    // Replaces the all-users desktop folder searched for the old shortcut.
    std::optional<QString> commonDesktop;
    // Arguments the restarted copy gets (the test and demo options; never "first").
    QStringList restartArguments;
    TFakeHooks hooks;
    // Starts the new copy of the program on a restart (tests replace it).
    std::function<bool(const QStringList&)> startProgram;
};

class TFm_POSFake : public QObject {
    Q_OBJECT
public:
    // Runs the start-up sequence (FormCreate), which ends by showing the
    // login screen. `factory` makes the views (the program's real ones come
    // from the entry, DefaultViewFactory).
    TFm_POSFake(TFakeOptions options, std::unique_ptr<TViewFactory> factory, QObject* parent = nullptr);
    ~TFm_POSFake() override;

    // The controller of the program; null before it is created.
    static TFm_POSFake* instance();

    QTimer* Timer_autotop = nullptr; // 5000 ms: the icon's top-most placement
    QTimer* Timer_new_notice = nullptr; // 3600000 ms: notice poll
    TCustomerInfo cInfo;
    bool isLogout = false;

    // One reference per view kind; emptied before its view is destroyed.
    QPointer<TWaitView> Fm_Wait;
    QPointer<TLoginView> Fm_Login;
    QPointer<TCounterView> Fm_StampShop;
    QPointer<TCounterView> Fm_PointShop;
    QPointer<TBenefitView> Fm_BenefitUse;
    QPointer<TNoticeView> Fm_Notice;

    TViewFactory& factory() { return *m_factory; }
    // The tablet connection, with its timers (Timer_conn 10000 ms,
    // Timer_reconn 3000 ms).
    TabletConnection& tablet() { return *m_tablet; }

    void Wait_Fomview();
    void Login_Fomview();
    void StampSave_Fomview();
    void PointSave_Fomview();
    void BenefitUse_Fomview();
    void ResetCustomerInfo();
    // A later start of the program asked for this one.
    void WMUser();
    // Closes the controller: FormCloseQuery, then the program ends.
    void Close();

    // The notice poll (see TFakeHooks).
    void Timer_new_noticeTimer();

    // Event handlers.
    void WaitForm_WaitClick();
    void WaitForm_FormClose();
    void LoginForm_WaitBack();
    void LoginForm_OKLogin();
    void SaveForm_WaitBack();
    void SaveForm_Logout();
    void UseTablet_Setting();
    void Timer_autotopTimer();

    // The exception notifier (registered by Initialize): reports an exception
    // when it is thrown, on the thread that throws it.
    void LogException(const TExceptionInfo& e);
    // An exception that escaped an event handler: consumed, nothing shown
    // (it was reported when it was thrown).
    void FExceptionEvent(QObject* sender, std::exception_ptr error);

    // Enables a timer unless it runs already (an enabled timer keeps its
    // interval running).
    static void enableTimer(QTimer* timer);

Q_SIGNALS:
    // The message loop should end (exit confirmed, or a restart started).
    void Finished();

private:
    void FormCreate();
    void Initialize();
    void LoadLoginForm();
    void FormCloseQuery();
    void placeTopMost(QWidget* window);
    // Opens what a tablet request asks for (inside the message's turn).
    void TabletRequestRead(const TabletRequest& request);
    template <typename View> void destroyView(QPointer<View>& view);
    // Shows a counter screen with cInfo; false when none can be made.
    bool showCounter(
        QPointer<TCounterView>& screen, TCounterView* (TViewFactory::*create)(), const QString& logLine);

    TFakeOptions m_options;
    std::unique_ptr<TViewFactory> m_factory;
    std::unique_ptr<TabletConnection> m_tablet;
    bool m_closed = false;
    int m_notifierId = 0;
};
