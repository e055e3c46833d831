// punchly-demo-service: the local stand-in of the hosted loyalty service, for
// running the program on one machine and for the integration tests.
#include "DemoServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <limits>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// The option's value as a whole number from `minimum` to `maximum`; true
// (and `*value` unchanged) when the option is absent. `what` names it in the error.
bool readNumber(const QCommandLineParser& parser, const QCommandLineOption& option, const char* what,
    int minimum, int maximum, int* value, QString* error)
{
    // When the option is absent, the default already stored in *value stays, so callers pre-fill
    // their defaults in options.
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    // ok stays false for text that is not a whole number or does not fit in an int.
    const int read = parser.value(option).toInt(&ok);
    // For example, "--https-port 70000" fails with "--https-port needs a port number from 0 to
    // 65535"; names().first() gives "https-port".
    if (!ok || read < minimum || read > maximum) {
        *error = QStringLiteral("--%1 needs %2 from %3 to %4")
                     .arg(option.names().first(), QLatin1String(what))
                     .arg(minimum)
                     .arg(maximum);
        return false;
    }
    *value = read;
    return true;
}

// Every listener may hold its full number of connections without the
// process running out of file descriptors first (the soft limit is often 1024).
void raiseFileLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit {};
    // The limit is raised only when the soft limit is below the hard one. If getrlimit fails,
    // nothing changes.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        // The new soft limit is the smaller of the hard limit and 65536: a hard limit of 4096
        // gives 4096, and an unlimited one gives 65536. The result of setrlimit is ignored, so on
        // failure the old limit stays.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // The application must exist before parser.process(app), which reads its arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("punchly-demo-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local demo of the loyalty service: HTTPS REST and GraphQL, WSS for the shop and its "
                       "tablet, plain HTTP for the log collector, the update feed and the control interface. "
                       "Prints one JSON line with the ports when ready."));
    parser.addHelpOption();
    const QCommandLineOption cert(
        QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("key"),
        QStringLiteral("Private key of the certificate (PEM)."), QStringLiteral("FILE"));
    const QCommandLineOption httpsPort(
        QStringLiteral("https-port"), QStringLiteral("HTTPS port (0: any free port)."), QStringLiteral("N"));
    const QCommandLineOption wssPort(
        QStringLiteral("wss-port"), QStringLiteral("WSS port (0: any free port)."), QStringLiteral("N"));
    const QCommandLineOption httpPort(QStringLiteral("http-port"),
        QStringLiteral("Plain HTTP port (0: any free port)."), QStringLiteral("N"));
    const QCommandLineOption tabletPort(QStringLiteral("tablet-port"),
        QStringLiteral("Plain WebSocket port for the customer-tablet page (0: any free port)."),
        QStringLiteral("N"));
    const QCommandLineOption state(QStringLiteral("state"),
        QStringLiteral("Keep the data in this file across runs."), QStringLiteral("FILE"));
    const QCommandLineOption data(QStringLiteral("data"),
        QStringLiteral("Read the seed files from this folder instead of the built-in ones."),
        QStringLiteral("DIR"));
    const QCommandLineOption sms(QStringLiteral("sms-code"),
        QStringLiteral("The SMS code every account signs in with (default 1234)."), QStringLiteral("CODE"));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"), QStringLiteral("Print every request on standard error."));
    demo::Options options;
    // The limits every listener keeps (README "Limits"): option, least value, where it goes.
    struct Limit {
        QCommandLineOption option;
        int minimum;
        int* value;
    };
    // Each entry pairs an option with its lower bound and the Options field it writes. This one
    // table drives both registration and reading. max-tablets accepts 0, while the others need at
    // least 1.
    const Limit limits[] = {
        { { QStringLiteral("max-connections"),
              QStringLiteral("Connections each listener holds at once (default 256)."), QStringLiteral("N") },
            1, &options.limits.maxConnections },
        { { QStringLiteral("header-timeout"),
              QStringLiteral("Milliseconds a request header may take to arrive (default 10000)."),
              QStringLiteral("MS") },
            1, &options.limits.headerTimeoutMs },
        { { QStringLiteral("idle-timeout"),
              QStringLiteral("Milliseconds a connection may stay silent (default 30000; WebSocket peers are "
                             "pinged then and closed after twice as long)."),
              QStringLiteral("MS") },
            1, &options.limits.idleTimeoutMs },
        { { QStringLiteral("max-tablets"),
              QStringLiteral("Tablets connected at once to one shop (default 16)."), QStringLiteral("N") },
            0, &options.maxTabletsPerShop },
    };
    parser.addOptions({ cert, key, httpsPort, wssPort, httpPort, tabletPort, state, data, sms, verbose });
    for (const Limit& limit : limits)
        parser.addOption(limit.option);
    // process itself handles --help and unknown options, printing a message and ending the
    // process.
    parser.process(app);

    QString error;
    options.certFile = parser.value(cert);
    options.keyFile = parser.value(key);
    options.stateFile = parser.value(state);
    options.dataDir = parser.value(data);
    options.verbose = parser.isSet(verbose);
    // The SMS code is set only when the option is given; otherwise smsCode keeps its default.
    // Trimming turns "  " into an empty code, which is rejected below.
    if (parser.isSet(sms))
        options.smsCode = parser.value(sms).trimmed();
    // The certificate and key are checked first, and only the first problem found is reported.
    if (options.certFile.isEmpty() || options.keyFile.isEmpty())
        error = QStringLiteral("--cert and --key are required (scripts/make-demo-cert DIR creates them)");
    else if (options.smsCode.isEmpty())
        error = QStringLiteral("--sms-code must not be empty");
    // Numbers are read only after the text checks pass, so error never holds more than one
    // message.
    if (error.isEmpty()) {
        constexpr int kPortMax = 65535;
        const char* port = "a port number";
        // && stops at the first bad port, so the message in error comes from that call.
        bool ok = readNumber(parser, httpsPort, port, 0, kPortMax, &options.httpsPort, &error)
            && readNumber(parser, wssPort, port, 0, kPortMax, &options.wssPort, &error)
            && readNumber(parser, httpPort, port, 0, kPortMax, &options.httpPort, &error)
            && readNumber(parser, tabletPort, port, 0, kPortMax, &options.tabletPort, &error);
        // Time-outs are doubled in places: room for that.
        constexpr int kMax = std::numeric_limits<int>::max() / 4;
        // Once ok is false, no later readNumber runs, so the first failing limit's message is
        // kept. kMax is INT_MAX/4, which is 536870911.
        for (const Limit& limit : limits)
            ok = ok
                && readNumber(
                    parser, limit.option, "a whole number", limit.minimum, kMax, limit.value, &error);
    }
    // A bad command line exits with 2, while a failed start below exits with 1.
    if (!error.isEmpty()) {
        std::fprintf(stderr, "punchly-demo-service: %s\n", qPrintable(error));
        return 2;
    }

    // The file limit is raised before start opens any listener.
    raiseFileLimit();
    demo::DemoServer server;
    if (!server.start(options, &error)) {
        std::fprintf(stderr, "punchly-demo-service: %s\n", qPrintable(error));
        return 1;
    }
    // The ready line is written only after start succeeds, so a process reading standard output
    // can wait for it before connecting.
    const QByteArray line = server.readyLine() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // When stdout is a pipe it is block-buffered; without the flush the reader might not see the
    // line until the buffer fills or the process exits.
    std::fflush(stdout);
    // The event loop's return value becomes the process exit status.
    return app.exec();
}
