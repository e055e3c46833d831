// Filling the member grid from a search answer of N members (offscreen):
// reading the edges, the member and memo rows, the merged memo cells and the
// row heights, as FindMember_View_GQL does. A second figure paints the
// visible part of a filled grid, which must not grow with N.
#include "logic/MemberRows.h"
#include "ui/MemberPanel.h"
#include "ui/skin/Skin.h"

#include <QApplication>
#include <QPixmap>
#include <QTableView>
#include <benchmark/benchmark.h>

namespace {

// Builds n search edges whose fields cycle with i: memo empty, short or 75 characters by i % 3, no
// lastCard every fifth, no level every fourth, benefit every seventh, memberAuth "1" for odd i.
nlohmann::json makeEdges(int n)
{
    nlohmann::json edges = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
        std::string memo = i % 3 == 0 ? std::string() : (i % 3 == 1 ? "포장 선호" : std::string(75, 'm'));
        // The phone keeps the first four digits of 10000000 + i, e.g. i = 42 gives 01010004321;
        // every i up to 9999 gives that same number.
        nlohmann::json node = { { "memberAuth", i % 2 ? "1" : "0" },
            { "member", { { "dbid", std::to_string(70000 + i) }, { "no", std::to_string(i) } } },
            { "phone", "010" + std::to_string(10000000 + i).substr(0, 4) + "4321" },
            { "isBenefit", i % 7 == 0 },
            { "lastCard",
                i % 5 ? nlohmann::json { { "count", i % 13 }, { "card", { { "count", 10 } } } }
                      : nlohmann::json() },
            { "totalSave", std::to_string(i % 40) }, { "memo", memo },
            { "level", i % 4 ? nlohmann::json("VIP") : nlohmann::json() } };
        edges.push_back({ { "node", node } });
    }
    return edges;
}

TMemberPanel* stampPanel()
{
    // One panel for the whole process, built and shown on first use and kept for its life, so both
    // benchmarks and every size reuse the same widget.
    static TMemberPanel* panel = [] {
        auto* p = new TMemberPanel(memberpanel::StampLayout(), skin::gridBitmap(QStringLiteral("save_btn")),
            skin::gridBitmap(QStringLiteral("use_btn")), skin::gridBitmap(QStringLiteral("stamp_edit_btn")),
            nullptr);
        p->show();
        return p;
    }();
    return panel;
}

void BM_MemberGridFill(benchmark::State& state)
{
    // The edges are built once outside the loop, so only reading and filling are timed.
    const nlohmann::json edges = makeEdges(int(state.range(0)));
    TMemberPanel* panel = stampPanel();
    for (auto _ : state) {
        panel->fillMembers(memberpanel::ReadMembers(edges, panel->layout()));
        // Reading the last row's height keeps the fill's result in use, so the work cannot be
        // optimized away.
        benchmark::DoNotOptimize(panel->rowHeight(panel->rowCount() - 1));
    }
    state.SetComplexityN(state.range(0));
}
// Runs at 1,000 and 10,000 members and fits the times to linear growth in N.
BENCHMARK(BM_MemberGridFill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_MemberGridPaint(benchmark::State& state)
{
    TMemberPanel* panel = stampPanel();
    // Filled once before timing; only scrolling and rendering fall inside the loop.
    panel->fillMembers(memberpanel::ReadMembers(makeEdges(int(state.range(0))), panel->layout()));
    auto* grid = panel->findChild<QTableView*>(QStringLiteral("grid_member"));
    QPixmap target(grid->size());
    for (auto _ : state) {
        // Scrolled to the middle, then painted.
        grid->scrollTo(grid->model()->index(panel->rowCount() / 2, 0));
        grid->render(&target);
    }
    state.SetComplexityN(state.range(0));
}
// Only the two sizes' times are reported; no complexity fit is requested here.
BENCHMARK(BM_MemberGridPaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller set a platform; the QApplication exists before any widget the
    // benchmarks build.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
