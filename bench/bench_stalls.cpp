// The longest GUI-thread stall a member feels at a busy event, with 1,000, 5,000 and 20,000
// match reports and 60 pit reports: the shell as the program makes it (1100×720, offscreen) over a
// controller on the in-process stand-in backend (on a thread of its own while syncs are timed),
// a 2 ms heartbeat on the GUI thread, and one benchmark per action. Counters: stall_ms, the
// longest gap between two beats over the runs of the action; stall_cpu_ms, the most CPU time the
// GUI thread used within one gap (what the work costs, whatever the load of the machine adds to
// the wall time); and wall_ms, until the action has settled (also the benchmark's time). Only the
// shell, the navigator, the controller's public calls and the class names of the pages are used,
// so the same source builds against older and newer pages (bench/compare.sh).
#include "offscreen_main.h"
#include "bench_reports.h"
#include "report_store_world.h"
#include "server_thread.h"
#include "ui/figures.h"
#include "ui/heartbeat.h"

#include "../tests/screens/shell/shell_world.h"
#include "base/api_config.h"
#include "core/encoded_list.h"
#include "screens/analytics/analytics_page.h"
#include "screens/reports/reports_view.h"
#include "screens/shell/shell.h"
#include "theme/app_theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>

using namespace quorvel;
using namespace quorvel::test;
using bench::Heartbeat;
using bench::Figures;
using bench::Measured;

namespace {

const QString kEvent = QStringLiteral("2026casj");

QList<ScoutingReport> teamReports(int count)
{
    QList<ScoutingReport> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        ScoutingReport r = bench::makeMatchReport(i);
        r.teamId = sampleTeam().id;
        list.append(r);
    }
    return list;
}

QList<PitScoutingReport> teamPits()
{
    QList<PitScoutingReport> list;
    for (int t = 0; t < 60; ++t) {
        PitScoutingReport p;
        p.id = QStringLiteral("pit-%1").arg(t);
        p.teamId = sampleTeam().id;
        p.teamNumber = QString::number(100 + t * 37);
        p.eventCode = kEvent;
        p.timestamp = bench::kStart.addSecs(t * 60);
        p.drivetrainType = t % 2 ? QStringLiteral("Swerve") : QStringLiteral("Tank");
        list.append(p);
    }
    return list;
}

QJsonArray pullItems(const QList<ScoutingReport> &list)
{
    QJsonArray items;
    for (const ScoutingReport &r : list)
        items.append(StandInSync::reportItem(r.id, r.toJson()));
    return items;
}

QJsonArray pullItems(const QList<PitScoutingReport> &list)
{
    QJsonArray items;
    for (const PitScoutingReport &r : list)
        items.append(StandInSync::reportItem(r.id, r.toJson()));
    return items;
}

// A scout of "team-1" with the event selected and the reports stored, the shell shown on its
// first tab. With `online`, the controller has started as the program starts it (its first
// sync run over) and the stand-in's pulls answer the same reports.
class StallWorld : public ShellWorld {
public:
    QList<ScoutingReport> matches;
    QList<PitScoutingReport> pits = teamPits();

    StallWorld(int count, bool online)
        : ShellWorld(std::chrono::milliseconds(1))
        , matches(teamReports(count))
    {
        seedMember(kAllViews + QStringList{QStringLiteral("submit_match_report"), QStringLiteral("submit_pit_report")},
                   sampleTeam());
        prefs.setString(QStringLiteral("selectedEventCode"), kEvent);
        prefs.setString(QStringLiteral("username"), QStringLiteral("Ann Lee"));
        storeList(QStringLiteral("scoutingReports"), ScoutingReport::listToJson(matches));
        storeList(QStringLiteral("pitReports"), PitScoutingReport::listToJson(pits));
        if (online) {
            bootstrapped();
            serveReports();
            runSync(); // the first full pull, as after any start
        } else {
            restored();
        }
        scope().setContent(new Shell(scope(), &scope()));
        scope().resize(1100, 720);
        scope().show();
        if (!QTest::qWaitForWindowExposed(&scope()))
            throw std::runtime_error("the shell was not shown");
        bench::settleUntimed();
    }

    // Stored as this version stores a report list: one element per report (a list stored as one
    // text, as an older version left it, is taken apart at the first change).
    void storeList(const QString &key, const QJsonArray &list)
    {
        const QByteArray text = QJsonDocument(list).toJson(QJsonDocument::Compact);
        prefs.setArrayText(key, *EncodedList<ScoutingReport>::splitArray(text));
    }

