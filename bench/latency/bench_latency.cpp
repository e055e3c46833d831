// The time from a click (or key) to the frame that shows its answer, on the
// paths a shop clicks all day, measured in-process on the real windows
// against the demo service, beside the same kind of step in a bare Qt
// program in the same run. Each figure is the median of 50 runs of the
// program's own time: the time spent inside the HTTP exchange (the network
// and the service) is left out; a path with a request is also split into the
// time before the request leaves and the time after its reply.
// How a painted frame is told: FrameProbe.h. The table: docs/latency.md.
#include "BareQt.h"
#include "FrameProbe.h"
#include "Grab.h"
#include "LatencyTable.h"
#include "Session.h"

#include "base/LoginInfo.h"
#include "service/Requests.h"
#include "service/Transport.h"
#include "ui/CounterScreen.h"
#include "ui/MemberPanel.h"

#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace latency;

namespace {

testsupport::DemoService* g_service = nullptr;
std::unique_ptr<Session> g_session;
std::unique_ptr<BareQt> g_bare;

constexpr int kRuns = 50;
constexpr int kMembers = 1000;
constexpr int kHistoryRows = 100;
constexpr int kSaveLogRows = 10000;
// The phones of the made-up members end in this; the history member's number.
const QString kMemberSuffix = QStringLiteral("7531");
const QString kHistoryPhone = QStringLiteral("01024681357");

// The session of the stamp shop (1001) or the point shop (2002), made at
// the first need; the other one goes first.
Session& session(bool point)
{
    static bool pointNow = false;
    if (!g_session || pointNow != point) {
        g_session.reset();
        g_session = std::make_unique<Session>(
            *g_service, point ? QStringLiteral("33334444") : QStringLiteral("11112222"));
        pointNow = point;
    }
    return *g_session;
}

double ms(Nanos n) { return double(n) / 1e6; }

// Waits for the frame the probe watches and gives its time from `start`,
// less the time spent in the network since the click.
Nanos frameFrom(Nanos start)
{
    if (!probe().waitFrame())
        return -1;
    return probe().doneAt() - start - net().inside;
}

bool check(benchmark::State& state, Nanos t, const char* what)
{
    if (t >= 0)
        return true;
    state.SkipWithError(what);
    return false;
}

void report(benchmark::State& state, const Series& s)
{
    state.counters["median_ms"] = s.programMedian();
    state.counters["bare_ms"] = s.bareMedian();
    state.counters["ratio"] = s.ratio();
}

// ---- Counter screens ------------------------------------------------------------

// Icon click → counter screen painted; `first`: the screen is made anew.
void iconToScreen(benchmark::State& state, bool point, bool first)
{
    Session& s = session(point);
    Series& row = table().row(
        QStringLiteral("icon click → %1 screen painted, %2")
            .arg(point ? QStringLiteral("point") : QStringLiteral("stamp"),
                first ? QStringLiteral("first opening") : QStringLiteral("later opening")),
        first ? 50 : 16, first ? QStringLiteral("new window shown") : QStringLiteral("hidden window shown"));
    for (auto _ : state) {
        if (first)
            s.dropScreen();
        else
            s.close();
        probe().watch([](QWidget* w) { return qobject_cast<TFm_CounterShop*>(w) && w->isVisible(); },
            [] { return true; });
        net().reset();
        const Nanos t = frameFrom(clickFrom(named<QWidget>(s.icon(), "img_bg")));
        if (!check(state, t, "no counter screen painted"))
            return;
        // The first of all is apart: nothing of the screen was made before.
        if (first && row.cold < 0)
            row.cold = ms(t);
        row.program.push_back(ms(t));
        row.bare.push_back(ms(first ? g_bare->firstShow() : g_bare->showHidden()));
        state.SetIterationTime(double(t) / 1e9);
    }
    report(state, row);
}

void BM_StampFirstOpening(benchmark::State& state) { iconToScreen(state, false, true); }
void BM_StampLaterOpening(benchmark::State& state) { iconToScreen(state, false, false); }
void BM_PointFirstOpening(benchmark::State& state) { iconToScreen(state, true, true); }
void BM_PointLaterOpening(benchmark::State& state) { iconToScreen(state, true, false); }

// A click on `button` → `box` painted with a new text.
void clickToBox(benchmark::State& state, Series& row, QWidget* screen,
    const std::function<QWidget*()>& nextButton, QLineEdit* box)
{
    for (auto _ : state) {
        QWidget* button = nextButton();
        const QString before = box->text();
        probe().watch(
            [box](QWidget* w) { return w == box; }, [box, before] { return box->text() != before; });
        net().reset();
        const Nanos t = frameFrom(clickFrom(button));
        if (!check(state, t, "the box was not painted"))
            return;
        row.program.push_back(ms(t));
        row.bare.push_back(ms(g_bare->labelText()));
        state.SetIterationTime(double(t) / 1e9);
    }
    Q_UNUSED(screen);
    report(state, row);
}

void BM_KeypadDigit(benchmark::State& state)
{
    TFm_CounterShop* screen = session(false).open();
    auto* phone = named<QLineEdit>(screen, "edit_phone");
    int n = 0;
    Series& row = table().row(
        QStringLiteral("keypad key → digit painted in the phone box"), 16, QStringLiteral("label text set"));
    clickToBox(
        state, row, screen,
        [&]() -> QWidget* {
            // A full number starts again (untimed).
            if (phone->text().size() >= 13)
                click(named<QWidget>(screen, "btn_key_clear"));
            return named<QWidget>(
                screen, (QByteArrayLiteral("btn_key") + QByteArray::number(++n % 10)).constData());
        },
        phone);
}

void BM_PlusMinus(benchmark::State& state)
{
    TFm_CounterShop* screen = session(false).open();
    int n = 0;
    Series& row = table().row(QStringLiteral("+ / − → count painted"), 16, QStringLiteral("label text set"));
    clickToBox(
        state, row, screen,
        [&]() -> QWidget* { return named<QWidget>(screen, ++n % 2 ? "btn_plus" : "btn_minus"); },
        named<QLineEdit>(screen, "edit_stamp"));
}

void BM_TypedAmount(benchmark::State& state)
{
    TFm_CounterShop* screen = session(true).open();
    auto* price = named<QLineEdit>(screen, "edit_price");
    auto* points = named<QLineEdit>(screen, "edit_point");
    Series& row = table().row(QStringLiteral("typed amount digit → proposed points painted"), 16,
        QStringLiteral("typed text set in a label"));
    for (auto _ : state) {
        // 9, 99, ... 99999: each gives other points (5 %, rounded up).
        if (price->text().size() >= 5) {
            price->clear();
            QCoreApplication::processEvents();
        }
        price->setFocus();
        const QString before = points->text();
        probe().watch([points](QWidget* w) { return w == points; },
            [points, before] { return points->text() != before; });
        net().reset();
        const Nanos start = now();
        QTest::keyClick(price, Qt::Key_9);
        const Nanos t = frameFrom(start);
        if (!check(state, t, "the points were not painted"))
            return;
        row.program.push_back(ms(t));
        row.bare.push_back(ms(g_bare->typedText()));
        state.SetIterationTime(double(t) / 1e9);
    }
    report(state, row);
}

// ---- Confirm: the save request and its reply --------------------------------------

void BM_ConfirmSave(benchmark::State& state)
{
    Session& s = session(false);
    Series& before = table().row(
        QStringLiteral("확인 → save request leaves"), 5, QStringLiteral("click reaches its handler"));
    Series& after
        = table().row(QStringLiteral("save reply → icon painted"), 5, QStringLiteral("hidden window shown"));
    for (auto _ : state) {
        TFm_CounterShop* screen = s.open();
        pressKeys(screen, QStringLiteral("01055556666"));
        QWidget* icon = s.icon();
        probe().watch([icon](QWidget* w) { return w == icon; }, [] { return net().lastEnd != 0; });
        net().reset();
        const Nanos start = clickFrom(named<QWidget>(screen, "btn_confirm_dual"));
        if (!check(state, probe().waitFrame() && net().calls == 1 ? 0 : -1,
                "no save, or the icon was not painted"))
            return;
        before.program.push_back(ms(net().firstStart - start));
        after.program.push_back(ms(probe().doneAt() - net().lastEnd));
        before.bare.push_back(ms(g_bare->clickToSlot()));
        after.bare.push_back(ms(g_bare->showHidden()));
        state.SetIterationTime(double(net().firstStart - start + probe().doneAt() - net().lastEnd) / 1e9);
    }
    report(state, after);
}

// ---- Member tab, history popup ----------------------------------------------------

// The member tab shown with `search` typed into its box.
TMemberPanel* memberTab(TFm_CounterShop* screen, const QString& search)
{
    auto* panel = named<TMemberPanel>(screen, "Panel_Member");
    if (!panel->isVisible())
        click(named<QWidget>(screen, "btn_member"));
    panel->searchBox()->clear();
    pressKeys(screen, search);
    return panel;
}

void BM_MemberSearch(benchmark::State& state)
{
    TFm_CounterShop* screen = session(false).open();
    TMemberPanel* panel = memberTab(screen, kMemberSuffix);
    Series& row = table().row(QStringLiteral("member search reply (1,000 members) → grid painted"), 30,
        QStringLiteral("1,000-row model filled"));
    for (auto _ : state) {
        probe().watch([](QWidget* w) { return within(w, "grid_member"); },
            [panel] { return net().lastEnd != 0 && panel->rowCount() >= kMembers; });
        net().reset();
        clickFrom(named<QWidget>(panel, "btn_search"));
        if (!check(state, probe().waitFrame() ? 0 : -1, "the grid was not painted"))
            return;
        const Nanos t = probe().doneAt() - net().lastEnd;
        row.program.push_back(ms(t));
        row.bare.push_back(ms(g_bare->modelFilled(kMembers)));
        state.SetIterationTime(double(t) / 1e9);
    }
    report(state, row);
}

void BM_HistoryPopup(benchmark::State& state)
{
    TFm_CounterShop* screen = session(false).open();
    TMemberPanel* panel = memberTab(screen, kHistoryPhone);
    click(named<QWidget>(panel, "btn_search"));
    auto* grid = named<QTableView>(panel, "grid_member");
    const QModelIndex cell = grid->model()->index(0, panel->layout().historyColumn);
    Series& row = table().row(QStringLiteral("history reply (100 rows) → popup painted"), 30,
        QStringLiteral("dialog with a 100-row table opened"));
    for (auto _ : state) {
        const auto painted = [](QWidget* w) {
            auto* table = qobject_cast<QTableWidget*>(w->parentWidget());
            return table && table->objectName() == QStringLiteral("grid_memlog")
                && table->rowCount() >= kHistoryRows;
        };
        probe().watch(
            painted, [] { return net().lastEnd != 0; },
            [] {
                if (auto* popup = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    popup->reject();
            });
        net().reset();
        clickFrom(grid->viewport(), grid->visualRect(cell).center());
        if (!check(state, probe().waitFrame() ? 0 : -1, "the popup was not painted"))
            return;
        const Nanos t = probe().doneAt() - net().lastEnd;
        row.program.push_back(ms(t));
        row.bare.push_back(ms(g_bare->dialogWithRows(kHistoryRows)));
        state.SetIterationTime(double(t) / 1e9);
    }
    report(state, row);
}

// ---- Settings dialog with its save log --------------------------------------------

void BM_SettingsSaveLog(benchmark::State& state)
{
    TFm_CounterShop* screen = session(false).open();
    if (screen && named<QWidget>(screen, "Panel_Member")->isVisible())
        click(named<QWidget>(screen, "btn_saveuse"));
    Series& opened = table().row(
        QStringLiteral("settings click → dialog painted"), 150, QStringLiteral("dialog with a label opened"));
    Series& log = table().row(
        QStringLiteral("save log tab → 10,000 rows painted"), 150, QStringLiteral("10,000-row model filled"));
    for (auto _ : state) {
        Nanos openedAt = 0, tabAt = 0, tabInside = 0;
        // The dialog painted: the log tab is clicked; its rows painted: closed.
        probe().watch([](QWidget* w) { return w->inherits("TFm_Setting"); }, [] { return true; },
            [&] {
                openedAt = probe().doneAt();
                QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                auto* grid = named<QTableView>(dialog, "grid_savelog");
                probe().watch([grid](QWidget* w) { return w == grid->viewport(); },
                    [grid] { return grid->model()->rowCount() >= kSaveLogRows; },
                    [dialog] { dialog->reject(); });
                net().reset();
                tabAt = clickFrom(named<QWidget>(dialog, "tab_log"));
                tabInside = net().inside;
            });
        const Nanos start = clickFrom(named<QWidget>(screen, "btn_setting"));
        if (!check(state, openedAt && probe().frameDone() ? 0 : -1, "the dialog or its log was not painted"))
            return;
        opened.program.push_back(ms(openedAt - start));
        log.program.push_back(ms(probe().doneAt() - tabAt - tabInside));
        opened.bare.push_back(ms(g_bare->dialogWithRows(0)));
        log.bare.push_back(ms(g_bare->modelFilled(kSaveLogRows)));
        state.SetIterationTime(double(openedAt - start + probe().doneAt() - tabAt - tabInside) / 1e9);
    }
    report(state, log);
}

// Registered in the order of the table; `runs` of each (50 unless
// --runs=N, for a profile).
void registerPaths(int runs)
{
    const std::pair<const char*, void (*)(benchmark::State&)> paths[] = {
        { "BM_StampFirstOpening", BM_StampFirstOpening },
        { "BM_StampLaterOpening", BM_StampLaterOpening },
        { "BM_KeypadDigit", BM_KeypadDigit },
        { "BM_PlusMinus", BM_PlusMinus },
        { "BM_MemberSearch", BM_MemberSearch },
        { "BM_HistoryPopup", BM_HistoryPopup },
        { "BM_SettingsSaveLog", BM_SettingsSaveLog },
        { "BM_ConfirmSave", BM_ConfirmSave },
        { "BM_PointFirstOpening", BM_PointFirstOpening },
        { "BM_PointLaterOpening", BM_PointLaterOpening },
        { "BM_TypedAmount", BM_TypedAmount },
    };
    for (const auto& [name, run] : paths)
        benchmark::RegisterBenchmark(name, run)->Iterations(runs)->UseManualTime()->Unit(
            benchmark::kMillisecond);
}

// The service's data for the runs: 1,000 members found by one search, a
// history of 100 rows, a save log of 10,000 rows.
bool prepareService()
{
    g_service->control(QStringLiteral("POST"), QStringLiteral("/control/members"),
        { { "shop_id", "1001" }, { "count", kMembers }, { "suffix", kMemberSuffix.toStdString() } });
    TLoginInfo::Instance().ShopId = QStringLiteral("1001");
    TLoginInfo::Instance().Token = g_service->tokenFor(QStringLiteral("1001"));
    // A new member whose history is these saves.
    TCustomerInfo c;
    c.phone = kHistoryPhone;
    c.count = QStringLiteral("1");
    c.price = QStringLiteral("0");
    for (int i = 0; i < kHistoryRows; ++i) {
        if (POST_Save(c).isEmpty())
            return false;
    }
    // After the saves, which go into the save log too.
    g_service->control(QStringLiteral("POST"), QStringLiteral("/control/savelog"),
        { { "shop_id", "1001" }, { "count", kSaveLogRows } });
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProbeApplication app(argc, argv);
    testsupport::RecordingPresenter presenter;
    testsupport::installPresenter(&presenter);
    installReportPost();
    testsupport::DemoService service;
    if (!service.started()) {
        fprintf(stderr, "demo service did not start: %s\n", qPrintable(service.startError()));
        return 1;
    }
    g_service = &service;
    {
        testsupport::TempDataDir dir;
        AppConfig config = appConfig();
        service.applyTo(config);
        installAppConfig(config);
        if (!prepareService()) {
            fprintf(stderr, "the demo service's data could not be prepared\n");
            return 1;
        }
    }
    // --grab=FOLDER: pictures of the windows instead of the runs.
    const QString grabOption = QStringLiteral("--grab=");
    for (const QString& a : QCoreApplication::arguments()) {
        if (a.startsWith(grabOption))
            return grabWindows(service, a.mid(grabOption.size()), kMemberSuffix, kHistoryPhone) ? 0 : 1;
    }
    int runs = kRuns;
    const QString runsOption = QStringLiteral("--runs=");
    for (const QString& a : QCoreApplication::arguments()) {
        if (a.startsWith(runsOption))
            runs = std::max(1, a.mid(runsOption.size()).toInt());
    }
    g_bare = std::make_unique<BareQt>();
    registerPaths(runs);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session.reset();
    g_bare.reset();
    table().print(stdout);
    return 0;
}
