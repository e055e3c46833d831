/*
 * Wraps one signed-in run of the program, plus the untimed input helpers the benchmark uses. The
 * constructor installs the demo service's config, builds the controller over a fresh data folder
 * and signs in with the login screen's keypad. ok stays false if the login window never becomes
 * active or the icon never shows. open, close and dropScreen move between the icon and the counter
 * screen. At each call, screen picks the point or the stamp screen from LoginInfo.
 */
#include "Session.h"

#include "app/DefaultViewFactory.h"
#include "base/LoginInfo.h"
#include "ui/CounterScreen.h"
#include "ui/LoginScreen.h"

#include <QApplication>
#include <QTest>

namespace latency {

Nanos clickFrom(QWidget* w, QPoint at)
{
    if (at == QPoint(-1, -1))
        at = w->rect().center();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
    // The clock starts after the press has been processed and just before the release, so handling
    // and painting the press stay out of the measured time.
    const Nanos start = now();
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    return start;
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    QCoreApplication::processEvents();
}

void pressKeys(QWidget* screen, const QString& digits)
{
    // Each character's digit value picks the key, for example '7' gives btn_key7; a non-digit has
    // digit value -1.
    for (const QChar c : digits)
        click(named<QWidget>(
            screen, (QByteArrayLiteral("btn_key") + QByteArray::number(c.digitValue())).constData()));
}

Session::Session(testsupport::DemoService& service, const QString& ownerPhone)
    : m_dir(std::make_unique<testsupport::TempDataDir>())
{
    AppConfig config = appConfig();
    service.applyTo(config);
    installAppConfig(config);
    TFakeOptions options;
    options.first = true;
    options.commonDesktop = m_dir->root() + QStringLiteral("/desktop");
    m_controller = std::make_unique<TFm_POSFake>(options, std::make_unique<DefaultViewFactory>());
    auto* login = qobject_cast<TFm_Login*>(m_controller->Fm_Login.data());
    if (!login)
        return;
    login->show();
    login->activateWindow();
    QApplication::setActiveWindow(login);
    if (!QTest::qWaitForWindowActive(login))
        return;
    pressKeys(login, ownerPhone);
    click(named<QWidget>(login, "btn_sendsms"));
    pressKeys(login, service.smsCode());
    click(named<QWidget>(login, "btn_login"));
    m_ok = testsupport::waitFor([this] { return icon() && icon()->isVisible(); });
}

Session::~Session()
{
    // The controller is destroyed first, and processEvents then handles whatever the teardown
    // posted, both before m_dir removes the data folder.
    m_controller.reset();
    QCoreApplication::processEvents();
}

QWidget* Session::icon() { return m_controller->Fm_Wait.data(); }

TFm_CounterShop* Session::screen()
{
    QWidget* s
        = LoginInfo().PointShop ? m_controller->Fm_PointShop.data() : m_controller->Fm_StampShop.data();
    return qobject_cast<TFm_CounterShop*>(s);
}

void Session::dropScreen()
{
    close();
    // close runs first, so the icon is showing before the screen is deleted.
    delete screen();
    QCoreApplication::processEvents();
}

TFm_CounterShop* Session::open()
{
    // An already visible screen is returned as it is, with no click.
    if (screen() && screen()->isVisible())
        return screen();
    click(named<QWidget>(icon(), "img_bg"));
    TFm_CounterShop* s = screen();
    if (s)
        (void)QTest::qWaitForWindowExposed(s);
    return s;
}

void Session::close()
{
    if (screen() && screen()->isVisible())
        click(named<QWidget>(screen(), "btn_exit"));
    // If the icon is still hidden after the exit click, the controller is asked to show it
    // directly.
    if (!icon()->isVisible())
        m_controller->Wait_Fomview();
    (void)QTest::qWaitForWindowExposed(icon());
}

} // namespace latency
