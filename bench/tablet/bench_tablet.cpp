// The tablet channel against the local demo service: one connect attempt
// (TLS and WebSocket handshakes), one state query on an open connection
// (ping and its answer), and one sender (state query, then the message).
#include "../BenchDemoService.h"
#include "service/Addresses.h"
#include "tablet/TabletDataModule.h"
#include "tablet/TabletMessages.h"

#include <QGuiApplication>

namespace {

testsupport::DemoService* g_service = nullptr;

QString shopAddress() { return URL_WSS().replace(QStringLiteral("%s"), LoginInfo().Token); }

void BM_ConnectAttempt(benchmark::State& state)
{
    for (auto _ : state) {
        auto client = TScWSClient::create();
        QString error;
        if (!client->Connect(shopAddress(), &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
    }
}
BENCHMARK(BM_ConnectAttempt)->Unit(benchmark::kMillisecond);

// The data module with an open connection for the benchmark's length.
struct OpenChannel {
    OpenChannel()
    {
        QString error;
        dm.ScWSClient = TScWSClient::create();
        ok = dm.ScWSClient->Connect(shopAddress(), &error);
    }
    TDM dm;
    bool ok = false;
};

void BM_StateQueryWithPing(benchmark::State& state)
{
    OpenChannel channel;
    if (!channel.ok) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(channel.dm.GetSocketState());
}
BENCHMARK(BM_StateQueryWithPing)->Unit(benchmark::kMicrosecond);

void BM_SenderWithCheck(benchmark::State& state)
{
    OpenChannel channel;
    if (!channel.ok) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state)
        WSS_Save_OK(QStringLiteral("01012345678"), QStringLiteral("2"));
}
BENCHMARK(BM_SenderWithCheck)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runAgainstDemoService(argc, argv, g_service);
}