    // What the stand-in's pulls answer from now on. The reply is encoded here, once, so serving
    // it costs the GUI thread a copy and a socket write.
    void serveReports()
    {
        standIn.setMatchReports(pullItems(matches));
        standIn.setPitReports(pullItems(pits));
    }
    QCoro::Task<void> kick() { return controller->syncRun().kick(); }
    void runSync()
    {
        QCoro::Task<void> run = kick();
        bench::settleUntimed([&] { return run.isReady() && !controller->isSyncing(); });
    }

    Navigator &nav() { return navigator(); }
    QWidget *reportsView()
    {
        if (auto *view = scope().findChild<ReportsView *>())
            return view;
        return scope().findChild<QWidget *>(QStringLiteral("scoutingReportsView"));
    }
    // The list of the Reports view: its tallest scroll area on screen.
    QAbstractScrollArea *reportsList()
    {
        QWidget *view = reportsView();
        QAbstractScrollArea *best = nullptr;
        if (view)
            for (QAbstractScrollArea *area : view->findChildren<QAbstractScrollArea *>())
                if (area->isVisible() && (!best || area->height() > best->height()))
                    best = area;
        return best;
    }
    AnalyticsPage *analytics() { return scope().findChild<AnalyticsPage *>(); }

    void openReports() { nav().navigateToScoutingReports(); }
    bool reportsShown()
    {
        QWidget *view = reportsView();
        return view && view->isVisible() && reportsList();
    }
    void leave() { nav().navigateToTab(QStringLiteral("dashboard")); }

    // Down the list by half a page at a time, with the events of each step handled, until the
    // end stays the end (more of the list may be made as it nears its end).
    void scrollToEnd()
    {
        QAbstractScrollArea *list = reportsList();
        if (!list)
            return;
        QScrollBar *bar = list->verticalScrollBar();
        for (int step = 0; step < 100000; ++step) {
            if (bar->value() >= bar->maximum()) {
                for (int i = 0; i < 5; ++i)
                    QCoreApplication::processEvents();
                if (bar->value() >= bar->maximum())
                    return;
            }
            bar->setValue(bar->value() + std::max(1, bar->pageStep() / 2));
            QCoreApplication::processEvents();
        }
    }
    bool atEnd()
    {
        QAbstractScrollArea *list = reportsList();
        return list && list->verticalScrollBar()->value() >= list->verticalScrollBar()->maximum();
    }

};

int sizeOf(const benchmark::State &state) { return int(state.range(0)); }

void BM_Stall_OpenReports(benchmark::State &state)
{
    StallWorld w(sizeOf(state), false);
    Heartbeat hb;
    Figures f(state);
    for (auto _ : state) {
        f.add(bench::measure(hb, [&] { w.openReports(); }, [&] { return w.reportsShown(); }));
        w.leave();
        bench::settleUntimed();
    }
}

void BM_Stall_ScrollReportsToEnd(benchmark::State &state)
{
    StallWorld w(sizeOf(state), false);
    Heartbeat hb;
    Figures f(state);
    for (auto _ : state) {
        w.openReports();
        bench::settleUntimed([&] { return w.reportsShown(); });
        f.add(bench::measure(hb, [&] { w.scrollToEnd(); }));
        w.leave();
        bench::settleUntimed();
    }
}

// A sync result with every part of the list made: the controller's notification.
void BM_Stall_NotifyReportsAtEnd(benchmark::State &state)
{
    StallWorld w(sizeOf(state), false);
    Heartbeat hb;
    Figures f(state);
    w.openReports();
    bench::settleUntimed([&] { return w.reportsShown(); });
    for (auto _ : state) {
        if (!w.atEnd()) { // a rebuild may have shortened the list again
            w.scrollToEnd();
            bench::settleUntimed();
        }
        f.add(bench::measure(hb, [&] { Q_EMIT w.controller->changed(); }));
    }
    state.counters["at_end_after"] = w.atEnd() ? 1 : 0;
}

void BM_Stall_LeaveReports(benchmark::State &state)
{
    StallWorld w(sizeOf(state), false);
    Heartbeat hb;
    Figures f(state);
    for (auto _ : state) {
        w.openReports();
        bench::settleUntimed([&] { return w.reportsShown(); });
        w.scrollToEnd();
        bench::settleUntimed();
        f.add(bench::measure(hb, [&] { w.leave(); }, [&] { return !w.reportsView(); }));
    }
}

void BM_Stall_AnalyticsTeams(benchmark::State &state)
{
    StallWorld w(sizeOf(state), false);
    Heartbeat hb;
    Figures f(state);
    w.nav().navigateToTab(QStringLiteral("analytics"));
    bench::settleUntimed([&] { return w.analytics(); });
    for (auto _ : state) {
        w.analytics()->showTab(AnalyticsPage::overviewTab);
        bench::settleUntimed();
        f.add(bench::measure(hb, [&] { w.analytics()->showTab(AnalyticsPage::teamsTab); }));
    }
}

