/*
 * Drives the program's own controller on the GUI thread the way staff would. signIn writes the
 * dialog settings, builds the fake POS controller with the default view factory, and types through
 * the login screen until the waiting icon shows. The other calls then click the icon, keypad keys
 * and named controls of the stamp screen, and read back its count label and the presenter's
 * messages. A connection count and timestamp, updated from the tablet's connected signal, are
 * atomics so another thread can read them without a hand-over. close, which the destructor also
 * calls, closes the controller and frees its deferred deletions.
 */
#include "ShopCounter.h"

#include "ui/LoginTestHelpers.h"

#include "app/DefaultViewFactory.h"
#include "base/ErrorManager.h"
#include "base/TextHelpers.h"
#include "logic/MemberRows.h"
#include "service/Addresses.h"
#include "tablet/TabletDataModule.h"
#include "ui/PosController.h"

#include <chrono>

using namespace logintest;

namespace {
long long steadyNs()
{
    // Steady-clock nanoseconds, the same clock SoakWeek's nowNs uses, so lastConnectedNs minus a
    // drop or stop timestamp there gives a reconnect time.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

ShopCounter::ShopCounter() = default;

ShopCounter::~ShopCounter() { close(); }

QString ShopCounter::signIn(const QString& smsCode)
{
    // A shop with a customer tablet; no automatic sign-in (nothing is stored yet).
    DialogSettings settings;
    settings.tablet = true;
    settings.autoLogin = false;
    QString error;
    // Settings must be on disk before the controller is built; a write failure is returned,
    // prefixed with the file name, and nothing else is made.
    if (!WriteDialogSettings(settings, LoginInfo(), &error))
        return QStringLiteral("setting.ini: ") + error;

    TFakeOptions options;
    options.first = true;
    options.commonDesktop = QString();
    m_controller = std::make_unique<TFm_POSFake>(options, std::make_unique<DefaultViewFactory>());
    // Runs on the GUI thread for every connection the tablet channel opens, including each
    // reconnect after a drop or restart.
    QObject::connect(&m_controller->tablet(), &TabletConnection::connected, [this] {
        m_lastConnectedNs = steadyNs();
        ++m_connections;
    });
    auto* login = qobject_cast<TFm_Login*>(m_controller->Fm_Login.data());
    if (!login || !showActive(*login))
        return QStringLiteral("no login screen");
    // The login phone is typed first, then the SMS button, then the code it asks for, then login,
    // in this order.
    pressKeys(*login, QStringLiteral("11112222"));
    logintest::click(btn(login, "btn_sendsms"));
    pressKeys(*login, smsCode);
    logintest::click(btn(login, "btn_login"));
    // Waits up to 30000 ms for the waiting window; on a time-out the presenter's messages are
    // joined with '|' into the error.
    if (!testsupport::waitFor(
            [this] { return m_controller->Fm_Wait && m_controller->Fm_Wait->isVisible(); }, 30000))
        return QStringLiteral("the sign-in did not reach the waiting icon: ") + takeMessages().join(u'|');
    // Re-reads the login info so a sign-in that turned tablet mode off is reported, not just one
    // that stalled.
    if (!LoginInfo().OP_Tablet)
        return QStringLiteral("tablet mode is off after the sign-in");
    // Drops the sign-in's messages so the week's first takeMessages holds only its own step's.
    takeMessages();
    return {};
}

QWidget* ShopCounter::screen() const { return m_controller ? m_controller->Fm_StampShop.data() : nullptr; }

bool ShopCounter::clickIcon()
{
    QWidget* icon = m_controller ? m_controller->Fm_Wait.data() : nullptr;
    // False while the waiting icon is not up, without clicking anything.
    if (!icon || !icon->isVisible())
        return false;
    logintest::click(btn(icon, "img_bg"));
    QWidget* s = screen();
    // Success needs the stamp screen both visible and made active after the click.
    return s && s->isVisible() && showActive(*s);
}

bool ShopCounter::key(int digit)
{
    TNimboImgButtom* k = screen() ? logintest::key(screen(), digit) : nullptr;
    // Returns whether the control was found; whether the click had any effect is left to the
    // caller to check.
    if (k)
        logintest::click(k);
    return k;
}

bool ShopCounter::click(const char* name)
{
    TNimboImgButtom* b = screen() ? btn(screen(), name) : nullptr;
    if (b)
        logintest::click(b);
    return b;
}

bool ShopCounter::screenShown() const { return screen() && screen()->isVisible(); }

bool ShopCounter::backToIcon()
{
    if (screenShown())
        click("btn_exit");
    // True only when the waiting window is visible, whether or not the exit button was clicked.
    return m_controller && m_controller->Fm_Wait && m_controller->Fm_Wait->isVisible();
}

int ShopCounter::foundCount() const
{
    const QLabel* count = screen() ? lbl(screen(), "lb_findcount") : nullptr;
    if (!count)
        return -1;
    bool ok = false;
    const int n = DigitsOnly(count->text()).toInt(&ok);
    // The text must also equal what CountLabel renders for the parsed number, so a label with
    // other wording, or none, gives -1 rather than a stray digit count.
    return ok && count->text() == memberpanel::CountLabel(n) ? n : -1;
}

QStringList ShopCounter::takeMessages()
{
    const QStringList messages = testsupport::presenter().messages();
    // Clearing after the read makes each call return only the messages shown since the previous
    // one.
    testsupport::presenter().clear();
    return messages;
}

void ShopCounter::setReportUrl(const QString& url) { TErrorManager::SetSendURL(url); }

QString ShopCounter::programReportUrl() { return URL_Log(); }

bool ShopCounter::tabletOpen() const { return DM() && DM()->SocketStateName() == QStringLiteral("sOpen"); }

void ShopCounter::close()
{
    // A no-op without a controller, so the destructor after an explicit close does nothing.
    if (!m_controller)
        return;
    m_controller->Close();
    m_controller.reset();
    // Frees objects scheduled with deleteLater now, instead of on a later event-loop pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
