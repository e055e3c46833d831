// Program entry. Kept thin: everything lives in the libraries.
#include "DefaultViewFactory.h"
#include "base/AppConfig.h"
#include "base/ExceptionNotifier.h"
#include "base/ReportSender.h"
#include "platform/Platform.h"
#include "tablet/TabletDataModule.h"
#include "ui/PosController.h"
#include "ui/PunchlyApplication.h"
#include "ui/WidgetMessagePresenter.h"
#include "ui/skin/Skin.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>

int main(int argc, char** argv)
{
    // Every exception thrown from here on is seen when it is thrown; the
    // controller registers the notifier that reports it.
    exceptiontracking::Start();
    TPunchlyApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const CommandLine cl = parseCommandLine(arguments);
    installAppConfig(cl.config);
    for (const QString& option : cl.errors)
        platform::debugOutput(QStringLiteral("PunchlyPos2: no value given for ") + option);

    // One instance per user (per data folder when one is given). A later
    // start shows nothing: it hands the request to the running instance.
    QPointer<TFm_POSFake> controller;
    const QString scope = cl.config.dataDir.isEmpty() ? QString() : QDir(cl.config.dataDir).absolutePath();
    const bool firstInstance
        = platform::acquireSingleInstance(QStringLiteral("Mutex_PunchlyPos2"), scope, [&controller] {
              if (controller)
                  QTimer::singleShot(0, controller, &TFm_POSFake::WMUser);
          });
    if (!firstInstance)
        return 0;

    // Views are hidden, never closed, while the program runs; only the
    // controller ends it.
    app.setQuitOnLastWindowClosed(false);
    app.setApplicationName(QStringLiteral("PunchlyPos2"));
    // The title "펀칠리 적립" is carried by every window (skin::applyWindowLook).
    // It is not made the application's display name: Windows and X11 append
    // that to every caption, so the message boxes would read
    // "펀칠리 — 펀칠리 적립" instead of "펀칠리".
    WidgetMessagePresenter presenter;
    setMessagePresenter(&presenter);
    skin::install();

    TFakeOptions options;
    options.first = cl.first;
    // A restarted copy keeps the service and folder options, never "first".
    options.restartArguments = arguments;
    if (cl.first)
        options.restartArguments.removeFirst();

    // The controller is never shown, so the program has no taskbar entry of
    // its own; the waiting icon and the screens have theirs.
    TDM dm;
    controller = new TFm_POSFake(options, std::make_unique<DefaultViewFactory>());
    // exit(), not quit(): quit() first asks every shown window to close, and
    // the waiting icon answers a close with the exit question.
    QObject::connect(
        controller, &TFm_POSFake::Finished, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);

    const int status = app.exec();
    delete controller.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setMessagePresenter(nullptr);
    platform::releaseSingleInstance();
    // A report still on its way gets a moment; the log keeps it either way.
    StopReports(2000);
    exceptiontracking::Stop();
    return status;
}
