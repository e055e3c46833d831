// What exception tracking costs a thrown and caught exception: the hook with
// no notifier, with a notifier that only counts (stack capture included), and
// the report text a real notification builds (source lookup of every frame).
#include "base/ExceptionNotifier.h"

#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

[[gnu::noinline]] void throwAndCatch()
{
    try {
        throw std::runtime_error("benchmark");
    } catch (const std::exception&) {
    }
}

void BM_ThrowUntracked(benchmark::State& state)
{
    exceptiontracking::Stop();
    for (auto _ : state)
        throwAndCatch();
}
BENCHMARK(BM_ThrowUntracked)->Unit(benchmark::kMicrosecond);

void BM_ThrowTrackedCountingNotifier(benchmark::State& state)
{
    exceptiontracking::Start();
    long count = 0;
    const int id = exceptiontracking::AddNotifier([&count](const TExceptionInfo&) { ++count; });
    for (auto _ : state)
        throwAndCatch();
    exceptiontracking::RemoveNotifier(id);
    exceptiontracking::Stop();
    benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_ThrowTrackedCountingNotifier)->Unit(benchmark::kMicrosecond);

void BM_ThrowTrackedReportText(benchmark::State& state)
{
    exceptiontracking::Start();
    qsizetype size = 0;
    const int id = exceptiontracking::AddNotifier(
        [&size](const TExceptionInfo& e) { size += ExceptionReportText(QString(), e).size(); });
    for (auto _ : state)
        throwAndCatch();
    exceptiontracking::RemoveNotifier(id);
    exceptiontracking::Stop();
    benchmark::DoNotOptimize(size);
}
BENCHMARK(BM_ThrowTrackedReportText)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
