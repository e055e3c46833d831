// Showing a notice as the shop sees it: a new notice window, the HTML
// reduced, set and laid out, the window shown and painted (grab). For the
// notices that stall Qt's text layout when shown as they are, notices at the
// reduction's limits and ordinary ones; and the reduction alone.
// Run on the offscreen platform.
#include "NoticeSamples.h"
#include "logic/NoticeHtml.h"
#include "support/TestSupport.h"
#include "ui/NoticeWindow.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

// As the controller shows one: a new window, the notice set, shown, painted.
void showNotice(benchmark::State& state, const QString& html)
{
    bool plain = false;
    for (auto _ : state) {
        TFm_Notice notice;
        notice.setNotice(1, html);
        notice.show();
        benchmark::DoNotOptimize(notice.grab());
        plain = notice.findChild<TNoticeText*>(QStringLiteral("lb_content"))->isPlainText();
    }
    // 1 when the layout went over its budget and the notice was shown as plain text.
    state.counters["plain"] = plain;
    state.counters["bytes"] = double(html.toUtf8().size());
}

void reduceNotice(benchmark::State& state, const QString& html)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(noticehtml::reduce(html));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A notice shown as plain text writes a log line: into a throw-away folder.
    testsupport::TempDataDir dir;
    for (const auto& list :
        { noticesamples::hostile(), noticesamples::atTheLimits(), noticesamples::ordinary() }) {
        for (const auto& sample : list) {
            const std::string name = sample.name;
            benchmark::RegisterBenchmark(("BM_ShowNotice/" + name).c_str(), showNotice, sample.html)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_ReduceNotice/" + name).c_str(), reduceNotice, sample.html)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
