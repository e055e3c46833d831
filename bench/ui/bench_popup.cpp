// Filling the popup's history grid from a log list of N entries (offscreen):
// PopupView_Log as a member panel calls it, reading and all.
#include "base/LoginInfo.h"
#include "ui/MemoPopup.h"

#include <QApplication>
#include <QTableWidget>
#include <benchmark/benchmark.h>

namespace {

// Builds n log entries for one phone: every third, from i = 0, is a use of -3 points, the others
// saves of 2.
nlohmann::json makeLog(int n)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
        list.push_back({ { "member_phone", "01012345678" }, { "time_create", "2024-12-01 10:00" },
            { "content", i % 3 ? "적립" : "사용" }, { "point2", i % 3 ? "2" : "-3" } });
    }
    return list;
}

void BM_PopupViewLog(benchmark::State& state)
{
    const nlohmann::json list = makeLog(int(state.range(0)));
    // A single popup and its grid serve every iteration, so each pass refills the same widget.
    TFm_Popup popup(nullptr);
    const auto* grid = popup.findChild<QTableWidget*>(QStringLiteral("grid_memlog"));
    for (auto _ : state) {
        popup.PopupView_Log(list);
        // Reading the row count keeps the refill's result in use.
        benchmark::DoNotOptimize(grid->rowCount());
    }
    state.SetComplexityN(state.range(0));
}
// Times at 1,000 and 10,000 entries, fitted to linear growth in N.
BENCHMARK(BM_PopupViewLog)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller set a platform, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TLoginInfo::UseLoginInfo();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
