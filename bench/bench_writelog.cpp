// How many log lines per second WriteLog manages, each line one
// open-append-close cycle.
#include "base/AppConfig.h"
#include "base/ErrorManager.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Each run logs into a fresh temporary data directory, and the configuration is installed before
// logFolder() is read, so SetLogPath points at that directory and the file holds only this run's
// lines.
static void BM_WriteLog(benchmark::State& state)
{
    QTemporaryDir dir;
    AppConfig config;
    config.dataDir = dir.path();
    installAppConfig(config);
    TErrorManager::UseErrorManager();
    TErrorManager::SetLogPath(logFolder());
    const QString message
        = QStringLiteral("[TFm_StampShop.SaveStamp] respon : {\"result\":true,\"msg\":\"적립 완료\"}");
    for (auto _ : state)
        WriteLog(message);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteLog)->Unit(benchmark::kMicrosecond);

static void BM_WriteLogThreads(benchmark::State& state)
{
    // The directory is static so all four threads write into the same one. Only thread 0 installs
    // the configuration; the library holds every thread at the start of the timed loop, so setup
    // ends before any line is written.
    static QTemporaryDir dir;
    if (state.thread_index() == 0) {
        AppConfig config;
        config.dataDir = dir.path();
        installAppConfig(config);
        TErrorManager::UseErrorManager();
        TErrorManager::SetLogPath(logFolder());
    }
    for (auto _ : state)
        WriteLog(QStringLiteral("[bench] line from a worker thread"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteLogThreads)->Threads(4)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