void BM_Stall_NotifyAnalyticsTeams(benchmark::State &state)
{
    StallWorld w(sizeOf(state), false);
    Heartbeat hb;
    Figures f(state);
    w.nav().navigateToTab(QStringLiteral("analytics"));
    bench::settleUntimed([&] { return w.analytics(); });
    w.analytics()->showTab(AnalyticsPage::teamsTab);
    bench::settleUntimed();
    for (auto _ : state)
        f.add(bench::measure(hb, [&] { Q_EMIT w.controller->changed(); }));
}

// A sync run against the stand-in with the shell on its first tab; `percent` of the match
// reports differ on the server each run (0: nothing changed). The stand-in answers from a thread
// of its own, as a server in another process would.
void syncStall(benchmark::State &state, int percent)
{
    StallWorld w(sizeOf(state), true);
    if (w.controller->syncError()) {
        state.SkipWithError(w.controller->syncError()->toStdString().c_str());
        return;
    }
    bench::ServerThread server(w.backend());
    Heartbeat hb;
    Figures f(state);
    int round = 0;
    for (auto _ : state) {
        if (percent > 0) {
            for (qsizetype i = round % 100; i < w.matches.size(); i += 100 / percent)
                w.matches[i].teleopFuelScored += 1;
            server.run([&w] { w.serveReports(); });
        }
        ++round;
        std::optional<QCoro::Task<void>> run;
        f.add(bench::measure(hb, [&] { run.emplace(w.kick()); },
                             [&] { return run->isReady() && !w.controller->isSyncing(); }));
    }
    if (w.controller->syncError())
        state.SkipWithError(w.controller->syncError()->toStdString().c_str());
}

void BM_Stall_SyncUnchanged(benchmark::State &state) { syncStall(state, 0); }
void BM_Stall_SyncOnePercent(benchmark::State &state) { syncStall(state, 1); }

// The first report added after a start with that many stored (the list as this version stores
// it, in a real SQLite file opened again, as a start opens it), then a later add, beside the
// plain SQLite writes of what an add stores (its report appended to the stored array and its
// operation to the outbox's queue; the report alone, and the whole list's bytes, for comparison).
void BM_Stall_FirstAdd(benchmark::State &state)
{
    const int n = sizeOf(state);
    ApiConfig::setBase(QUrl(QStringLiteral("http://127.0.0.1:1"))); // nothing listens: nothing leaves
    Heartbeat hb;
    Figures f(state);
    double firstCall = 0, laterCall = 0, laterStall = 0;
    int runs = 0;
    for (auto _ : state) {
        bench::World world(n, true);
        bench::Restarted started(world);
        const auto add = [&](int i, double &callMs) {
            QElapsedTimer call;
            call.start();
            started.controller.addScoutingReport(started.controller.sessionWork(), bench::makeMatchReport(n + i));
            callMs += double(call.nsecsElapsed()) / 1e6;
        };
        f.add(bench::measure(hb, [&] { add(0, firstCall); }));
        laterStall = std::max(laterStall, bench::measure(hb, [&] { add(1, laterCall); }).stallMs);
        ++runs;
    }
    const double write = bench::writeAddAlone(n, 10);
    const double element = bench::writeElementAlone(n, 10);
    state.counters["first_add_ms"] = firstCall / runs;
    state.counters["later_add_ms"] = laterCall / runs;
    state.counters["later_stall_ms"] = laterStall;
    state.counters["write_ms"] = write;
    state.counters["first_over_write"] = firstCall / runs / write;
    state.counters["write_element_ms"] = element;
    state.counters["first_over_element"] = firstCall / runs / element;
    state.counters["write_list_ms"] = bench::writeAlone(n, 5);
    ApiConfig::resetBase();
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}

BENCHMARK(BM_Stall_OpenReports)->Apply(sizes);
BENCHMARK(BM_Stall_ScrollReportsToEnd)->Apply(sizes);
BENCHMARK(BM_Stall_NotifyReportsAtEnd)->Apply(sizes);
BENCHMARK(BM_Stall_LeaveReports)->Apply(sizes);
BENCHMARK(BM_Stall_AnalyticsTeams)->Apply(sizes);
BENCHMARK(BM_Stall_NotifyAnalyticsTeams)->Apply(sizes);
BENCHMARK(BM_Stall_SyncUnchanged)->Apply(sizes);
BENCHMARK(BM_Stall_SyncOnePercent)->Apply(sizes);
BENCHMARK(BM_Stall_FirstAdd)->Apply(sizes);

} // namespace

int main(int argc, char **argv) { return quorvel::bench::runOffscreenBenchmarks(argc, argv); }
