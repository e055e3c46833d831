#include "UpdateCheck.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QMutex>
#include <QPointer>

#include <string>

namespace {

// The library's C functions, declared from their documented shapes.
using SetAppDetailsFn = void (*)(const wchar_t* company, const wchar_t* app, const wchar_t* version);
using SetIntFn = void (*)(int value);
using SetUrlFn = void (*)(const char* url);
using CallbackFn = void (*)();
using SetCallbackFn = void (*)(CallbackFn callback);
using VoidFn = void (*)();

// The library keeps one set of callbacks for the process, without a user
// pointer, so they reach the object that configured it last.
QMutex g_targetMutex;
TAppUpdate* g_target = nullptr;

template <typename Fn> Fn resolve(QLibrary* library, const char* name)
{
    if (!library || !library->isLoaded())
        return nullptr;
    return reinterpret_cast<Fn>(library->resolve(name));
}

} // namespace

QString CallbackStateName(TCallbackState state)
{
    switch (state) {
    case TCallbackState::cbFound:
        return QStringLiteral("cbFound");
    case TCallbackState::cbNotFound:
        return QStringLiteral("cbNotFound");
    case TCallbackState::cbCancelled:
        return QStringLiteral("cbCancelled");
    case TCallbackState::cbError:
        break;
    }
    return QStringLiteral("cbError");
}

QString TAppUpdate::libraryBaseName() { return QStringLiteral("WinSparkle"); }

TAppUpdate::TAppUpdate(QObject* parent)
    : QObject(parent)
{
    // The program's own folder first (where the installer puts the library),
    // then the system's search path.
    load(QCoreApplication::applicationDirPath() + QLatin1Char('/') + libraryBaseName());
    if (!loaded())
        load(libraryBaseName());
}

TAppUpdate::TAppUpdate(const QString& libraryPath, QObject* parent)
    : QObject(parent)
{
    load(libraryPath);
}

TAppUpdate::~TAppUpdate()
{
    {
        QMutexLocker lock(&g_targetMutex);
        if (g_target == this)
            g_target = nullptr;
    }
    // The library is left loaded: its threads may still run and it lives for
    // the rest of the process anyway.
    delete m_library;
}

void TAppUpdate::load(const QString& path)
{
    delete m_library;
    m_library = new QLibrary(path);
    // A missing file is the normal case on systems without the library.
    if (!m_library->load()) {
        delete m_library;
        m_library = nullptr;
    }
}

bool TAppUpdate::loaded() const { return m_library && m_library->isLoaded(); }

bool TAppUpdate::init(const QString& AppName, const QString& AppVersion, const QString& AppCastURL)
{
    if (!loaded())
        return false;
    if (auto fn = resolve<SetAppDetailsFn>(m_library, "win_sparkle_set_app_details")) {
        const std::wstring company = QStringLiteral("Orvane").toStdWString();
        const std::wstring app = AppName.toStdWString();
        const std::wstring version = AppVersion.toStdWString();
        fn(company.c_str(), app.c_str(), version.c_str());
    }
    if (auto fn = resolve<SetIntFn>(m_library, "win_sparkle_set_automatic_check_for_updates"))
        fn(0);
    if (auto fn = resolve<SetUrlFn>(m_library, "win_sparkle_set_appcast_url")) {
        const QByteArray url = AppCastURL.toLocal8Bit();
        fn(url.constData());
    }
    {
        QMutexLocker lock(&g_targetMutex);
        g_target = this;
    }
    if (auto fn = resolve<SetCallbackFn>(m_library, "win_sparkle_set_did_find_update_callback"))
        fn(&TAppUpdate::onFound);
    if (auto fn = resolve<SetCallbackFn>(m_library, "win_sparkle_set_did_not_find_update_callback"))
        fn(&TAppUpdate::onNotFound);
    if (auto fn = resolve<SetCallbackFn>(m_library, "win_sparkle_set_error_callback"))
        fn(&TAppUpdate::onError);
    if (auto fn = resolve<SetCallbackFn>(m_library, "win_sparkle_set_update_cancelled_callback"))
        fn(&TAppUpdate::onCancelled);
    if (auto fn = resolve<VoidFn>(m_library, "win_sparkle_init"))
        fn();
    return true;
}

void TAppUpdate::CheckAndInstall()
{
    if (auto fn = resolve<VoidFn>(m_library, "win_sparkle_check_update_with_ui_and_install"))
        fn();
}

void TAppUpdate::onFound() { dispatch(TCallbackState::cbFound); }

void TAppUpdate::onNotFound() { dispatch(TCallbackState::cbNotFound); }

void TAppUpdate::onCancelled() { dispatch(TCallbackState::cbCancelled); }

void TAppUpdate::onError() { dispatch(TCallbackState::cbError); }

void TAppUpdate::dispatch(TCallbackState state)
{
    // Any thread. The hand-over is queued on the target's thread; if the
    // target is destroyed first, Qt drops the call.
    QMutexLocker lock(&g_targetMutex);
    if (!g_target)
        return;
    TAppUpdate* target = g_target;
    QMetaObject::invokeMethod(
        target, [target, state] { target->deliver(state); }, Qt::QueuedConnection);
}

void TAppUpdate::deliver(TCallbackState state)
{
    FOnState = state;
    Q_EMIT OnChange(this);
}
