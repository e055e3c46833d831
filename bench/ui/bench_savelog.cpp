// The settings dialog's save-log page filled from the service's reply, for
// logs of 1,000 to 10,000 entries served by the demo service: the reply read
// alone, and the whole fill as the user sees it (read, grid model, layout and
// painting of the shown page). Run on the offscreen platform.
#include "../BenchDemoService.h"
#include "logic/SaveLog.h"
#include "service/Requests.h"
#include "support/DemoService.h"
#include "support/WidgetInput.h"
#include "ui/SettingsDialog.h"

#include <QApplication>
#include <QStackedWidget>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <map>

namespace {

testsupport::DemoService* g_service = nullptr;

// The reply of the shop-wide log request for a log of `count` entries
// (fetched once per size).
const QString& replyFor(int count)
{
    static std::map<int, QString> replies;
    auto it = replies.find(count);
    if (it == replies.end()) {
        g_service->control(QStringLiteral("POST"), QStringLiteral("/control/savelog"),
            { { "shop_id", "1001" }, { "count", count } });
        it = replies.emplace(count, POST_Log(QString())).first;
    }
    return it->second;
}

void BM_SaveLogRead(benchmark::State& state)
{
    const QString& reply = replyFor(int(state.range(0)));
    for (auto _ : state) {
        const savelog::Result r = savelog::read(reply);
        if (r.rows.size() != size_t(state.range(0))) {
            state.SkipWithError("wrong row count");
            break;
        }
        benchmark::DoNotOptimize(r.rows.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveLogRead)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_SaveLogPageFill(benchmark::State& state)
{
    const QString& reply = replyFor(int(state.range(0)));
    TFm_Setting dlg(nullptr);
    dlg.show();
    auto* grid = testsupport::child<QTableView>(&dlg, "grid_savelog");
    // The log page shown without fetching: ShowLog does what follows the reply.
    testsupport::child<QStackedWidget>(&dlg, "sPageControl1")
        ->setCurrentWidget(testsupport::child<QWidget>(&dlg, "sTabSheet_log"));
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        static_cast<SaveLogModel*>(grid->model())->setRows({});
        QApplication::processEvents();
        state.ResumeTiming();
        dlg.ShowLog(reply);
        // Pending layout and the repaint of the visible rows.
        QApplication::processEvents();
        grid->viewport()->repaint();
        if (grid->model()->rowCount() != state.range(0)) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SaveLogPageFill)
    ->Arg(1000)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runAgainstDemoService(argc, argv, g_service);
}
