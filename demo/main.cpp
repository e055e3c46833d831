// punchly-demo-service: the local stand-in of the hosted loyalty service, for
// running the program on one machine and for the integration tests.
#include "DemoServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

bool readPort(const QCommandLineParser& parser, const QCommandLineOption& option, int* port, QString* error)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value < 0 || value > 65535) {
        *error = QStringLiteral("--%1 needs a port number from 0 to 65535").arg(option.names().first());
        return false;
    }
    *port = value;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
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
    parser.addOptions({ cert, key, httpsPort, wssPort, httpPort, tabletPort, state, data, sms, verbose });
    parser.process(app);

    demo::Options options;
    QString error;
    options.certFile = parser.value(cert);
    options.keyFile = parser.value(key);
    options.stateFile = parser.value(state);
    options.dataDir = parser.value(data);
    options.verbose = parser.isSet(verbose);
    if (parser.isSet(sms))
        options.smsCode = parser.value(sms).trimmed();
    if (options.certFile.isEmpty() || options.keyFile.isEmpty())
        error = QStringLiteral("--cert and --key are required (scripts/make-demo-cert DIR creates them)");
    else if (options.smsCode.isEmpty())
        error = QStringLiteral("--sms-code must not be empty");
    if (error.isEmpty()) {
        readPort(parser, httpsPort, &options.httpsPort, &error)
            && readPort(parser, wssPort, &options.wssPort, &error)
            && readPort(parser, httpPort, &options.httpPort, &error)
            && readPort(parser, tabletPort, &options.tabletPort, &error);
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "punchly-demo-service: %s\n", qPrintable(error));
        return 2;
    }

    demo::DemoServer server;
    if (!server.start(options, &error)) {
        std::fprintf(stderr, "punchly-demo-service: %s\n", qPrintable(error));
        return 1;
    }
    const QByteArray line = server.readyLine() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
    return app.exec();
}
