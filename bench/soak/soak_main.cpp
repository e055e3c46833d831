// bench_soak: a shop's week in minutes (see docs/soak.md). The program's
// application object on the offscreen platform, its exception tracking, its
// data folder in a temporary place; the week runs on a thread of its own.
#include "SoakWeek.h"
#include "UiHeartbeat.h"

#include "base/ExceptionNotifier.h"
#include "support/TestSupport.h"
#include "tablet/TabletDataModule.h"
#include "ui/PunchlyApplication.h"
#include "ui/skin/Skin.h"

#include <QCommandLineParser>
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

// One command-line option per counted field: its name, help text, the SoakCounts member it sets,
// and the value --small gives that member.
struct Option {
    const char* name;
    const char* help;
    // A pointer to a member, so a single loop can write any of the counts through counts.*field.
    int SoakCounts::*field;
    int small; // the value of --small
};

const Option kOptions[] = {
    { "saves", "Counter operations, every fifth a use (10000).", &SoakCounts::saves, 300 },
    { "searches", "Member searches by the last four digits (2000).", &SoakCounts::searches, 50 },
    { "drops", "Tablet connections dropped by the service (100).", &SoakCounts::drops, 5 },
    { "restarts", "Restarts of the demo service (10).", &SoakCounts::restarts, 2 },
    { "malformed", "Malformed tablet messages (500).", &SoakCounts::malformed, 30 },
    { "silent-seconds", "Seconds the log host stays silent (60).", &SoakCounts::silentSeconds, 10 },
};

} // namespace

int main(int argc, char** argv)
{
    // As the program's entry: every exception is seen when it is thrown.
    exceptiontracking::Start();
    // The offscreen platform is used unless the caller chose one, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // curl's global setup happens before the week thread starts and is undone only after that
    // thread is joined.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    TPunchlyApplication app(argc, argv);
    // Closing a window does not end the event loop; the week thread ends it when it finishes.
    app.setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A shop's week against the local demo service."));
    parser.addHelpOption();
    const QCommandLineOption small(QStringLiteral("small"),
        QStringLiteral("A short week for CI: 300 operations, 50 searches, 5 drops, "
                       "2 restarts, 30 malformed messages, 10 silent seconds."));
    parser.addOption(small);
    for (const Option& o : kOptions)
        parser.addOption({ QLatin1String(o.name), QLatin1String(o.help), QStringLiteral("N") });
    const QCommandLineOption heartbeatOption(QStringLiteral("heartbeat-ms"),
        QStringLiteral("Interval of the GUI thread's heartbeat (5)."), QStringLiteral("MS"),
        QStringLiteral("5"));
    parser.addOption(heartbeatOption);
    parser.process(app);

    SoakCounts counts;
    // --small sets each count first, so an explicit option given with it still wins; e.g. --small
    // --saves 1000 gives 1000 saves and 50 searches.
    for (const Option& o : kOptions) {
        if (parser.isSet(small))
            counts.*o.field = o.small;
        if (!parser.isSet(QLatin1String(o.name)))
            continue;
        bool ok = false;
        const int value = parser.value(QLatin1String(o.name)).toInt(&ok);
        // Text that is not a number, or a negative number, ends the program with status 2 before
        // anything starts.
        if (!ok || value < 0) {
            std::fprintf(stderr, "bench_soak: --%s needs a whole number from 0\n", o.name);
            return 2;
        }
        counts.*o.field = value;
    }
    // The default text is 5; text that is not a number reads as 0, and it and any negative value
    // become 1 ms.
    const int heartbeatMs = std::max(1, parser.value(heartbeatOption).toInt());

    testsupport::RecordingPresenter presenter;
    testsupport::installPresenter(&presenter);
    skin::install();
    testsupport::TempDataDir dir;
    TDM dm;
    // Built on the GUI thread, so its timer ticks there while the week runs on its own thread.
    UiHeartbeat heartbeat(heartbeatMs);
    heartbeat.start();

    // The week thread writes this before it asks the loop to exit; main reads it only after the
    // join.
    int status = 2;
    std::thread week([&] {
        status = SoakWeek(counts, &app, heartbeat).run();
        // Queued onto the application's thread, so the exit runs inside the event loop even if the
        // week ends before exec has started.
        QMetaObject::invokeMethod(
            &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    app.exec();
    // The presenter is removed and curl cleaned up only after the week thread has finished.
    week.join();
    testsupport::installPresenter(nullptr);
    curl_global_cleanup();
    exceptiontracking::Stop();
    return status;
}
